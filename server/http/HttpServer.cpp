// The one Beast translation unit of the server (each costs long to compile).
//
// A connection reads into one buffer and feeds Beast's parser from it; the
// parser keeps only what the server uses (method, target, a few headers, the
// body) in strings the connection reuses, so a request allocates nothing
// here. Answers are written by hand into one reused buffer: every complete
// request already buffered (pipelined) is answered before the one write that
// sends them all.
#include <utility>  // before any asio header (Boost 1.74 with GCC 12 in C++20)

#include "server/http/HttpServer.h"

#include "server/http/ConnectionLimits.h"
#include "server/http/Cors.h"
#include "server/http/ProxyHeader.h"
#include "server/http/WebRoot.h"
#include "server/log/ServerLog.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace ornaly::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;
// Sockets bound to their thread's io_context by type: no type-erased
// executor is copied on every operation.
using Socket = tcp::socket::rebind_executor<asio::io_context::executor_type>::other;
using TlsStream = ssl::stream<Socket>;

constexpr std::uint32_t kHeaderLimit = 16 * 1024;
constexpr auto kWriteTimeout = std::chrono::seconds(30);
constexpr auto kSweepInterval = std::chrono::milliseconds(250);         // how often deadlines are checked
constexpr auto kStoppingSweepInterval = std::chrono::milliseconds(10);  // and in a stop, for the last connections
constexpr std::size_t kPipelinedAnswerBytes = 64 * 1024;                // answers gathered before a write
constexpr std::size_t kReadSize = 8 * 1024;

std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

// What every connection of the server shares.
struct Shared {
  api::Api& api;
  asio::thread_pool& store;  // work that waits on the store
  asio::thread_pool& slow;   // password hashing
  const std::atomic<bool>& stopping;
  const CorsPolicy& cors;
  WebRoot* web;  // nullptr: no files served
  std::chrono::seconds idleTimeout;
  std::chrono::seconds headerTimeout;
  std::chrono::seconds bodyTimeout;
  std::size_t storeQueue;
  std::atomic<std::size_t> storeTaken{0};  // requests given to the store pool and not yet answered

  // Takes a place on the store pool; false when storeQueue are taken.
  bool takeStorePlace() {
    if (storeTaken.fetch_add(1, std::memory_order_relaxed) < storeQueue) return true;
    storeTaken.fetch_sub(1, std::memory_order_relaxed);
    return false;
  }
};

// The parts of a request the server uses, in strings a connection keeps
// from one request to the next (their capacity stays).
struct RequestParts {
  bhttp::verb method = bhttp::verb::unknown;
  std::string methodText, target, credential, forwardedFor, origin, acceptEncoding, ifNoneMatch, body;
  bool preflight = false;       // Access-Control-Request-Method present
  bool expectContinue = false;  // HTTP/1.1 with "Expect: 100-continue"
  int version = 11;

  void clear() {
    method = bhttp::verb::unknown;
    for (auto* text : {&methodText, &target, &credential, &forwardedFor, &origin, &acceptEncoding, &ifNoneMatch, &body})
      text->clear();
    preflight = false;
    expectContinue = false;
    version = 11;
  }
};

// Beast's request parser, keeping the fields above and nothing else.
class RequestParser : public bhttp::basic_parser<true> {
 public:
  explicit RequestParser(RequestParts& parts) : parts_(parts) {
    parts_.clear();
    body_limit(api::kBodyLimit);
    header_limit(kHeaderLimit);
    eager(true);
  }

 private:
  void on_request_impl(bhttp::verb method, beast::string_view methodText, beast::string_view target, int version,
                       beast::error_code&) override {
    parts_.method = method;
    parts_.version = version;
    parts_.methodText.assign(methodText.data(), methodText.size());
    parts_.target.assign(target.data(), target.size());
  }

  void on_response_impl(int, beast::string_view, int, beast::error_code&) override {}

