// The one Beast translation unit of the server (each costs long to compile).
#include <utility>  // before any asio header (Boost 1.74 with GCC 12 in C++20)

#include "server/http/HttpServer.h"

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
  Session(Stream stream, api::Api& api, asio::thread_pool& slow, const std::atomic<bool>& stopping)
      : stream_(std::move(stream)), api_(api), slow_(slow), stopping_(stopping) {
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
    if (closeAfterAnswer_ || stopping_.load()) return close();
    parser_.emplace();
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
    api::Request call{view(request.method_string()), view(request.target()), view(request["KelvoraAuth"]),
                      request.body(), client_, view(request["X-Forwarded-For"])};
    bool keepAlive = request.keep_alive();
    if (!api::hashesPasswords(call.target)) return respond(api_.handle(call), keepAlive);
    // Argon2id takes long by design: it runs on the slow pool so the
    // connection threads keep serving everything else meanwhile. The request
    // stays in parser_ until the answer is back on this connection's thread.
    auto executor = stream_.get_executor();
    asio::post(slow_, [self = this->shared_from_this(), call, keepAlive, work = asio::make_work_guard(executor)] {
      api::Response result = self->api_.handle(call);
      asio::post(work.get_executor(), [self, result = std::move(result), keepAlive]() mutable {
        self->respond(std::move(result), keepAlive);
      });
    });
  }

  void respond(api::Response result, bool keepAlive) {
    response_.emplace();
    response_->set(bhttp::field::content_type, result.contentType);
    response_->body() = std::move(result.body);
    answer(result.status, {}, keepAlive && !stopping_.load());
  }

  // Writes response_ (or, when body is given, a fresh answer with it).
  void answer(int status, std::string_view body, bool keepAlive) {
    if (!body.empty()) {
      response_.emplace();
      response_->set(bhttp::field::content_type, "application/json");
      response_->body() = std::string(body);
    }
    response_->version(11);
    response_->result(static_cast<unsigned>(status));
    response_->keep_alive(keepAlive);
    response_->prepare_payload();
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
  api::Api& api_;
  asio::thread_pool& slow_;
  const std::atomic<bool>& stopping_;
  std::string client_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::optional<bhttp::response<bhttp::string_body>> response_;
  bool reading_ = false;
  bool closeAfterAnswer_ = false;
};

}  // namespace

struct HttpServer::Impl {
  Impl(ServerOptions o, api::Api& a)
      : options(std::move(o)), api(a), slow(static_cast<std::size_t>(std::max(2, options.threads / 2))) {
    for (int i = 0; i < std::max(1, options.threads); ++i) workers.push_back(std::make_unique<Worker>());
  }

  bool open(std::string& error) {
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
          beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *tls), api, slow, stopping);
      s->start();
      session = s;
    } else {
      auto s = std::make_shared<Session<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)), api, slow, stopping);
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
  api::Api& api;
  std::vector<std::unique_ptr<Worker>> workers;
  asio::thread_pool slow;  // password hashing
  std::optional<ssl::context> tls;
  std::optional<tcp::acceptor> acceptor;
  std::size_t next = 0;
  std::atomic<bool> stopping{false};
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
