#pragma once
// The response path under arbitrary input: raw response framing, base64, the
// text conversions of the bridge and the callback that wraps a body into the
// "httpresponse" envelope, and the online screens' dispatchers reading that
// envelope under each of their command words. checkResponseInput runs one input through all of
// them and returns the first broken property ("" when all hold); crashes and
// sanitizer reports are the other failures. The generator mixes random bytes
// with mutations of well-formed responses.
#include <cstdint>
#include <random>
#include <string>

std::string checkResponseInput(const std::string& input);

class ResponseInputs {
 public:
  explicit ResponseInputs(uint64_t seed) : random_(seed) {}
  std::string next();

 private:
  std::mt19937_64 random_;
};