  void on_field_impl(bhttp::field name, beast::string_view nameText, beast::string_view value,
                     beast::error_code&) override {
    auto first = [&](std::string& into) {
      if (into.empty()) into.assign(value.data(), value.size());
    };
    switch (name) {
      case bhttp::field::origin: return first(parts_.origin);
      case bhttp::field::accept_encoding: return first(parts_.acceptEncoding);
      case bhttp::field::if_none_match: return first(parts_.ifNoneMatch);
      case bhttp::field::access_control_request_method: parts_.preflight = true; return;
      case bhttp::field::expect:
        if (parts_.version >= 11 && beast::iequals(value, "100-continue")) parts_.expectContinue = true;
        return;
      case bhttp::field::unknown: break;  // Beast knows neither name below
      default: return;
    }
    if (beast::iequals(nameText, "KelvoraAuth")) return first(parts_.credential);
    // Every X-Forwarded-For line counts, in order (a proxy may append its own
    // line instead of extending the client's).
    if (beast::iequals(nameText, "X-Forwarded-For")) {
      if (!parts_.forwardedFor.empty()) parts_.forwardedFor += ", ";
      parts_.forwardedFor.append(value.data(), value.size());
    }
  }

  void on_header_impl(beast::error_code&) override {}

  void on_body_init_impl(const boost::optional<std::uint64_t>& length, beast::error_code&) override {
    if (length) parts_.body.reserve(static_cast<std::size_t>(*length));
  }

  std::size_t on_body_impl(beast::string_view data, beast::error_code&) override {
    parts_.body.append(data.data(), data.size());
    return data.size();
  }

  void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code&) override {}

  std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view data, beast::error_code&) override {
    return on_body_impl(data, ignored_);
  }

  void on_finish_impl(beast::error_code&) override {}

  RequestParts& parts_;
  beast::error_code ignored_;
};

