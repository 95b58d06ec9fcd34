// The game's own framing of the request wire form, for a host that exchanges
// raw text with the server.
#include <charconv>
#include <cstdio>
#include <string_view>

#include "game/host/HostSettings.h"
#include "game/host/JavaInvoke.h"

namespace {

constexpr std::string_view kLengthHeader = "Content-Length:";
// The value starts after the header name and exactly one space.
constexpr size_t kValueOffset = kLengthHeader.size() + 1;

// Reads a decimal length the way the framing expects (leading white space and
// a sign accepted, stopping at the first non-digit). A field without digits, a
// negative value or one that does not fit gives -1.
long long readLength(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  long long value = 0;
  auto [end, error] = std::from_chars(field.data() + i, field.data() + field.size(), value);
  if (error != std::errc() || end == field.data() + i || negative) return -1;
  return value;
}

}  // namespace

void javaInvoke::replaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string javaInvoke::getHTTPRequestData(const std::string& path, const std::string& body) {
  std::string cleaned = body;
  replaceAll(cleaned, "\n", "");
  replaceAll(cleaned, " ", "");
  const HostSettings& settings = hostSettings();
  std::string host = settings.serverHostName();
  static constexpr const char* kFormat =
      "POST %s HTTP/1.1\r\nKelvoraAuth: Basic %s\r\nContent-Type: application/json\r\nHost: %s\r\n"
      "Content-Length: %d\r\n\r\n%s";
  int length = static_cast<int>(cleaned.size());
  int needed = std::snprintf(nullptr, 0, kFormat, path.c_str(), settings.credential.c_str(), host.c_str(), length,
                             cleaned.c_str());
  if (needed < 0) return {};
  std::string out(static_cast<size_t>(needed) + 1, '\0');
  std::snprintf(out.data(), out.size(), kFormat, path.c_str(), settings.credential.c_str(), host.c_str(), length,
                cleaned.c_str());
  out.pop_back();
  return out;
}

std::string javaInvoke::parseHTTPData(const std::string& response) {
  size_t header = response.find(kLengthHeader);
  if (header == std::string::npos || header == 0) return {};
  if (response.size() - header < kValueOffset) return {};
  std::string_view rest = std::string_view(response).substr(header + kValueOffset);
  size_t lineEnd = rest.find("\r\n");
  if (lineEnd == std::string_view::npos || lineEnd == 0) return std::string(rest);
  long long length = readLength(rest.substr(0, lineEnd));
  if (length < 0 || static_cast<unsigned long long>(length) > response.size()) return {};
  return response.substr(response.size() - static_cast<size_t>(length));
}
