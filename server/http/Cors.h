#pragma once
// Which browser pages may call the server from another origin. A page on an
// allowed origin gets Access-Control-Allow-Origin on every answer and its
// preflight answered for the headers the game sends; any other origin gets
// no CORS header at all, so the browser keeps its answers from the page.
// This only steers browsers: every rule that protects players (credential,
// tokens, rate limits) is checked on the server whatever the origin.
#include <string>
#include <string_view>
#include <vector>

namespace ornaly::http {

class CorsPolicy {
 public:
  // origins as browsers send them ("https://host:port"), checked by the settings.
  explicit CorsPolicy(std::vector<std::string> origins = {});

  bool enabled() const { return !origins_.empty(); }
  bool allows(std::string_view origin) const;

  // What a preflight is answered with for an allowed origin.
  static constexpr std::string_view kMethods = "POST, GET, HEAD";
  static constexpr std::string_view kHeaders = "KelvoraAuth, Content-Type";
  static constexpr std::string_view kMaxAgeSeconds = "600";

 private:
  std::vector<std::string> origins_;
};

}  // namespace ornaly::http