void appendNumber(std::string& out, std::uint64_t value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

class SessionBase {
 public:
  virtual ~SessionBase() = default;
  // Closes the connection when it waits for a request; a connection busy with
  // an answer finishes it and then closes.
  virtual void stopWhenIdle() = 0;
  // Closes the connection when its current read or write is past its time.
  virtual void expireIfLate(SteadyClock::time_point now) = 0;
};

// What each thread owns: its io_context and the connections living on it
// (touched only from that thread). Time limits are kept by one sweep over
// the connections a few times a second rather than a timer armed and
// cancelled around every read and write.
//
// The sweep goes on through a stop, so the connections still finishing an
// answer keep their time limits, and ends once the last of them is gone:
// then nothing is left on the io_context and its thread returns. (Cancelling
// the timer instead would not end it: a tick already due when the stop
// comes runs without an error and arms the next one.)
struct Worker {
  asio::io_context io{1};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard{io.get_executor()};
  std::vector<std::weak_ptr<SessionBase>> sessions;
  asio::steady_timer sweeper{io};
  bool stopping = false;

  void sweep() {
    sweeper.expires_after(stopping ? kStoppingSweepInterval : kSweepInterval);
    sweeper.async_wait([this](beast::error_code ec) {
      if (ec) return;
      auto now = SteadyClock::now();
      std::erase_if(sessions, [](const auto& weak) { return weak.expired(); });
      for (auto& weak : sessions) {
        if (auto session = weak.lock()) session->expireIfLate(now);
      }
      if (stopping && sessions.empty()) return;
      sweep();
    });
  }

  // No new request on this thread's connections: the waiting ones close, the
  // busy ones once their answer is written.
  void stop() {
    stopping = true;
    for (auto& weak : sessions) {
      if (auto session = weak.lock()) session->stopWhenIdle();
    }
    guard.reset();
    sweep();  // at the stopping pace, so the thread ends soon after its last connection
  }
};

template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
 public:
  Session(Stream stream, Shared& shared, std::string client, std::unique_ptr<ConnectionLimits::Slot> slot)
      : stream_(std::move(stream)), shared_(shared), client_(std::move(client)), slot_(std::move(slot)) {
    buffer_.max_size(kHeaderLimit + api::kBodyLimit + kReadSize);
  }

  void start() {
    beast::error_code ignored;
    socket().non_blocking(true, ignored);  // writtenAtOnce() must never wait
    if constexpr (isTls) {
      deadline_ = SteadyClock::now() + shared_.headerTimeout;
      reading_ = true;  // waits on the client as a read does: a stop closes it
      stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
        self->reading_ = false;
        if (ec) return self->close();
        self->process();
      });
    } else {
      process();
    }
  }

  void stopWhenIdle() override {
    closing_ = true;
    beast::error_code ignored;
    if (reading_) socket().close(ignored);
  }

  void expireIfLate(SteadyClock::time_point now) override {
    if (now < deadline_) return;
    closing_ = true;
    beast::error_code ignored;
    socket().close(ignored);  // the pending operation ends with an error
  }

 private:
  static constexpr bool isTls = std::is_same_v<Stream, TlsStream>;

  Socket& socket() {
    if constexpr (isTls) {
      return stream_.next_layer();
    } else {
      return stream_;
    }
  }

  void newRequest() {
    parser_.emplace(parts_);
    allowedOrigin_ = false;
    continueSent_ = false;
    idleSince_.reset();
    headerSince_.reset();
    bodySince_.reset();
  }

  // Answers every complete request in the buffer, then writes the answers,
  // or runs a request on the store or password pool, or reads more.
  void process() {
    do {
      parseBuffered();
    } while (!out_.empty() && writtenAtOnce());
    if (!out_.empty()) return flush();
    if (waitsOffThread()) return runOffThread();
    if (closing_ || shared_.stopping.load()) return close();
    readMore();
  }

  // Parses what the buffer holds and answers each complete request into out_.
  void parseBuffered() {
    while (!waitsOffThread() && !closing_ && out_.size() < kPipelinedAnswerBytes) {
      if (!parser_) newRequest();
      if (buffer_.size() == 0) break;
      beast::error_code ec;
      std::size_t used = parser_->put(buffer_.data(), ec);
      buffer_.consume(used);
      if (ec == bhttp::error::need_more) break;
      if (ec) {
        refuse(ec);
        break;
      }
      if (!parser_->is_done()) {
        if (used == 0) break;
        continue;
      }
      keepAlive_ = parser_->keep_alive();
      if (!wantsFile() && !isPreflight()) offThread_ = api::workOf(parts_.target);
      if (!waitsOffThread()) answerRequest();  // a cache miss may send it to the store pool after all
      if (offThread_ == api::Work::store && !shared_.takeStorePlace()) refuseBusy();
    }
    askForBody();
  }

  // A client that sent "Expect: 100-continue" waits (curl for a second) for
  // leave to send its body: given once its head has been read and accepted
  // (a body over the limit was refused by the parser already), and only while
  // the body has yet to come.
  void askForBody() {
    if (!parser_ || continueSent_ || closing_ || waitsOffThread() || !parts_.expectContinue) return;
    if (!parser_->is_header_done() || parser_->is_done()) return;
    out_ += "HTTP/1.1 100 Continue\r\n\r\n";
    continueSent_ = true;
  }

  bool waitsOffThread() const { return offThread_ != api::Work::memory; }

  // The time the connection may still wait for the request it is reading:
  // idle until its first byte, then the header's and the body's own limits.
  // Each phase starts when the connection first waits in it (the idle one
  // after the previous answer is written, however long that took).
  SteadyClock::time_point deadline() {
    auto now = SteadyClock::now();
    if (!parser_->got_some() && buffer_.size() == 0) {
      if (!idleSince_) idleSince_ = now;
      return *idleSince_ + shared_.idleTimeout;
    }
    if (!parser_->is_header_done()) {
      if (!headerSince_) headerSince_ = now;
      return *headerSince_ + shared_.headerTimeout;
    }
    if (!bodySince_) bodySince_ = now;
    return *bodySince_ + shared_.bodyTimeout;
  }

  void readMore() {
    if (buffer_.size() + kReadSize > buffer_.max_size()) return close();  // the parser refuses long before
    deadline_ = deadline();
    reading_ = true;
    stream_.async_read_some(buffer_.prepare(kReadSize),
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                              self->reading_ = false;
                              if (ec) return self->close();
                              self->buffer_.commit(bytes);
                              self->process();
                            });
  }

  void refuse(beast::error_code ec) {
    closing_ = true;
    if (ec == bhttp::error::body_limit)
      return appendJson(413, R"({"status":"failed","error":"request body too large"})");
    appendJson(400, R"({"status":"failed","error":"malformed request"})");
  }

  bool isPreflight() const {
    return parts_.method == bhttp::verb::options && !parts_.origin.empty() && parts_.preflight;
  }

  bool wantsFile() const {
    bool fileMethod = parts_.method == bhttp::verb::get || parts_.method == bhttp::verb::head;
    return shared_.web && fileMethod && !api::routed(parts_.target);
  }

  api::Request call() const {
    return {parts_.methodText, parts_.target, parts_.credential, parts_.body, client_, parts_.forwardedFor};
  }

  // Answers the parsed request (one that needs no slow work) into out_.
  void answerRequest() {
    allowedOrigin_ = shared_.cors.allows(parts_.origin);
    if (isPreflight()) {
      preflight();
    } else if (wantsFile()) {
      FileAnswer file = shared_.web->serve(parts_.target, parts_.acceptEncoding, parts_.ifNoneMatch);
      appendAnswer(file.status, file.contentType, file.body, file.headers, file.length);
    } else {
      api::Response result = shared_.api.handle(call(), false);
      if (result.needsStore) {
        offThread_ = api::Work::store;  // the request stays in parts_
        return;
      }
      appendApi(result);
    }
    parser_.reset();
  }

  // The store pool is full: answered at once rather than queued behind work
  // that would take too long to reach it.
  void refuseBusy() {
    allowedOrigin_ = shared_.cors.allows(parts_.origin);
    appendApi(shared_.api.busy(call()));
    parser_.reset();
    offThread_ = api::Work::memory;
  }

  // A commit or an Argon2id hash may take long: it runs on its pool so the
  // connection threads keep serving everything else meanwhile. The request
  // stays in parts_ until its answer is back on this connection's thread.
  void runOffThread() {
    deadline_ = SteadyClock::time_point::max();  // the answer is on its way
    const bool store = offThread_ == api::Work::store;
    auto executor = stream_.get_executor();
    asio::post(store ? shared_.store : shared_.slow,
               [self = this->shared_from_this(), store, work = asio::make_work_guard(executor)] {
                 api::Response result = self->shared_.api.handle(self->call());
                 if (store) self->shared_.storeTaken.fetch_sub(1, std::memory_order_relaxed);
                 asio::post(work.get_executor(), [self, result = std::move(result)]() mutable {
                   self->allowedOrigin_ = self->shared_.cors.allows(self->parts_.origin);
                   self->appendApi(result);
                   self->parser_.reset();
                   self->offThread_ = api::Work::memory;
                   self->process();
                 });
               });
  }

  // A preflight from an allowed origin is answered for the game's methods
  // and headers; from any other origin it is refused without CORS headers.
  void preflight() {
    if (!allowedOrigin_) return appendJson(403, R"({"status":"failed","error":"origin not allowed"})");
    using Header = std::pair<std::string_view, std::string>;
    const Header headers[] = {{"Access-Control-Allow-Methods", std::string(CorsPolicy::kMethods)},
                              {"Access-Control-Allow-Headers", std::string(CorsPolicy::kHeaders)},
                              {"Access-Control-Max-Age", std::string(CorsPolicy::kMaxAgeSeconds)}};
    appendAnswer(204, {}, {}, headers, 0);
  }

  void appendApi(const api::Response& result) {
    appendAnswer(result.status, result.contentType, result.body, {}, result.body.size());
  }

  void appendJson(int status, std::string_view body) {
    appendAnswer(status, "application/json", body, {}, body.size());
  }

  // One answer at the end of out_: status line, headers, body (none for
  // HEAD, 204 and 304; HEAD still announces the length a GET would carry).
  void appendAnswer(int status, std::string_view contentType, std::string_view body,
                    std::span<const std::pair<std::string_view, std::string>> headers, std::uint64_t length) {
    bool keepAlive = keepAlive_ && !closing_ && !shared_.stopping.load();
    if (!keepAlive) closing_ = true;
    out_ += "HTTP/1.1 ";
    appendNumber(out_, static_cast<std::uint64_t>(status));
    out_ += ' ';
    out_ += view(bhttp::obsolete_reason(static_cast<bhttp::status>(status)));
    out_ += "\r\n";
    if (!contentType.empty()) {
      out_ += "Content-Type: ";
      out_ += contentType;
      out_ += "\r\n";
    }
    std::string_view vary;
    for (const auto& [name, value] : headers) {
      if (name == "Vary") {
        vary = value;
        continue;
      }
      out_ += name;
      out_ += ": ";
      out_ += value;
      out_ += "\r\n";
    }
    if (shared_.cors.enabled()) {
      if (allowedOrigin_) {
        out_ += "Access-Control-Allow-Origin: ";
        out_ += parts_.origin;
        out_ += "\r\n";
      }
      out_ += "Vary: ";
      if (!vary.empty()) {
        out_ += vary;
        out_ += ", ";
      }
      out_ += "Origin\r\n";
    } else if (!vary.empty()) {
      out_ += "Vary: ";
      out_ += vary;
      out_ += "\r\n";
    }
    bool bodiless = status == 204 || status == 304;
    if (!bodiless) {
      out_ += "Content-Length: ";
      appendNumber(out_, length);
      out_ += "\r\n";
    }
    if (!keepAlive) out_ += "Connection: close\r\n";
    out_ += "\r\n";
    if (!bodiless && parts_.method != bhttp::verb::head) out_ += body;
  }

  // Writes out_ straight away when the socket takes all of it (the usual
  // case: an answer fits the send buffer), sparing a trip through the
  // io_context; false when it did not, and flush() must wait for the rest.
  bool writtenAtOnce() {
    if constexpr (isTls) {
      return false;
    } else {
      beast::error_code ec;
      std::size_t written = socket().write_some(asio::buffer(out_), ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) return false;
      if (ec) {
        closing_ = true;
        out_.clear();  // the peer is gone: nothing more is written
        return false;
      }
      out_.erase(0, written);
      return out_.empty();
    }
  }

  void flush() {
    deadline_ = SteadyClock::now() + kWriteTimeout;
    asio::async_write(stream_, asio::buffer(out_),
                      [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                        self->out_.clear();
                        if (ec) return self->close();
                        self->process();
                      });
  }

  void close() {
    if (!socket().is_open()) return;
    if constexpr (isTls) {
      deadline_ = SteadyClock::now() + std::chrono::seconds(2);
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {
        beast::error_code ignored;
        self->socket().close(ignored);
      });
    } else {
      beast::error_code ignored;
      socket().shutdown(tcp::socket::shutdown_send, ignored);
      socket().close(ignored);
    }
  }

  Stream stream_;
  Shared& shared_;
  std::string client_;
  std::unique_ptr<ConnectionLimits::Slot> slot_;  // given back with the connection
  beast::flat_buffer buffer_;
  RequestParts parts_;
  std::optional<RequestParser> parser_;
  std::string out_;                                                    // answers not yet written
  SteadyClock::time_point deadline_ = SteadyClock::time_point::max();  // for the read or write under way
  std::optional<SteadyClock::time_point> idleSince_, headerSince_, bodySince_;
  bool keepAlive_ = true;
  bool allowedOrigin_ = false;
  bool continueSent_ = false;  // for the request being read
  api::Work offThread_ = api::Work::memory;  // the pool the current request waits for, if any
  bool reading_ = false;
  bool closing_ = false;
};

