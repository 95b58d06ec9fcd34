#pragma once
// How many connections the server holds: at most `total` at once and at most
// `perClient` from one address, so one client holding many half-sent
// requests cannot take every slot (or every file descriptor) from the
// others. The operator's proxies are exempt from the per-client count: all
// their clients share their address.
//
// Thread-safe: slots are taken by the accepting thread and given back by
// whichever thread ends the connection.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace ornaly::http {

class ConnectionLimits {
 public:
  ConnectionLimits(std::size_t total, std::size_t perClient, std::vector<std::string> exempt);

  // A held connection slot; giving it back (destruction) frees the slot.
  class Slot {
   public:
    Slot(ConnectionLimits& limits, std::string client, bool counted);
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

   private:
    ConnectionLimits& limits_;
    std::string client_;
    bool counted_;
  };

  enum class Refusal { none, full, client };
  // Takes a slot for a connection from client, or says why not.
  Refusal admit(const std::string& client, std::unique_ptr<Slot>& slot);
  // Whether every slot is taken (the acceptor then waits before accepting).
  bool full() const { return open_.load(std::memory_order_relaxed) >= total_; }
  std::size_t open() const { return open_.load(std::memory_order_relaxed); }
  std::size_t total() const { return total_; }

 private:
  void release(const std::string& client, bool counted);

  const std::size_t total_;
  const std::size_t perClient_;  // 0: no per-client cap
  const std::vector<std::string> exempt_;
  std::atomic<std::size_t> open_{0};
  std::mutex mutex_;
  std::unordered_map<std::string, std::size_t> perClientOpen_;
};

// The connection cap that fits the process's open-file limit: `wanted`, or
// less when the limit leaves no room for it beside the store's and the
// log's files. Raises the soft limit to the hard one first.
std::size_t connectionCapForFileLimit(std::size_t wanted, std::size_t& fileLimit);

}  // namespace ornaly::http
