/*
 * Sizes a new scene to the runtime's visible area, so init may cause the default runtime to be
 * made.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/NodeRuntime.h"

namespace engine {

Ptr<Scene> Scene::create() { return createNode<Scene>(); }

bool Scene::init() {
  setIgnoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2::ANCHOR_MIDDLE);
  setContentSize(NodeRuntime::current().visibleSize());
  return true;
}

}  // namespace engine