// A log line at most once per interval for a repeated event, with the count
// of events since the last line.
class Throttled {
 public:
  explicit Throttled(std::chrono::seconds interval) : interval_(interval) {}
  template <class Write>
  void note(Write write) {
    ++count_;
    auto now = SteadyClock::now();
    if (last_ && now - *last_ < interval_) return;
    last_ = now;
    write(std::to_string(count_));
    count_ = 0;
  }

 private:
  std::chrono::seconds interval_;
  std::optional<SteadyClock::time_point> last_;
  std::uint64_t count_ = 0;
};

// A connection from a trusted balancer that speaks the PROXY protocol starts
// with a header naming the client; the session starts once it is read, with
// that address as the client's. Bytes are peeked and only the header's own
// are taken off the socket, so the request behind it reaches the session as
// if nothing had come first. A connection whose header is missing, malformed
// or over-long, or that sends none within the header time limit, is closed.
class ProxyHeaderReader : public SessionBase, public std::enable_shared_from_this<ProxyHeaderReader> {
 public:
  using Slot = std::unique_ptr<ConnectionLimits::Slot>;
  using Start = std::function<void(Socket, std::string client, Slot)>;
  using Refuse = std::function<void(const std::string& peer, std::string_view reason)>;

  ProxyHeaderReader(Socket socket, std::string peer, Slot slot, std::chrono::seconds timeout, Start start,
                    Refuse refuse)
      : socket_(std::move(socket)),
        peer_(std::move(peer)),
        slot_(std::move(slot)),
        deadline_(SteadyClock::now() + timeout),
        start_(std::move(start)),
        refuse_(std::move(refuse)) {}

