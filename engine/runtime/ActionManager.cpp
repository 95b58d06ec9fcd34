#include "engine/runtime/ActionManager.h"

#include <algorithm>

#include "engine/action/Action.h"
#include "engine/scene/Node.h"

namespace engine {

void ActionManager::add(Node* target) {
  if (target->inActionList_) return;
  target->inActionList_ = true;
  targets_.emplace_back(target);
}

void ActionManager::update(float dt) {
  // Nodes that get their first action during this step are appended and
  // wait for the next frame, as do actions added to a node being stepped.
  const size_t count = targets_.size();
  for (size_t i = 0; i < count; ++i) {
    Ptr<Node> node = targets_[i];
    if (!node->isActive()) continue;
    auto& actions = node->actions_;
    const size_t actionCount = actions.size();
    for (size_t k = 0; k < actionCount && k < actions.size(); ++k) {
      Ptr<Action> action = actions[k];
      if (action->isRemoved()) continue;
      action->step(dt);
      if (!action->isRemoved() && action->isDone()) {
        action->markRemoved();
        action->stop();
      }
    }
    std::erase_if(node->actions_, [](const Ptr<Action>& a) { return a->isRemoved(); });
  }
  std::erase_if(targets_, [](const Ptr<Node>& n) {
    if (!n->actions_.empty()) return false;
    n->inActionList_ = false;
    return true;
  });
}

}  // namespace engine
