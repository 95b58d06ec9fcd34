// A short run of the response-path fuzz driver on every test run; the long run
// (a million inputs, meant for the sanitizer build) is host_response_fuzz.
#include <gtest/gtest.h>

#include "tests/host/ResponseFuzz.h"

namespace {

TEST(ResponseFuzz, PropertiesHoldOnTwentyThousandInputs) {
  ResponseInputs inputs(20261222);
  for (int i = 0; i < 20000; ++i) {
    std::string input = inputs.next();
    std::string broken = checkResponseInput(input);
    ASSERT_EQ(broken, "") << "input #" << i << " (" << input.size() << " bytes)";
  }
}

}  // namespace
