#pragma once
// The PROXY protocol header a load balancer in TCP mode sends at the start of
// a connection to name the client it accepted the connection from: version 1
// (one text line, "PROXY TCP4 <src> <dst> <srcport> <dstport>\r\n") or
// version 2 (a 16-byte binary prefix, then the addresses and optional
// type-length-value fields). Only the source address is used.
#include <cstddef>
#include <string>
#include <string_view>

namespace ornaly::http {

// The longest header accepted: a version 2 header with room for the
// addresses of any family and a few extension fields (a version 1 line is at
// most 107 bytes). A longer one is refused rather than read on.
inline constexpr std::size_t kProxyHeaderLimit = 16 + 512;

struct ProxyHeader {
  enum class State {
    incomplete,  // every byte so far may start a valid header: read more
    complete,    // a valid header of `length` bytes
    invalid,     // not a header, malformed or over-long: `error` says which
  };
  State state = State::incomplete;
  std::size_t length = 0;
  // The client's address as text ("203.0.113.5", "2001:db8::1"); empty when
  // the header names none (a LOCAL or UNKNOWN header, a non-IP family: the
  // proxy's own connection, such as its health check).
  std::string client;
  std::string error;
};

// Reads the header at the start of BYTES (what has arrived so far; bytes
// after a complete header are not looked at).
ProxyHeader parseProxyHeader(std::string_view bytes);

}  // namespace ornaly::http