  void begin() {
    beast::error_code ignored;
    socket_.non_blocking(true, ignored);
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->close(ec == asio::error::operation_aborted ? "" : "connection failed");
      self->readSome();
    });
  }

  void stopWhenIdle() override { close(""); }

  void expireIfLate(SteadyClock::time_point now) override {
    if (now >= deadline_) close("no PROXY header in time");
  }

 private:
  void readSome() {
    char peeked[kProxyHeaderLimit];
    beast::error_code ec;
    std::size_t room = kProxyHeaderLimit - taken_.size();
    std::size_t got = socket_.receive(asio::buffer(peeked, room), tcp::socket::message_peek, ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) return begin();
    if (ec || got == 0)
      return close(ec == asio::error::eof || got == 0 ? "closed before its PROXY header" : "connection failed");
    std::string seen = taken_ + std::string(peeked, got);
    ProxyHeader header = parseProxyHeader(seen);
    if (header.state == ProxyHeader::State::invalid) return close(header.error);
    // Incomplete: all of it belongs to the header; complete: only its own bytes.
    std::size_t take = header.state == ProxyHeader::State::complete ? header.length - taken_.size() : got;
    std::size_t taken = socket_.receive(asio::buffer(peeked, take), 0, ec);
    if (ec || taken != take) return close("connection failed");
    taken_.append(peeked, take);
    if (header.state == ProxyHeader::State::incomplete) return begin();
    done_ = true;
    start_(std::move(socket_), header.client.empty() ? peer_ : header.client, std::move(slot_));
  }

  void close(std::string_view reason) {
    if (done_ || !socket_.is_open()) return;
    if (!reason.empty()) refuse_(peer_, reason);
    beast::error_code ignored;
    socket_.close(ignored);
  }

  Socket socket_;
  std::string peer_;
  Slot slot_;
  SteadyClock::time_point deadline_;
  Start start_;
  Refuse refuse_;
  std::string taken_;  // the header's bytes read so far
  bool done_ = false;
};

