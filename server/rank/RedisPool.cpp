#include "server/rank/RedisPool.h"

#include "server/rank/RankRows.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <csignal>

namespace ornaly::rank {

namespace {

// hiredis writes with a plain send(): on a connection Redis closed, or one
// close() shut down under a waiting command, the write would raise SIGPIPE
// and end the whole process. Ignored, the write fails with EPIPE and the
// command reports an error like any lost connection.
void ignoreBrokenPipes() {
  static const bool ignored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  (void)ignored;
}

}  // namespace

RedisPool::RedisPool(std::string host, int port, int timeoutMs)
    : host_(std::move(host)), port_(port), timeoutMs_(timeoutMs) {
  ignoreBrokenPipes();
}

RedisPool::~RedisPool() {
  for (redisContext* context : idle_) redisFree(context);
}

redisContext* RedisPool::open() {
  const timeval timeout{timeoutMs_ / 1000, (timeoutMs_ % 1000) * 1000};
  redisContext* context = redisConnectWithTimeout(host_.c_str(), port_, timeout);
  if (!context || context->err) {
    rankLog("cannot reach Redis at %s:%d: %s", host_.c_str(), port_, context ? context->errstr : "out of memory");
    if (context) redisFree(context);
    return nullptr;
  }
  redisSetTimeout(context, timeout);
  return context;
}

redisContext* RedisPool::borrow() {
  {
    std::lock_guard guard(lock_);
    if (closed_) return nullptr;
    if (!idle_.empty()) {
      redisContext* context = idle_.back();
      idle_.pop_back();
      busy_.push_back(context);
      return context;
    }
  }
  redisContext* context = open();
  if (!context) return nullptr;
  std::lock_guard guard(lock_);
  if (closed_) {
    redisFree(context);
    return nullptr;
  }
  busy_.push_back(context);
  return context;
}

void RedisPool::release(redisContext* context, bool keep) {
  {
    std::lock_guard guard(lock_);
    std::erase(busy_, context);
    if (keep && !closed_) {
      idle_.push_back(context);
      return;
    }
  }
  redisFree(context);
}

void RedisPool::close() {
  std::lock_guard guard(lock_);
  closed_ = true;
  // The owner of a busy connection frees it; shutting its socket down here
  // ends the read or write it waits in.
  for (redisContext* context : busy_) ::shutdown(context->fd, SHUT_RDWR);
  for (redisContext* context : idle_) redisFree(context);
  idle_.clear();
}

void RedisPool::dropIdle() {
  std::vector<redisContext*> dropped;
  {
    std::lock_guard guard(lock_);
    dropped.swap(idle_);
  }
  for (redisContext* context : dropped) redisFree(context);
}

std::vector<Reply> RedisPool::run(const std::vector<Command>& commands) {
  // A pooled connection may have been closed by the server since its last
  // use: one retry on a fresh connection covers that.
  for (int attempt = 0; attempt < 2; ++attempt) {
    redisContext* context = borrow();
    if (!context) return {};
    bool sent = true;
    for (const Command& command : commands) {
      std::vector<const char*> argv;
      std::vector<std::size_t> lengths;
      for (const std::string& word : command) {
        argv.push_back(word.data());
        lengths.push_back(word.size());
      }
      sent = redisAppendCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()) == REDIS_OK;
      if (!sent) break;
    }
    std::vector<Reply> replies;
    for (std::size_t i = 0; sent && i < commands.size(); ++i) {
      void* raw = nullptr;
      if (redisGetReply(context, &raw) != REDIS_OK || !raw) {
        sent = false;
        break;
      }
      replies.emplace_back(static_cast<redisReply*>(raw));
    }
    if (!sent) {
      const bool retry = attempt == 0 && (context->err == REDIS_ERR_EOF || context->err == REDIS_ERR_IO);
      if (!closing()) rankLog("Redis request failed: %s", context->errstr);
      release(context, false);
      // The idle connections went to the same server: if it restarted, they
      // are all dead, and the retry must not pick one of them.
      dropIdle();
      if (retry) continue;
      return {};
    }
    release(context, true);
    for (const Reply& reply : replies)
      if (reply->type == REDIS_REPLY_ERROR) {
        rankLog("Redis answered an error: %.*s", static_cast<int>(reply->len), reply->str);
        return {};
      }
    return replies;
  }
  return {};
}

bool RedisPool::closing() {
  std::lock_guard guard(lock_);
  return closed_;
}

Reply RedisPool::run(const Command& command) {
  std::vector<Reply> replies = run(std::vector<Command>{command});
  return replies.empty() ? Reply{} : std::move(replies.front());
}

}  // namespace ornaly::rank
