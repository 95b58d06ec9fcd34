#pragma once
// A TCP proxy on 127.0.0.1 between the game's host and the game server that
// injects the faults a phone's network makes: latency on every exchange, and
// for the coin operations ("coinsupdate" bodies, which carry an "opid") a
// connection dropped before the server sees the request, dropped after the
// server answered (it has committed), or held open at either point so a test
// can kill the game while the operation is out. One exchange per connection,
// as the host makes them; it stops with the object.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace e2e {

class FaultProxy {
 public:
  enum class Fate {
    Pass,        // forwarded both ways
    DropBefore,  // the connection closed, nothing forwarded
    DropAfter,   // forwarded; the server's answer thrown away and the connection closed
    HoldBefore,  // kept open, nothing forwarded, until the proxy stops
    HoldAfter,   // forwarded; the answer kept back until the proxy stops
  };

  explicit FaultProxy(int serverPort);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Milliseconds added before every request is forwarded.
  void setLatency(int milliseconds);
  // The fates of the next coin operations, in order (then Pass).
  void queueCoinFates(std::vector<Fate> fates);
  // Waits until this many coin requests have reached the proxy (and, for a
  // Hold/Drop After fate, their answers have come back from the server); false
  // after the timeout.
  bool waitForCoinRequests(int count, int timeoutSeconds = 20);
  int coinRequests() const;

 private:
  void acceptLoop();
  void serve(int client);

  int listener_ = -1;
  int port_ = 0;
  int serverPort_;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Fate> fates_;
  int latencyMs_ = 0;
  int coinRequests_ = 0;
  bool stopping_ = false;
};

}  // namespace e2e