bool outOfResources(const beast::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == beast::error_code(ENFILE, beast::system_category()) ||
         ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
}

}  // namespace

struct HttpServer::Impl {
  Impl(ServerOptions o, api::Api& a)
      : options(std::move(o)),
        store(static_cast<std::size_t>(std::max(1, options.storeThreads))),
        slow(static_cast<std::size_t>(std::max(1, options.passwordThreads))),
        cors(options.corsOrigins),
        shared{a,
               store,
               slow,
               stopping,
               cors,
               nullptr,
               std::chrono::seconds(options.idleTimeoutSeconds),
               std::chrono::seconds(options.headerTimeoutSeconds),
               std::chrono::seconds(options.bodyTimeoutSeconds),
               std::max<std::size_t>(1, options.storeQueue)} {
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
    retry.emplace(workers[0]->io);
    tcp::endpoint endpoint(address, options.port);
    acceptor->open(endpoint.protocol(), ec);
    if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      error = "cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " + ec.message();
      return false;
    }
    std::size_t fileLimit = 0;
    std::size_t cap = connectionCapForFileLimit(options.maxConnections, fileLimit);
    if (cap < options.maxConnections) {
      log::write(log::Level::warn, "connections_capped_by_file_limit",
                 {{"max_connections", std::to_string(cap)}, {"open_file_limit", std::to_string(fileLimit)}});
    }
    limits.emplace(cap, options.maxConnectionsPerClient, options.trustedProxies);
    return true;
  }

  // Accepts on worker 0 and hands each connection to the workers in turn.
  // With every slot taken, or the process out of file descriptors, it waits
  // a moment instead of spinning on a queue it cannot take from.
  void accept() {
    if (stopping.load()) return;
    if (limits->full()) {
      atCap.note([&](const std::string& times) {
        log::write(log::Level::warn, "connections_at_cap",
                   {{"max_connections", std::to_string(limits->total())}, {"times", times}});
      });
      return acceptLater(std::chrono::milliseconds(20));
    }
    Worker& target = *workers[next++ % workers.size()];
    acceptor->async_accept(target.io, [this, &target](beast::error_code ec, Socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
      if (outOfResources(ec)) {
        outOfFiles.note([&](const std::string& times) {
          log::write(log::Level::error, "accept_failed", {{"reason", ec.message()}, {"times", times}});
        });
        return acceptLater(std::chrono::milliseconds(100));
      }
      if (!ec) admit(target, std::move(socket));
      accept();
    });
  }

  void acceptLater(std::chrono::milliseconds wait) {
    retry->expires_after(wait);
    retry->async_wait([this](beast::error_code ec) {
      if (!ec) accept();
    });
  }

  void admit(Worker& target, Socket socket) {
    beast::error_code ec;
    auto peer = socket.remote_endpoint(ec);
    std::string client = ec ? "unknown" : peer.address().to_string();
    std::unique_ptr<ConnectionLimits::Slot> slot;
    if (auto refusal = limits->admit(client, slot); refusal != ConnectionLimits::Refusal::none) {
      shared.api.connectionRefused(refusal == ConnectionLimits::Refusal::client ? api::ConnectionRefusal::client
                                                                                : api::ConnectionRefusal::full);
      perClient.note([&](const std::string& times) {
        log::write(log::Level::warn, "connection_refused",
                   {{"client", client},
                    {"reason", refusal == ConnectionLimits::Refusal::client ? "client" : "full"},
                    {"times", times}});
      });
      // Told why, best effort, without waiting on a client that does not read.
      static const std::string kBusy = [] {
        std::string body = R"({"status":"failed","error":"too many connections"})";
        return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      }();
      socket.non_blocking(true, ec);
      if (!ec) socket.write_some(asio::buffer(kBusy), ec);
      socket.close(ec);
      return;
    }
    asio::post(target.io,
               [this, &target, s = std::move(socket), c = std::move(client), slot = std::move(slot)]() mutable {
                 startSession(target, std::move(s), std::move(c), std::move(slot));
               });
  }

  void startSession(Worker& worker, Socket socket, std::string client, std::unique_ptr<ConnectionLimits::Slot> slot) {
    if (stopping.load()) return;
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    if (options.proxyProtocol && isTrustedProxy(client)) {
      auto reader = std::make_shared<ProxyHeaderReader>(
          std::move(socket), std::move(client), std::move(slot), shared.headerTimeout,
          [this, &worker](Socket s, std::string c, ProxyHeaderReader::Slot held) {
            beginSession(worker, std::move(s), std::move(c), std::move(held));
          },
          [this](const std::string& peer, std::string_view reason) {
            std::lock_guard lock(proxyLogMutex);
            proxyRefusals.note([&](const std::string& times) {
              log::write(log::Level::warn, "proxy_header_refused",
                         {{"peer", peer}, {"reason", reason}, {"times", times}});
            });
          });
      reader->begin();
      worker.sessions.push_back(reader);
      return;
    }
    beginSession(worker, std::move(socket), std::move(client), std::move(slot));
  }

  bool isTrustedProxy(const std::string& peer) const {
    return std::find(options.trustedProxies.begin(), options.trustedProxies.end(), peer) !=
           options.trustedProxies.end();
  }

  void beginSession(Worker& worker, Socket socket, std::string client, std::unique_ptr<ConnectionLimits::Slot> slot) {
    if (stopping.load()) return;
    std::shared_ptr<SessionBase> session;
    if (tls) {
      auto s = std::make_shared<Session<TlsStream>>(TlsStream(std::move(socket), *tls), shared, std::move(client),
                                                    std::move(slot));
      s->start();
      session = s;
    } else {
      auto s = std::make_shared<Session<Socket>>(std::move(socket), shared, std::move(client), std::move(slot));
      s->start();
      session = s;
    }
    worker.sessions.push_back(session);
  }

  void stop() {
    if (stopping.exchange(true)) return;
    asio::post(workers[0]->io, [this] {
      beast::error_code ignored;
      acceptor->close(ignored);
      retry->cancel();
    });
    for (auto& worker : workers) asio::post(worker->io, [w = worker.get()] { w->stop(); });
  }

  ServerOptions options;
  std::atomic<bool> stopping{false};
  std::vector<std::unique_ptr<Worker>> workers;
  asio::thread_pool store;  // work that waits on the store
  asio::thread_pool slow;   // password hashing
  CorsPolicy cors;
  std::unique_ptr<WebRoot> web;
  Shared shared;
  std::optional<ConnectionLimits> limits;
  std::optional<ssl::context> tls;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> retry;  // the acceptor's pause
  std::size_t next = 0;
  // Log lines of the acceptor (its thread only).
  Throttled atCap{std::chrono::seconds(10)}, outOfFiles{std::chrono::seconds(10)}, perClient{std::chrono::seconds(10)};
  // Refused PROXY headers, from any thread.
  std::mutex proxyLogMutex;
  Throttled proxyRefusals{std::chrono::seconds(10)};
};

