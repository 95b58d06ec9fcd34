/*
 * Runs a redis-server child process on a loopback port for tests. The constructor checks for the
 * binary, then tries up to five ports; start() launches the process and polls it with PING until
 * it answers. A failure ends up in failure_, which running() reads, so callers check that before
 * using the port.
 */
#include "tests/server/support/RedisServer.h"

#include <hiredis/hiredis.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace ornaly::testing {
namespace {

const char* const redisBinary = "/usr/bin/redis-server";

bool answersPing(int port) {
  redisContext* context = redisConnectWithTimeout("127.0.0.1", port, timeval{0, 200000});
  bool ok = false;
  // hiredis reports a failed connection through err on a context that still has to be freed, hence
  // the separate redisFree below.
  if (context && !context->err) {
    auto* reply = static_cast<redisReply*>(redisCommand(context, "PING"));
    ok = reply && reply->type == REDIS_REPLY_STATUS;
    if (reply) freeReplyObject(reply);
  }
  if (context) redisFree(context);
  return ok;
}

}  // namespace

RedisServer::RedisServer() {
  if (!std::filesystem::exists(redisBinary)) {
    failure_ = missing_ = "redis-server is not installed (scripts/setup installs it)";
    return;
  }
  // The port may be taken between choosing and binding it: try a few.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = freeLoopbackPort();
    if (start()) return;
  }
  failure_ = "redis-server did not start (log in " + dir_.file("redis.log") + ")";
}

bool RedisServer::start() {
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{redisBinary, "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "",
                               "--appendonly", "no", "--dir", dir_.path().string(), "--loglevel", "warning"},
      dir_.file("redis.log"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // A child that exits early, for instance because its port is taken, ends the wait at once
  // instead of after 5 seconds.
  while (process_->running() && std::chrono::steady_clock::now() < deadline) {
    if (answersPing(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  process_->stop(SIGKILL);
  return false;
}

bool RedisServer::restart() {
  // The old process has to give up the port first, since start() reuses port_.
  kill();
  return start();
}

RedisServer::~RedisServer() {
  if (process_) process_->stop(SIGTERM);
}

void RedisServer::kill() {
  if (process_) process_->stop(SIGKILL);
}

RedisServer* RedisServer::shared() {
  static RedisServer server;
  return &server;
}

}  // namespace ornaly::testing
