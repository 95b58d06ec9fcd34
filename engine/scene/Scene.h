#pragma once
// The root of a screen's tree, as large as the visible area. The Director runs
// one scene at a time; a screen is usually a Layer added as its only child.
#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
 public:
  static Ptr<Scene> create();
  bool init() override;
};

}  // namespace engine