ServerOptions optionsFor(const config::Settings& s, std::string host, unsigned short port) {
  ServerOptions o;
  o.host = std::move(host);
  o.port = port;
  o.threads = s.threads;
  o.storeThreads = s.storeThreads;
  o.storeQueue = s.storeQueue;
  o.passwordThreads = config::passwordThreads(s);
  o.certificateFile = s.tlsCertificate;
  o.privateKeyFile = s.tlsPrivateKey;
  o.corsOrigins = s.corsOrigins;
  o.webRoot = s.webRoot;
  o.maxConnections = s.maxConnections;
  o.maxConnectionsPerClient = s.maxConnectionsPerClient;
  o.trustedProxies = s.trustedProxies;
  o.proxyProtocol = s.proxyProtocol;
  o.idleTimeoutSeconds = s.idleTimeoutSeconds;
  o.headerTimeoutSeconds = s.headerTimeoutSeconds;
  o.bodyTimeoutSeconds = s.bodyTimeoutSeconds;
  return o;
}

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
  for (auto& worker : impl_->workers) worker->sweep();
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < impl_->workers.size(); ++i) {
    threads.emplace_back([w = impl_->workers[i].get()] { w->io.run(); });
  }
  impl_->workers[0]->io.run();
  for (auto& thread : threads) thread.join();
  impl_->store.join();
  impl_->slow.join();
  log::write(log::Level::info, "server_stopped", {});
}

void HttpServer::stop() { impl_->stop(); }

}  // namespace ornaly::http
