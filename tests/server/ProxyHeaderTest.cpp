// The PROXY protocol header a balancer in TCP mode sends first: the parser on
// good, cut-short, malformed and random bytes, then the server reading it
// only from its trusted proxies and taking the client's address from it.
#include "TestServer.h"
#include "server/http/ProxyHeader.h"
#include "server/log/ServerLog.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace ornaly::testing {
namespace {

using http::parseProxyHeader;
using State = http::ProxyHeader::State;

// The length has to be given: the fifth byte is a zero, and without the 12 the string would stop
// after the first four.
const std::string kSignature{"\r\n\r\n\0\r\nQUIT\n", 12};

// A version 2 header: command byte, family byte, then BODY (addresses and
// extension fields) with its length.
std::string binary(unsigned char command, unsigned char family, const std::string& body) {
  // The two length bytes go high byte first and count only the body. The fixed part is 16 bytes:
  // twelve of signature, command, family and two of length. A 216-byte body is therefore announced
  // as 0x00 0xd8 and makes a header of 232 bytes.
  std::string out = kSignature;
  out += static_cast<char>(command);
  out += static_cast<char>(family);
  out += static_cast<char>((body.size() >> 8) & 0xff);
  out += static_cast<char>(body.size() & 0xff);
  return out + body;
}

// Taking ints lets a test write values above 127, such as 203 or 0xc7, in a braced list; as char
// elements they could be refused as narrowing.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Source 203.0.113.5:51000, destination 10.0.0.1:8080.
const std::string kV4Addresses = bytes({203, 0, 113, 5, 10, 0, 0, 1, 0xc7, 0x38, 0x1f, 0x90});
// Source 2001:db8::1, destination ::1, ports 1 and 2.
const std::string kV6Addresses = bytes({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                                        0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 2});

// An empty `client` is an expected result too: the header is complete but names no client, as with
// UNKNOWN, LOCAL, a UNIX socket or an unspecified family.
struct Good {
  const char* name;
  std::string header;
  std::string client;
};

// Serves both the exact checks and, as raw material for changed bytes, the random test. The
// expected client is the normalised address: 2001:db8:0:0:0::1 in a text header must come back as
// 2001:db8::1.
const std::vector<Good>& goodHeaders() {
  static const std::vector<Good> headers = {
      {"text TCP4", "PROXY TCP4 203.0.113.5 10.0.0.1 51000 8080\r\n", "203.0.113.5"},
      {"text TCP6, written long", "PROXY TCP6 2001:db8:0:0:0::1 ::1 1 2\r\n", "2001:db8::1"},
      {"text UNKNOWN", "PROXY UNKNOWN\r\n", ""},
      {"text UNKNOWN with addresses", "PROXY UNKNOWN ffff::1 ::1 1 2\r\n", ""},
      {"text at its longest",
       "PROXY TCP6 ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff 65535 65535\r\n",
       "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
      {"binary TCP4", binary(0x21, 0x11, kV4Addresses), "203.0.113.5"},
      {"binary TCP6", binary(0x21, 0x21, kV6Addresses), "2001:db8::1"},
      {"binary TCP4 with extension fields", binary(0x21, 0x11, kV4Addresses + bytes({0x04, 0, 3, 0, 0, 0})),
       "203.0.113.5"},
      {"binary LOCAL (a health check)", binary(0x20, 0x00, ""), ""},
      {"binary LOCAL with addresses", binary(0x20, 0x11, kV4Addresses), ""},
      {"binary UNIX socket", binary(0x21, 0x31, std::string(216, 'x')), ""},
      {"binary unspecified family", binary(0x21, 0x00, ""), ""},
  };
  return headers;
}

TEST(ProxyHeader, GoodHeadersNameTheClientAndEndWhereTheyEnd) {
  // A request follows each header directly, so `length` must stop exactly between them: 15 for
  // "PROXY UNKNOWN" with its line end. A parser that counted the whole input would fail here.
  const std::string request = "GET /health HTTP/1.1\r\n\r\n";
  for (const auto& good : goodHeaders()) {
    auto parsed = parseProxyHeader(good.header + request);
    EXPECT_EQ(parsed.state, State::complete) << good.name << ": " << parsed.error;
    EXPECT_EQ(parsed.length, good.header.size()) << good.name;
    EXPECT_EQ(parsed.client, good.client) << good.name;
    // Cut anywhere short of its end, a good header asks for more.
    for (std::size_t cut = 0; cut < good.header.size(); ++cut) {
      auto part = parseProxyHeader(good.header.substr(0, cut));
      EXPECT_EQ(part.state, State::incomplete) << good.name << " cut at " << cut << ": " << part.error;
    }
  }
}

TEST(ProxyHeader, BadHeadersAreRefusedAsSoonAsTheyShow) {
  // Explicit lengths keep embedded zero bytes in the strings: 33 for the text line and 16 for the
  // misspelt binary header. The line with no end has 134 characters, so it must be refused for its
  // size; asking for more would let a peer go on for ever.
  const struct {
    const char* name;
    std::string header;
  } bad[] = {
      {"a plain HTTP request", "GET /health HTTP/1.1\r\n\r\n"},
      {"lower case", "proxy TCP4 1.2.3.4 5.6.7.8 1 2\r\n"},
      {"no protocol", "PROXY\r\n"},
      {"unknown protocol", "PROXY TCP5 1.2.3.4 5.6.7.8 1 2\r\n"},
      {"a word missing", "PROXY TCP4 1.2.3.4 5.6.7.8 1\r\n"},
      {"a word too many", "PROXY TCP4 1.2.3.4 5.6.7.8 1 2 3\r\n"},
      {"two spaces", "PROXY TCP4  1.2.3.4 5.6.7.8 1 2\r\n"},
      {"a bad address", "PROXY TCP4 999.2.3.4 5.6.7.8 1 2\r\n"},
      {"a bad destination", "PROXY TCP4 1.2.3.4 5.6.7 1 2\r\n"},
      {"IPv6 as TCP4", "PROXY TCP4 ::1 ::1 1 2\r\n"},
      {"IPv4 as TCP6", "PROXY TCP6 1.2.3.4 5.6.7.8 1 2\r\n"},
      {"a port too large", "PROXY TCP4 1.2.3.4 5.6.7.8 65536 2\r\n"},
      {"a negative port", "PROXY TCP4 1.2.3.4 5.6.7.8 -1 2\r\n"},
      {"a six-digit port", "PROXY TCP4 1.2.3.4 5.6.7.8 000001 2\r\n"},
      {"a bare line feed", "PROXY TCP4 1.2.3.4 5.6.7.8 1 2\n"},
      {"a carriage return inside", "PROXY TCP4 1.2.3.4\r5.6.7.8 1 2\r\n"},
      {"a zero byte inside", std::string("PROXY TCP4 1.2.3.4\0 5.6.7.8 1 2\r\n", 33)},
      {"a line with no end", "PROXY UNKNOWN " + std::string(120, 'a')},
      {"a binary signature misspelt", std::string("\r\n\r\n\0\r\nQUIX\n\x21\x11\x00\x0c", 16) + kV4Addresses},
      {"binary version 1", binary(0x11, 0x11, kV4Addresses)},
      {"binary command 2", binary(0x22, 0x11, kV4Addresses)},
      {"binary family 4", binary(0x21, 0x41, kV4Addresses)},
      {"binary protocol 3", binary(0x21, 0x13, kV4Addresses)},
      {"binary TCP4 addresses cut short", binary(0x21, 0x11, kV4Addresses.substr(0, 8))},
      {"binary TCP6 with TCP4 addresses", binary(0x21, 0x21, kV4Addresses)},
      // Refused from its length alone, before the rest arrives.
      {"binary over-long", binary(0x21, 0x11, kV4Addresses + std::string(600, '\0')).substr(0, 16)},
      {"binary at the longest length field", kSignature + bytes({0x21, 0x11, 0xff, 0xff})},
  };
  // A refusal always carries a reason, which is what a log line can show, and never a client
  // address, even when the source address came before the bad part.
  for (const auto& c : bad) {
    auto parsed = parseProxyHeader(c.header);
    EXPECT_EQ(parsed.state, State::invalid) << c.name;
    EXPECT_FALSE(parsed.error.empty()) << c.name;
    EXPECT_TRUE(parsed.client.empty()) << c.name;
  }
}

// Random bytes, and good headers with bytes changed, cut or added: whatever
// comes back is one of the three answers and a complete header never claims
// more bytes than were given or than the limit.
TEST(ProxyHeader, AnyBytesGetAnAnswerAndNeverAnOverrun) {
  // The seed is fixed, so the generator gives the same sequence in every run and a failing input
  // can be met again.
  std::mt19937 random(20261224);
  // A failed ASSERT leaves only this lambda, not the test, so the loops ask HasFatalFailure()
  // after each call and stop there.
  auto check = [](const std::string& input) {
    auto parsed = parseProxyHeader(input);
    if (parsed.state == State::complete) {
      ASSERT_GT(parsed.length, 0u);
      ASSERT_LE(parsed.length, input.size());
      ASSERT_LE(parsed.length, http::kProxyHeaderLimit);
    } else {
      ASSERT_EQ(parsed.length, 0u);
    }
    // Holds in both directions: an invalid result has an error text, and a complete or incomplete
    // one has none.
    ASSERT_EQ(parsed.state == State::invalid, !parsed.error.empty());
  };
  // Purely random bytes would nearly always fail at the first character. These starts carry the
  // input past the prefix or signature, so the later steps of the parser are reached as well.
  const std::string starts[] = {"", "PROXY ", "PROXY TCP4 ", "PROXY TCP6 ", kSignature, kSignature + "\x21\x11"};
  for (int i = 0; i < 20000; ++i) {
    std::string input = starts[random() % std::size(starts)];
    std::size_t extra = random() % 700;
    // About one byte in four is a space, because the text form is split at spaces; that gives
    // lines with several words.
    for (std::size_t j = 0; j < extra; ++j) input += static_cast<char>(random() % 4 == 0 ? ' ' : random() & 0xff);
    check(input);
    if (HasFatalFailure()) return;
  }
  for (const auto& good : goodHeaders()) {
    for (int i = 0; i < 2000; ++i) {
      // Each round starts from a fresh copy, so the size used as divisor is never zero. One byte
      // is overwritten; then, each with an even chance, the input is cut to any length from empty
      // to whole, and up to 63 copies of one byte are added.
      std::string input = good.header;
      input[random() % input.size()] = static_cast<char>(random() & 0xff);
      if (random() % 2) input.resize(random() % (input.size() + 1));
      if (random() % 2) input += std::string(random() % 64, static_cast<char>(random() & 0xff));
      check(input);
      if (HasFatalFailure()) return;
    }
  }
}

// A connection to the test server that sends each piece in turn, a moment
// apart, and then reads until the server closes (or 10 s pass): what came
// back, or "(closed)" when nothing did.
std::string exchangeInPieces(int port, const std::vector<std::string>& pieces,
                             std::chrono::milliseconds gap = std::chrono::milliseconds(20)) {
  // The pause after each send makes it likely that the server reads the pieces separately. The
  // sending side is then shut down, so a server waiting for the rest of a header sees the end of
  // input at once rather than its time limit.
  const int fd = connectLoopback(port);
  if (fd < 0) return "(no connection)";
  for (const auto& piece : pieces) {
    ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(gap);
  }
  ::shutdown(fd, SHUT_WR);
  std::string received;
  char chunk[4096];
  ssize_t n = 0;
  while ((n = ::recv(fd, chunk, sizeof chunk, 0)) > 0) received.append(chunk, static_cast<std::size_t>(n));
  // Closing a socket that still holds unread bytes makes TCP send a reset, so a server that
  // refuses early shows up as ECONNRESET. That counts as closed and must not be mistaken for a
  // time-out.
  bool reset = n < 0 && errno == ECONNRESET;  // closed with bytes unread
  ::close(fd);
  if (n < 0 && !reset) return "(timed out)";
  return received.empty() ? "(closed)" : received;
}

// Content-Length is taken from the body itself, as the server needs it to find the request's end.
// This request is the one that devkeyLimit counts in the rate-limit test.
std::string devkeyRequest() {
  const std::string body = R"({"game":"orvane"})";
  return "POST /Score.svc/Rest/devid HTTP/1.1\r\nKelvoraAuth: Basic " + std::string(kCredential) +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string textHeaderFrom(const std::string& client) { return "PROXY TCP4 " + client + " 127.0.0.1 40000 80\r\n"; }

std::string binaryHeaderFrom(const std::string& client) {
  // inet_pton stores the address in network byte order, the order the header uses, so the four
  // bytes are copied unchanged. The port bytes 0x9c 0x40 are 40000 and 0, 80 is 80, the same
  // values as in the text header.
  in_addr raw{};
  inet_pton(AF_INET, client.c_str(), &raw);
  std::string addresses(reinterpret_cast<const char*>(&raw), 4);
  return binary(0x21, 0x11, addresses + bytes({127, 0, 0, 1, 0x9c, 0x40, 0, 80}));
}

TEST(ProxyProtocol, EachClientTheHeaderNamesHasItsOwnRateLimit) {
  // Each header form gets a server of its own, so the counts of the first round can't use up the
  // limit of the second.
  for (auto header : {&textHeaderFrom, &binaryHeaderFrom}) {
    TestServer server([](config::Settings& s) {
      s.devkeyLimit = {1, 2};
      s.trustedProxies = {"127.0.0.1"};
      s.proxyProtocol = true;
    });
    // Every connection really comes from 127.0.0.1. A limit kept by the peer's address would
    // refuse the fourth request as well, so its 200 shows that the address in the header is the
    // one counted.
    auto from = [&](const std::string& client) { return server.raw(header(client) + devkeyRequest()).http; };
    EXPECT_EQ(from("203.0.113.5"), 200);
    EXPECT_EQ(from("203.0.113.5"), 200);
    EXPECT_EQ(from("203.0.113.5"), 429) << "the burst of one client behind the balancer";
    EXPECT_EQ(from("198.51.100.7"), 200) << "another client has its own limit";
    // A LOCAL header (the balancer's own check) is the balancer itself.
    EXPECT_EQ(server.raw(binary(0x20, 0x00, "") + "GET /health HTTP/1.1\r\n\r\n").http, 200);
  }
}

TEST(ProxyProtocol, AHeaderArrivingInPiecesIsReadWholeAndTheRequestBehindItKept) {
  TestServer server([](config::Settings& s) {
    s.trustedProxies = {"127.0.0.1"};
    s.proxyProtocol = true;
  });
  const std::string request = "GET /health HTTP/1.1\r\nConnection: close\r\n\r\n";
  for (const std::string& header : {textHeaderFrom("203.0.113.5"), binaryHeaderFrom("203.0.113.5")}) {
    // Sixteen pieces in all. The fifteenth ends in the middle of the request line, after "GET
    // /healt", so bytes read along with the header must be handed on: a server that dropped them
    // would see a request starting with "h HTTP/1.1".
    std::vector<std::string> pieces;
    for (char c : header.substr(0, 14)) pieces.emplace_back(1, c);  // byte by byte through the fixed part
    pieces.push_back(header.substr(14) + request.substr(0, 10));    // the rest with the request's start
    pieces.push_back(request.substr(10));
    std::string answer = exchangeInPieces(server.port(), pieces);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  }
}

TEST(ProxyProtocol, ATrustedPeerWithoutAGoodHeaderIsClosedAndLogged) {
  // The sink may be called from the server's own threads while the test waits, so the lines are
  // collected under a lock.
  std::mutex mutex;
  std::vector<std::string> lines;
  // Only the refusal events are kept. The old sink is remembered and put back after the inner
  // block has destroyed the server, so nothing logs into these local variables once they are gone.
  // By then they can also be read without the lock.
  log::Sink previous = log::setSink([&](std::string_view line) {
    std::lock_guard lock(mutex);
    if (line.find("event=proxy_header_refused") != std::string_view::npos) lines.emplace_back(line);
  });
  {
    TestServer server([](config::Settings& s) {
      s.trustedProxies = {"127.0.0.1"};
      s.proxyProtocol = true;
      // One second, well below the ten seconds the test is ready to wait, so a close by the server
      // can be told from the test's own time-out.
      s.headerTimeoutSeconds = 1;
    });
    const std::string request = "GET /health HTTP/1.1\r\n\r\n";
    // The rows fail at different points: at the first bytes, at a port above 65535, at the length
    // of the line, at the length field 0x0400 (1024), and at the end of input before the header is
    // whole.
    const std::vector<std::string> bad[] = {
        {request},                                              // no header at all
        {"PROXY TCP4 1.2.3.4 5.6.7.8 99999 80\r\n" + request},  // malformed
        {"PROXY UNKNOWN " + std::string(200, 'a')},             // over-long line
        {kSignature + bytes({0x21, 0x11, 0x04, 0x00})},         // over-long length
        {"PROXY TCP4 1.2.3.4"},                                 // cut short, then closed
    };
    for (const auto& pieces : bad) EXPECT_EQ(exchangeInPieces(server.port(), pieces), "(closed)") << pieces[0];
    // A header that never ends is closed at the header time limit.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Without a receive limit a server that never closes would hang the test. With it, recv fails
    // after ten seconds with an error other than ECONNRESET, and the check below reports that.
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::send(fd, "PROXY TCP4 ", 11, MSG_NOSIGNAL);
    char byte = 0;
    ssize_t got = ::recv(fd, &byte, 1, 0);
    EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << "closed, not still waiting after 10 s";
    ::close(fd);
    // A good header is sent to the same server after all the refusals, so a connection slot or
    // thread lost to one of them could show here.
    EXPECT_EQ(server.raw(textHeaderFrom("203.0.113.5") + request).http, 200) << "the server goes on serving";
  }
  log::setSink(previous);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("peer=127.0.0.1"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("reason="), std::string::npos) << lines[0];
}

TEST(ProxyProtocol, NoHeaderIsReadFromOtherPeersOrWhenSwitchedOff) {
  const struct {
    const char* name;
    std::vector<std::string> proxies;
    bool on;
  } cases[] = {
      {"peer not a trusted proxy", {"127.0.0.2"}, true},
      {"switched off", {"127.0.0.1"}, false},
  };
  for (const auto& c : cases) {
    TestServer server([&](config::Settings& s) {
      s.trustedProxies = c.proxies;
      s.proxyProtocol = c.on;
    });
    const std::string request = "GET /health HTTP/1.1\r\n\r\n";
    EXPECT_EQ(server.raw(request).http, 200) << c.name << ": a plain request is served";
    // The PROXY line reaches the HTTP parser as if it were a request line. The expected result is
    // an HTTP answer of 400, unlike the silent close that a trusted peer gets for a bad header.
    EXPECT_EQ(server.raw(textHeaderFrom("203.0.113.5") + request).http, 400) << c.name << ": the header is no HTTP";
  }
}

}  // namespace
}  // namespace ornaly::testing
