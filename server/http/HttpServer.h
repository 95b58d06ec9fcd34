#pragma once
// The HTTP/1.1 front of the server (Boost.Beast): a fixed pool of threads,
// each running its own io_context; the acceptor hands new connections to the
// contexts in turn. Keep-alive and pipelining, a 64 KiB body limit, a cap on
// connections and time-outs for each part of a request; HTTPS when a
// certificate and key are given. For browsers:
// CORS answers for the allowed origins and, with a web root, the page's
// files for every GET or HEAD that is not an API route.
#include "server/api/Api.h"

#include <memory>
#include <string>
#include <vector>

namespace ornaly::http {

struct ServerOptions {
  std::string host = "127.0.0.1";
  unsigned short port = 0;  // 0 picks a free port
  int threads = 8;
  // The pools that run work off the connection threads (see api::Work): the
  // store pool, with at most storeQueue requests waiting for it (more are
  // answered 503 "unavailable"), and the password pool.
  int storeThreads = 16;
  std::size_t storeQueue = 2048;
  int passwordThreads = 4;
  std::string certificateFile;  // both set: serve HTTPS
  std::string privateKeyFile;
  std::vector<std::string> corsOrigins;  // as browsers send them: "https://host:port"
  std::string webRoot;                   // empty: no files served
  // Connections: at most this many at once (fewer when the open-file limit
  // leaves no room for them) and from one address (0: any number; the
  // trusted proxies are exempt). A connection waits this long for the first
  // byte of a request, then for the rest of its head, then for its body.
  std::size_t maxConnections = 10000;
  std::size_t maxConnectionsPerClient = 256;
  std::vector<std::string> trustedProxies;
  // A connection from a trusted proxy starts with a PROXY protocol header
  // naming the client (a balancer in TCP mode); from other peers none is read.
  bool proxyProtocol = false;
  int idleTimeoutSeconds = 30;
  int headerTimeoutSeconds = 10;
  int bodyTimeoutSeconds = 10;
};

// The options the settings give, listening on host:port.
ServerOptions optionsFor(const config::Settings& settings, std::string host, unsigned short port);

class HttpServer {
 public:
  HttpServer(ServerOptions options, api::Api& api);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens; false with the reason when the address, the TLS
  // files or the web root cannot be used.
  bool open(std::string& error);
  // "HOST:PORT" actually bound (the chosen port when 0 was asked for).
  std::string address() const;
  // Serves on the pool until stop(); returns when every thread has finished.
  void run();
  // Graceful stop, callable from any thread or a signal handler's watcher:
  // no new connections, idle ones are closed, requests being answered are
  // finished first.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ornaly::http
