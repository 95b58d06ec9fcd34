/*
 * Steps the actions of each active node once per update and drops those that are done or stopped.
 * A node with actions has one Target record, owned by targets_ and indexed by byNode_, and the two
 * must change together. Stopping an action marks it removed as well as erasing it, so that an
 * update loop already on the stack can tell.
 */
#include "engine/runtime/ActionManager.h"

#include <algorithm>

#include "engine/action/Action.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() = default;

ActionManager::Target* ActionManager::find(const Node* node) const {
  auto it = byNode_.find(node);
  return it == byNode_.end() ? nullptr : it->second;
}

Action* ActionManager::run(Node* target, const Ptr<Action>& action) {
  if (!action) return nullptr;
  action->setRoot(action.get());
  action->startWithTarget(target);
  // Looked up only after startWithTarget, so that a record added while the action was starting is
  // found and reused.
  Target* entry = find(target);
  if (!entry) {
    targets_.push_back(std::make_unique<Target>(Target{Ptr<Node>(target), {}}));
    entry = targets_.back().get();
    byNode_[target] = entry;
  }
  entry->actions.push_back(action);
  return action.get();
}

void ActionManager::stopAll(const Node* target) {
  Target* entry = find(target);
  if (!entry) return;
  for (auto& a : entry->actions) a->markRemoved();
  // The emptied record stays, since update may be holding a reference to it; update erases it at
  // the end of its pass and so releases the node.
  entry->actions.clear();
}

void ActionManager::stop(const Node* target, Action* action) {
  Target* entry = find(target);
  if (!entry) return;
  std::erase_if(entry->actions, [&](const Ptr<Action>& a) {
    if (a.get() != action) return false;
    a->markRemoved();
    return true;
  });
}

void ActionManager::stopByTag(const Node* target, int tag, bool all) {
  Target* entry = find(target);
  if (!entry) return;
  if (!all) {
    if (Action* first = getByTag(target, tag)) stop(target, first);
    return;
  }
  std::erase_if(entry->actions, [&](const Ptr<Action>& a) {
    if (a->getTag() != tag) return false;
    a->markRemoved();
    return true;
  });
}

Action* ActionManager::getByTag(const Node* target, int tag) const {
  if (const Target* entry = find(target)) {
    for (const auto& a : entry->actions)
      if (a->getTag() == tag && !a->isRemoved()) return a.get();
  }
  return nullptr;
}

size_t ActionManager::runningCount(const Node* target) const {
  const Target* entry = find(target);
  if (!entry) return 0;
  return static_cast<size_t>(
      std::count_if(entry->actions.begin(), entry->actions.end(), [](const auto& a) { return !a->isRemoved(); }));
}

void ActionManager::update(float dt) {
  // Nodes that get their first action during this step are appended and
  // wait for the next frame, as do actions added to a node being stepped.
  const size_t count = targets_.size();
  for (size_t i = 0; i < count; ++i) {
    Target& entry = *targets_[i];
    Ptr<Node> node = entry.node;
    // An inactive node is passed over whole: its actions get no time and stay in the list.
    if (!node->isActive()) continue;
    auto& actions = entry.actions;
    const size_t actionCount = actions.size();
    for (size_t k = 0; k < actionCount && k < actions.size(); ++k) {
      // Holds the action, because a step that stops it erases the list's own reference while its
      // code is still running.
      Ptr<Action> action = actions[k];
      if (action->isRemoved()) continue;
      action->step(dt);
      if (!action->isRemoved() && action->isDone()) {
        // Marked before stop() runs, so getByTag and runningCount already leave it out if stop()
        // leads to a call of them.
        action->markRemoved();
        action->stop();
      }
    }
    std::erase_if(actions, [](const Ptr<Action>& a) { return a->isRemoved(); });
  }
  std::erase_if(targets_, [this](const std::unique_ptr<Target>& entry) {
    if (!entry->actions.empty()) return false;
    byNode_.erase(entry->node.get());
    return true;
  });
}

}  // namespace engine
