/*
 * Judges from the bytes received so far whether a connection starts with a PROXY header, and if so
 * how long it is and which client it names. parseProxyHeader picks the text or the binary parser
 * by the first byte. Neither parser keeps state, so after an incomplete answer the caller passes
 * the whole start of the stream again with more bytes added. In both forms the source address is
 * written by inet_ntop, so one address has one spelling.
 */
#include "server/http/ProxyHeader.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <vector>

namespace ornaly::http {
namespace {

using State = ProxyHeader::State;

constexpr std::string_view kTextStart = "PROXY ";
constexpr std::size_t kTextLimit = 107;  // the longest version 1 line, "\r\n" included
// The length is given because the signature holds a NUL byte, where a view made from the literal
// alone would end.
constexpr std::string_view kBinarySignature{"\r\n\r\n\0\r\nQUIT\n", 12};
constexpr std::size_t kBinaryPrefix = 16;

ProxyHeader invalid(std::string error) { return {State::invalid, 0, "", std::move(error)}; }
ProxyHeader incomplete() { return {}; }
ProxyHeader complete(std::size_t length, std::string client) {
  return {State::complete, length, std::move(client), ""};
}

// An address of FAMILY as text in its usual form; empty when RAW is not one.
std::string addressText(int family, const void* raw) {
  char text[INET6_ADDRSTRLEN] = {};
  if (!inet_ntop(family, raw, text, sizeof text)) return "";
  return text;
}

// A textual address of FAMILY, rewritten in its usual form; empty when it is
// not one.
std::string parsedAddress(int family, std::string_view text) {
  // inet_pton needs a terminated string and a view has none; refusing texts that would fill the
  // buffer leaves room for the zero byte.
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return "";
  char zeroTerminated[INET6_ADDRSTRLEN] = {};
  std::copy(text.begin(), text.end(), zeroTerminated);
  std::array<unsigned char, 16> raw{};
  if (inet_pton(family, zeroTerminated, raw.data()) != 1) return "";
  return addressText(family, raw.data());
}

bool validPort(std::string_view text) {
  // Five digits at most keep value below 100000, so it cannot overflow; "65536" passes the loop
  // and fails the last test.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

// Adjacent spaces yield an empty word, so a doubled space changes the count textHeader checks.
// Even an empty line yields one word, which makes parts[0] valid there.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  while (true) {
    auto space = line.find(' ');
    out.push_back(line.substr(0, space));
    if (space == std::string_view::npos) return out;
    line.remove_prefix(space + 1);
  }
}

// "PROXY TCP4|TCP6 <src> <dst> <srcport> <dstport>\r\n" or "PROXY UNKNOWN…\r\n".
ProxyHeader textHeader(std::string_view bytes) {
  // Compares just what has arrived: "PRO" may still become a header, "PRX" is refused at once.
  std::size_t start = std::min(bytes.size(), kTextStart.size());
  if (bytes.substr(0, start) != kTextStart.substr(0, start)) return invalid("not a PROXY header");
  std::size_t end = std::string_view::npos;
  for (std::size_t i = 0; i < std::min(bytes.size(), kTextLimit); ++i) {
    char c = bytes[i];
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      end = i;
      break;
    }
    if (c == '\r' && i + 1 == bytes.size()) break;  // its "\n" may be next
    if (c < 0x20 || c > 0x7e) return invalid("a control character in the PROXY line");
  }
  if (end == std::string_view::npos) {
    return bytes.size() >= kTextLimit ? invalid("over-long PROXY line") : incomplete();
  }
  std::size_t length = end + 2;
  if (end < kTextStart.size()) return invalid("not a PROXY header");
  auto parts = words(bytes.substr(kTextStart.size(), end - kTextStart.size()));
  if (parts[0] == "UNKNOWN") return complete(length, "");
  int family = parts[0] == "TCP4" ? AF_INET : parts[0] == "TCP6" ? AF_INET6 : 0;
  if (family == 0) return invalid("unknown protocol in the PROXY line");
  if (parts.size() != 5) return invalid("malformed PROXY line");
  std::string source = parsedAddress(family, parts[1]);
  if (source.empty() || parsedAddress(family, parts[2]).empty()) return invalid("bad address in the PROXY line");
  if (!validPort(parts[3]) || !validPort(parts[4])) return invalid("bad port in the PROXY line");
  return complete(length, std::move(source));
}

// The 12-byte signature, a version/command byte, a family/protocol byte, the
// big-endian length of what follows, then the addresses (source first).
ProxyHeader binaryHeader(std::string_view bytes) {
  std::size_t start = std::min(bytes.size(), kBinarySignature.size());
  if (bytes.substr(0, start) != kBinarySignature.substr(0, start)) return invalid("not a PROXY header");
  if (bytes.size() <= kBinarySignature.size()) return incomplete();
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // 0x21 splits into version 2 and command 1. Both are checked before the full prefix is in, so a
  // wrong version is refused at 13 bytes.
  unsigned version = byte(12) >> 4, command = byte(12) & 0x0f;
  if (version != 2) return invalid("unknown PROXY header version");
  if (command > 1) return invalid("unknown PROXY command");
  if (bytes.size() < kBinaryPrefix) return incomplete();
  unsigned family = byte(13) >> 4, protocol = byte(13) & 0x0f;
  if (family > 3 || protocol > 2) return invalid("unknown PROXY address family");
  // Length bytes 0x00 0x0c give 16 + 12 = 28. The limit is tested before waiting for the rest, so
  // a huge declared length does not keep the caller reading.
  std::size_t length = kBinaryPrefix + ((std::size_t{byte(14)} << 8) | byte(15));
  if (length > kProxyHeaderLimit) return invalid("over-long PROXY header");
  if (bytes.size() < length) return incomplete();
  bool local = command == 0;
  if (local || family == 0 || family == 3) return complete(length, "");  // no IP address to take
  bool v4 = family == 1;
  // IPv4 takes 4 + 4 + 2 + 2 bytes, IPv6 16 + 16 + 2 + 2. A longer block is accepted, as extension
  // fields may follow; in a shorter one the source could reach past the header.
  std::size_t addresses = v4 ? 12 : 36;  // source, destination, both ports
  if (length - kBinaryPrefix < addresses) return invalid("short PROXY addresses");
  std::string source = addressText(v4 ? AF_INET : AF_INET6, bytes.data() + kBinaryPrefix);
  if (source.empty()) return invalid("bad address in the PROXY header");
  return complete(length, std::move(source));
}

}  // namespace

ProxyHeader parseProxyHeader(std::string_view bytes) {
  if (bytes.empty()) return incomplete();
  if (bytes.front() == 'P') return textHeader(bytes);
  if (bytes.front() == '\r') return binaryHeader(bytes);
  return invalid("not a PROXY header");
}

}  // namespace ornaly::http
