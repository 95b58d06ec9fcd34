/*
 * Turns frame times into progress for update: intervals add up dt and pass on elapsed over
 * duration, while instants pass 1 on their step.
 */
#include "engine/action/Action.h"

#include <algorithm>

namespace engine {

namespace {
constexpr double kTimeEpsilon = 1e-6;
}

void ActionInterval::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  elapsed_ = 0;
}

void ActionInterval::step(float dt) {
  elapsed_ += dt;
  // A zero duration goes straight to 1, which avoids dividing by zero.
  if (duration_ <= 0) {
    update(1);
    return;
  }
  const double t = elapsed_ + kTimeEpsilon >= duration_ ? 1.0 : elapsed_ / duration_;
  update(static_cast<float>(std::clamp(t, 0.0, 1.0)));
}

bool ActionInterval::isDone() const { return elapsed_ + kTimeEpsilon >= duration_; }

void ActionInstant::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  done_ = false;
}

void ActionInstant::step(float) {
  update(1);
  done_ = true;
}

}  // namespace engine
