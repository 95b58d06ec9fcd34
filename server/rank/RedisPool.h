#pragma once
// Blocking connections to one Redis server shared by the server's threads:
// each call borrows an idle connection (or opens one), and a connection that
// failed is dropped so the next call reconnects. close() ends the calls under
// way (a blocking read among them) at once and refuses later ones.
#include <hiredis/hiredis.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ornaly::rank {

struct ReplyDeleter {
  void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;
using Command = std::vector<std::string>;

class RedisPool {
 public:
  RedisPool(std::string host, int port, int timeoutMs);
  ~RedisPool();
  RedisPool(const RedisPool&) = delete;
  RedisPool& operator=(const RedisPool&) = delete;

  // Sends the commands in one round trip and answers one reply each, or an
  // empty vector when the connection failed or a reply is an error (logged).
  std::vector<Reply> run(const std::vector<Command>& commands);
  Reply run(const Command& command);

  // From any thread: every call waiting on Redis fails now (its connection is
  // shut down under it), and every later call fails without connecting.
  void close();

 private:
  redisContext* borrow();
  // Back to the idle ones (KEEP) or freed (failed, or the pool is closed).
  void release(redisContext* context, bool keep);
  bool closing();
  void dropIdle();
  redisContext* open();

  std::string host_;
  int port_;
  int timeoutMs_;
  std::mutex lock_;
  std::vector<redisContext*> idle_;
  std::vector<redisContext*> busy_;  // lent out; their sockets stay open while listed
  bool closed_ = false;
};

}  // namespace ornaly::rank
