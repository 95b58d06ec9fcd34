#include "game/host/GameThread.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/runtime/Director.h"
#include "game/host/Host.h"

namespace hostbridge {
namespace {

std::atomic<std::thread::id> gameThread{};

std::mutex& queueMutex() {
  static std::mutex m;
  return m;
}
std::deque<std::function<void()>>& queue() {
  static std::deque<std::function<void()>> tasks;
  return tasks;
}

}  // namespace

void markGameThread() { gameThread.store(std::this_thread::get_id()); }

bool onGameThread() { return gameThread.load() == std::this_thread::get_id(); }

void runOnGameThread(std::function<void()> task) {
  if (onGameThread()) {
    task();
    return;
  }
  std::lock_guard lock(queueMutex());
  queue().push_back(std::move(task));
}

size_t runQueuedTasks() {
  std::deque<std::function<void()>> ready;
  {
    std::lock_guard lock(queueMutex());
    ready.swap(queue());
  }
  for (auto& task : ready) task();
  return ready.size();
}

}  // namespace hostbridge

namespace hostbridge {

void pumpHostCallbacks() {
  markGameThread();
  host().pumpCallbacks();
  runQueuedTasks();
}

void installFramePump() {
  // Replaces an earlier pump, so installing twice runs it once a frame and a
  // Director reset (which drops every hook) can be followed by a new install.
  static int hook = -1;
  auto* director = engine::Director::getInstance();
  if (hook >= 0) director->removeFrameHook(hook);
  hook = director->addFrameHook([] { pumpHostCallbacks(); });
}

}  // namespace hostbridge
