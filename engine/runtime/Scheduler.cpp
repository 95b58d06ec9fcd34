/*
 * Advances game time in three stages that share one scaled step: actions, then node updates by
 * priority, then timers in scheduling order. Unscheduling sets a flag, and the entries are erased
 * only after their loop, so a callback can unschedule without shifting the entries being walked.
 * Nodes that are not active are passed over in both loops and keep their entries.
 */
#include "engine/runtime/Scheduler.h"

#include <algorithm>

#include "engine/runtime/ActionManager.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {
// Sums of float frame times drift by a few ulps; a timer due "now" must fire.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

struct Scheduler::Timer {
  Callback callback;
  // Not retained, so a node must be unscheduled before it is destroyed. It may be null; the timer
  // then runs without regard to any node.
  Node* target;
  std::string key;
  double interval;
  double delay;
  unsigned repeat;     // firings left after the next one (REPEAT_FOREVER = endless)
  double elapsed = 0;  // since the last firing (or since scheduling)
  bool waitingDelay;
  bool removed = false;
};

Scheduler::Scheduler(ActionManager& actions) : actions_(actions) {}
Scheduler::~Scheduler() = default;

void Scheduler::schedule(Callback callback, Node* target, float interval, unsigned repeat, float delay,
                         const std::string& key) {
  for (auto& t : timers_) {
    // A live timer with this target and key is changed in place: it keeps its elapsed time, delay
    // and remaining firings, and the repeat and delay passed here are ignored.
    if (!t->removed && t->target == target && t->key == key) {
      t->interval = interval;
      t->callback = std::move(callback);
      return;
    }
  }
  auto timer = std::make_shared<Timer>();
  timer->callback = std::move(callback);
  timer->target = target;
  timer->key = key;
  timer->interval = std::max(0.0f, interval);
  timer->delay = std::max(0.0f, delay);
  timer->repeat = repeat;
  timer->waitingDelay = delay > 0;
  timers_.push_back(std::move(timer));
}

void Scheduler::unschedule(const std::string& key, const Node* target) {
  for (auto& t : timers_)
    if (t->target == target && t->key == key) t->removed = true;
}

void Scheduler::unscheduleAllForTarget(const Node* target) {
  for (auto& t : timers_)
    if (t->target == target) t->removed = true;
  unscheduleUpdate(target);
}

bool Scheduler::isScheduled(const std::string& key, const Node* target) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const auto& t) { return !t->removed && t->target == target && t->key == key; });
}

void Scheduler::scheduleUpdate(Node* target, int priority) {
  for (auto& u : updates_) {
    // A node has at most one live entry, so a second request changes nothing, not even the
    // priority.
    if (u.target == target && !u.removed) return;
  }
  // Keep the list ordered by priority; equal priorities keep scheduling order.
  auto at = std::upper_bound(updates_.begin(), updates_.end(), priority,
                             [](int p, const UpdateEntry& e) { return p < e.priority; });
  updates_.insert(at, UpdateEntry{target, priority, false});
}

void Scheduler::unscheduleUpdate(const Node* target) {
  for (auto& u : updates_) {
    if (u.target == target && !u.removed) {
      u.removed = true;
      updatesDirty_ = true;
    }
  }
}

size_t Scheduler::timerCount() const {
  return static_cast<size_t>(std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return !t->removed; }));
}

void Scheduler::compact(std::vector<std::shared_ptr<Timer>>& timers) {
  std::erase_if(timers, [](const auto& t) { return t->removed; });
}

void Scheduler::update(float rawDt) {
  const float dt = rawDt * timeScale_;
  actions_.update(dt);

  // Updates: entries added during the loop sit beyond `count` and wait a frame.
  const size_t updateCount = updates_.size();
  for (size_t i = 0; i < updateCount && i < updates_.size(); ++i) {
    if (updates_[i].removed) continue;
    Node* target = updates_[i].target;
    if (!target->isActive()) continue;
    // The update may release the last other reference to its own node, for instance by removing it
    // from its parent.
    Ptr<Node> keep(target);
    target->update(dt);
  }
  if (updatesDirty_) {
    std::erase_if(updates_, [](const UpdateEntry& e) { return e.removed; });
    updatesDirty_ = false;
  }

  const size_t timerCount = timers_.size();
  for (size_t i = 0; i < timerCount; ++i) {
    // Shares ownership, since a callback that schedules a timer can make timers_ reallocate.
    std::shared_ptr<Timer> t = timers_[i];
    if (t->removed) continue;
    if (t->target && !t->target->isActive()) continue;
    t->elapsed += dt;
    const double due = t->waitingDelay ? t->delay : t->interval;
    if (t->elapsed + kTimeEpsilon < due) continue;
    const float firedDt = static_cast<float>(t->elapsed);
    // Fire at most once a frame; a long frame does not cause a burst.
    t->elapsed = std::max(0.0, t->elapsed - due);
    // With an interval of 0.5, 0.4 elapsed and a step of 0.25, the callback gets 0.65 and 0.15
    // carries over. With a step of 1.2, 1.6 leaves 1.1, which is more than an interval and is
    // dropped to 0.
    if (t->elapsed >= t->interval) t->elapsed = 0;
    t->waitingDelay = false;
    // A repeat of 2 gives three firings: it falls to 1, then to 0, and the third removes the
    // timer. This precedes the callback, so on the last firing the callback can schedule the same
    // key as a new timer.
    if (t->repeat == 0) {
      t->removed = true;
    } else if (t->repeat != REPEAT_FOREVER) {
      --t->repeat;
    }
    Ptr<Node> keep(t->target);
    t->callback(firedDt);
  }
  compact(timers_);
}

}  // namespace engine
