// The one Beast translation unit of the server (each costs long to compile).
#include <utility>  // before any asio header (Boost 1.74 with GCC 12 in C++20)

#include "server/http/HttpServer.h"

#include "server/http/Cors.h"
#include "server/http/WebRoot.h"
#include "server/log/ServerLog.h"

#include <boost/asio.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace ornaly::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

constexpr auto kIdleTimeout = std::chrono::seconds(30);
constexpr std::uint32_t kHeaderLimit = 16 * 1024;

std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }
beast::string_view beastView(std::string_view text) { return {text.data(), text.size()}; }

// What every connection of the server shares.
struct Shared {
  api::Api& api;
  asio::thread_pool& slow;  // password hashing
  const std::atomic<bool>& stopping;
  const CorsPolicy& cors;
  WebRoot* web;  // nullptr: no files served
};

class SessionBase {
 public:
  virtual ~SessionBase() = default;
  // Closes the connection when it waits for a request; a connection busy with
  // an answer finishes it and then closes.
  virtual void stopWhenIdle() = 0;
};

// What each thread owns: its io_context and the connections living on it
// (touched only from that thread).
struct Worker {
  asio::io_context io{1};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard{io.get_executor()};
  std::vector<std::weak_ptr<SessionBase>> sessions;
};

