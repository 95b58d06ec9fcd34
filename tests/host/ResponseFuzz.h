#pragma once
// The response path under arbitrary input: raw response framing, base64, the
// text conversions of the bridge and the callback that wraps a body into the
// "httpresponse" envelope, and the online screens' dispatchers reading that
// envelope under each of their command words. checkResponseInput runs one input through all of
// them and returns the first broken property ("" when all hold); crashes and
// sanitizer reports are the other failures. The generator mixes random bytes
// with mutations of well-formed responses.
#include <cstdint>
#include <functional>
#include <random>
#include <string>

std::string checkResponseInput(const std::string& input);

// The stack the JVM gives the game thread (512 KB): a parse that recurses
// over deep nesting overflows it where a test thread's 8 MB would not.
inline constexpr size_t kGameThreadStack = 512 * 1024;
// Runs body to its end on a thread with that stack.
void onGameThreadStack(const std::function<void()>& body);

// Text nested `depth` levels deep: `open` repeated, then a value and the
// matching closes (without closes when `closed` is false).
std::string nestedText(const std::string& open, const std::string& close, size_t depth, bool closed = true);

class ResponseInputs {
 public:
  explicit ResponseInputs(uint64_t seed) : random_(seed) {}
  std::string next();

 private:
  std::mt19937_64 random_;
};
