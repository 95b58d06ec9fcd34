#include "engine/scene/Scene.h"

#include "engine/runtime/Director.h"

namespace engine {

Ptr<Scene> Scene::create() { return createNode<Scene>(); }

bool Scene::init() {
  setIgnoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2::ANCHOR_MIDDLE);
  setContentSize(Director::getInstance()->getVisibleSize());
  return true;
}

}  // namespace engine