template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
 public:
  Session(Stream stream, Shared& shared) : stream_(std::move(stream)), shared_(shared) {
    beast::error_code ec;
    auto peer = beast::get_lowest_layer(stream_).socket().remote_endpoint(ec);
    client_ = ec ? "unknown" : peer.address().to_string();
  }

  void start() {
    if constexpr (isTls) {
      beast::get_lowest_layer(stream_).expires_after(kIdleTimeout);
      stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
        if (ec) return self->close();
        self->read();
      });
    } else {
      read();
    }
  }

  void stopWhenIdle() override {
    closeAfterAnswer_ = true;
    if (reading_) beast::get_lowest_layer(stream_).socket().close();
  }

 private:
  static constexpr bool isTls = !std::is_same_v<Stream, beast::tcp_stream>;

  void read() {
    if (closeAfterAnswer_ || shared_.stopping.load()) return close();
    parser_.emplace();
    allowedOrigin_.clear();
    parser_->body_limit(api::kBodyLimit);
    parser_->header_limit(kHeaderLimit);
    beast::get_lowest_layer(stream_).expires_after(kIdleTimeout);
    reading_ = true;
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(beast::error_code ec) {
    reading_ = false;
    if (ec == bhttp::error::body_limit) return answer(413, R"({"status":"failed","error":"request body too large"})", false);
    if (ec && ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
        ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message) {
      return answer(400, R"({"status":"failed","error":"malformed request"})", false);
    }
    if (ec) return close();
    auto& request = parser_->get();
    bool keepAlive = request.keep_alive();
    std::string_view origin = view(request[bhttp::field::origin]);
    allowedOrigin_.assign(shared_.cors.allows(origin) ? origin : std::string_view());
    if (request.method() == bhttp::verb::options && !origin.empty() &&
        request.find(bhttp::field::access_control_request_method) != request.end()) {
      return preflight(keepAlive);
    }
    std::string_view target = view(request.target());
    bool fileMethod = request.method() == bhttp::verb::get || request.method() == bhttp::verb::head;
    if (shared_.web && fileMethod && !api::routed(target)) {
      return respondFile(shared_.web->serve(target, view(request[bhttp::field::accept_encoding]),
                                            view(request[bhttp::field::if_none_match])),
                         request.method() == bhttp::verb::head, keepAlive);
    }
    api::Request call{view(request.method_string()), target, view(request["KelvoraAuth"]),
                      request.body(), client_, view(request["X-Forwarded-For"])};
    if (!api::hashesPasswords(call.target)) return respond(shared_.api.handle(call), keepAlive);
    // Argon2id takes long by design: it runs on the slow pool so the
    // connection threads keep serving everything else meanwhile. The request
    // stays in parser_ until the answer is back on this connection's thread.
    auto executor = stream_.get_executor();
    asio::post(shared_.slow, [self = this->shared_from_this(), call, keepAlive, work = asio::make_work_guard(executor)] {
      api::Response result = self->shared_.api.handle(call);
      asio::post(work.get_executor(), [self, result = std::move(result), keepAlive]() mutable {
        self->respond(std::move(result), keepAlive);
      });
    });
  }

  void respond(api::Response result, bool keepAlive) {
    response_.emplace();
    response_->set(bhttp::field::content_type, result.contentType);
    response_->body() = std::move(result.body);
    send(result.status, keepAlive);
  }

  // A preflight from an allowed origin is answered for the game's methods
  // and headers; from any other origin it is refused without CORS headers.
  void preflight(bool keepAlive) {
    if (allowedOrigin_.empty()) return answer(403, R"({"status":"failed","error":"origin not allowed"})", keepAlive);
    response_.emplace();
    response_->set(bhttp::field::access_control_allow_methods, beastView(CorsPolicy::kMethods));
    response_->set(bhttp::field::access_control_allow_headers, beastView(CorsPolicy::kHeaders));
    response_->set(bhttp::field::access_control_max_age, beastView(CorsPolicy::kMaxAgeSeconds));
    send(204, keepAlive);
  }

  void respondFile(FileAnswer file, bool head, bool keepAlive) {
    response_.emplace();
    if (!file.contentType.empty()) response_->set(bhttp::field::content_type, file.contentType);
    for (auto& [name, value] : file.headers) response_->set(beastView(name), value);
    if (!head) response_->body() = std::move(file.body);
    send(file.status, keepAlive, head ? std::optional<std::uint64_t>(file.length) : std::nullopt);
  }

  // Writes a fresh JSON answer with body.
  void answer(int status, std::string_view body, bool keepAlive) {
    response_.emplace();
    response_->set(bhttp::field::content_type, "application/json");
    response_->body() = std::string(body);
    send(status, keepAlive);
  }

  // Completes response_ (status, framing, CORS) and writes it. headLength is
  // the Content-Length an answer to HEAD announces without a body.
  void send(int status, bool keepAlive, std::optional<std::uint64_t> headLength = std::nullopt) {
    keepAlive = keepAlive && !shared_.stopping.load();
    response_->version(11);
    response_->result(static_cast<unsigned>(status));
    response_->keep_alive(keepAlive);
    if (shared_.cors.enabled()) {
      if (!allowedOrigin_.empty()) response_->set(bhttp::field::access_control_allow_origin, allowedOrigin_);
      auto vary = response_->find(bhttp::field::vary);
      std::string varies = vary == response_->end() ? "Origin" : std::string(view(vary->value())) + ", Origin";
      response_->set(bhttp::field::vary, varies);
    }
    if (headLength) {
      response_->content_length(*headLength);
    } else if (status != 204 && status != 304) {  // these carry no body and no length
      response_->prepare_payload();
    }
    beast::get_lowest_layer(stream_).expires_after(kIdleTimeout);
    bhttp::async_write(stream_, *response_,
                       [self = this->shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                         if (ec || !keepAlive) return self->close();
                         self->read();
                       });
  }

  void close() {
    auto& socket = beast::get_lowest_layer(stream_).socket();
    if (!socket.is_open()) return;
    if constexpr (isTls) {
      beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(2));
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {
        beast::error_code ignored;
        beast::get_lowest_layer(self->stream_).socket().close(ignored);
      });
    } else {
      beast::error_code ignored;
      socket.shutdown(tcp::socket::shutdown_send, ignored);
      socket.close(ignored);
    }
  }

  Stream stream_;
  Shared& shared_;
  std::string client_;
  std::string allowedOrigin_;  // the request's Origin when the policy allows it
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::optional<bhttp::response<bhttp::string_body>> response_;
  bool reading_ = false;
  bool closeAfterAnswer_ = false;
};

}  // namespace

