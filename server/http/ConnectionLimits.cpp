/*
 * Counts open connections in total and per client address. admit checks both caps, raises the
 * counts and hands out a Slot; destroying that Slot calls release, which lowers the same counts.
 * The counted flag travels in the Slot so that release undoes exactly what admit did.
 */
#include "server/http/ConnectionLimits.h"

#include <sys/resource.h>

#include <algorithm>

namespace ornaly::http {

ConnectionLimits::ConnectionLimits(std::size_t total, std::size_t perClient, std::vector<std::string> exempt)
    : total_(std::max<std::size_t>(1, total)), perClient_(perClient), exempt_(std::move(exempt)) {}

ConnectionLimits::Slot::Slot(ConnectionLimits& limits, std::string client, bool counted)
    : limits_(limits), client_(std::move(client)), counted_(counted) {}

ConnectionLimits::Slot::~Slot() { limits_.release(client_, counted_); }

ConnectionLimits::Refusal ConnectionLimits::admit(const std::string& client, std::unique_ptr<Slot>& slot) {
  // The check and the increment below are separate steps, so the total holds exactly only while
  // one thread admits.
  if (open_.load(std::memory_order_relaxed) >= total_) return Refusal::full;
  bool counted = perClient_ > 0 && std::find(exempt_.begin(), exempt_.end(), client) == exempt_.end();
  if (counted) {
    std::lock_guard lock(mutex_);
    auto& mine = perClientOpen_[client];
    if (mine >= perClient_) return Refusal::client;
    ++mine;
  }
  open_.fetch_add(1, std::memory_order_relaxed);
  slot = std::make_unique<Slot>(*this, client, counted);
  return Refusal::none;
}

void ConnectionLimits::release(const std::string& client, bool counted) {
  open_.fetch_sub(1, std::memory_order_relaxed);
  if (!counted) return;
  std::lock_guard lock(mutex_);
  auto found = perClientOpen_.find(client);
  // Dropping entries at zero keeps the map to addresses with open connections.
  if (found != perClientOpen_.end() && --found->second == 0) perClientOpen_.erase(found);
}

std::size_t connectionCapForFileLimit(std::size_t wanted, std::size_t& fileLimit) {
  // Files the server needs beside its connections: the store (a database,
  // its journal and shared memory per connection), logs, the listening
  // socket, the web root's open files.
  constexpr std::size_t kReserved = 256;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    fileLimit = 0;
    return wanted;
  }
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  fileLimit = static_cast<std::size_t>(limit.rlim_cur);
  // Above 512 files the reserve is subtracted, otherwise half is kept: 1024 leaves 768, 300 leaves
  // 150.
  std::size_t room = fileLimit > 2 * kReserved ? fileLimit - kReserved : fileLimit / 2;
  return std::max<std::size_t>(1, std::min(wanted, room));
}

}  // namespace ornaly::http
