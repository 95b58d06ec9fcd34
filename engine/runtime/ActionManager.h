#pragma once
// The running actions of every node, stepped in the order the nodes first got
// an action, each node's in the order they were run. A node is retained while
// it has actions; Node::cleanup() (done by removeFromParent) stops them.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class Action;
class Node;

class ActionManager {
 public:
  ActionManager();
  ~ActionManager();

  // Starts the action on the target (it steps from the next frame on).
  Action* run(Node* target, const Ptr<Action>& action);
  void stopAll(const Node* target);
  void stop(const Node* target, Action* action);
  // The first running action with the tag, or every one when all is set.
  void stopByTag(const Node* target, int tag, bool all);
  Action* getByTag(const Node* target, int tag) const;
  size_t runningCount(const Node* target) const;

  void update(float dt);
  size_t targetCount() const { return targets_.size(); }

 private:
  struct Target {
    Ptr<Node> node;
    std::vector<Ptr<Action>> actions;
  };
  Target* find(const Node* node) const;

  // Stable addresses: steps may add targets while the list is walked.
  std::vector<std::unique_ptr<Target>> targets_;
  std::unordered_map<const Node*, Target*> byNode_;
};

}  // namespace engine
