#pragma once
// Steps the actions of every node that has any, in the order the nodes first
// got an action. A node is retained while it has actions; Node::cleanup()
// (done by removeFromParent) stops them.
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class Node;

class ActionManager {
 public:
  void add(Node* target);
  void update(float dt);
  size_t targetCount() const { return targets_.size(); }

 private:
  std::vector<Ptr<Node>> targets_;
};

}  // namespace engine