struct HttpServer::Impl {
  Impl(ServerOptions o, api::Api& a)
      : options(std::move(o)),
        slow(static_cast<std::size_t>(std::max(2, options.threads / 2))),
        cors(options.corsOrigins),
        shared{a, slow, stopping, cors, nullptr} {
    for (int i = 0; i < std::max(1, options.threads); ++i) workers.push_back(std::make_unique<Worker>());
  }

  bool open(std::string& error) {
    if (!options.webRoot.empty()) {
      web = WebRoot::open(options.webRoot, error);
      if (!web) return false;
      shared.web = web.get();
    }
    if (!options.certificateFile.empty() || !options.privateKeyFile.empty()) {
      tls.emplace(ssl::context::tls_server);
      beast::error_code ec;
      tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
      tls->use_certificate_chain_file(options.certificateFile, ec);
      if (!ec) tls->use_private_key_file(options.privateKeyFile, ssl::context::pem, ec);
      if (ec) {
        error = "cannot use the TLS certificate or key: " + ec.message();
        return false;
      }
    }
    beast::error_code ec;
    auto address = asio::ip::make_address(options.host, ec);
    if (ec) {
      error = "bad listen address \"" + options.host + "\"";
      return false;
    }
    acceptor.emplace(workers[0]->io);
    tcp::endpoint endpoint(address, options.port);
    acceptor->open(endpoint.protocol(), ec);
    if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      error = "cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " + ec.message();
      return false;
    }
    return true;
  }

  void accept() {
    Worker& target = *workers[next++ % workers.size()];
    acceptor->async_accept(target.io, [this, &target](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
      if (!ec) {
        asio::post(target.io, [this, &target, s = std::move(socket)]() mutable { startSession(target, std::move(s)); });
      }
      accept();
    });
  }

  void startSession(Worker& worker, tcp::socket socket) {
    if (stopping.load()) return;
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::shared_ptr<SessionBase> session;
    if (tls) {
      auto s = std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
          beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *tls), shared);
      s->start();
      session = s;
    } else {
      auto s = std::make_shared<Session<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)), shared);
      s->start();
      session = s;
    }
    std::erase_if(worker.sessions, [](const auto& weak) { return weak.expired(); });
    worker.sessions.push_back(session);
  }

  void stop() {
    if (stopping.exchange(true)) return;
    asio::post(workers[0]->io, [this] {
      beast::error_code ignored;
      acceptor->close(ignored);
    });
    for (auto& worker : workers) {
      asio::post(worker->io, [w = worker.get()] {
        for (auto& weak : w->sessions) {
          if (auto session = weak.lock()) session->stopWhenIdle();
        }
        w->guard.reset();
      });
    }
  }

  ServerOptions options;
  std::atomic<bool> stopping{false};
  std::vector<std::unique_ptr<Worker>> workers;
  asio::thread_pool slow;  // password hashing
  CorsPolicy cors;
  std::unique_ptr<WebRoot> web;
  Shared shared;
  std::optional<ssl::context> tls;
  std::optional<tcp::acceptor> acceptor;
  std::size_t next = 0;
};

HttpServer::HttpServer(ServerOptions options, api::Api& api) : impl_(std::make_unique<Impl>(std::move(options), api)) {}
HttpServer::~HttpServer() = default;

bool HttpServer::open(std::string& error) { return impl_->open(error); }

std::string HttpServer::address() const {
  beast::error_code ec;
  auto endpoint = impl_->acceptor->local_endpoint(ec);
  if (ec) return "";
  return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

void HttpServer::run() {
  impl_->accept();
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < impl_->workers.size(); ++i) {
    threads.emplace_back([w = impl_->workers[i].get()] { w->io.run(); });
  }
  impl_->workers[0]->io.run();
  for (auto& thread : threads) thread.join();
  impl_->slow.join();
  log::write(log::Level::info, "server_stopped", {});
}

void HttpServer::stop() { impl_->stop(); }

}  // namespace ornaly::http
