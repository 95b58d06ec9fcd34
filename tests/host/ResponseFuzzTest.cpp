// A short run of the response-path fuzz driver on every test run; the long run
// (a million inputs, meant for the sanitizer build) is host_response_fuzz.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/online/BackupText.h"
#include "tests/host/ResponseFuzz.h"

namespace {

TEST(ResponseFuzz, PropertiesHoldOnTwentyThousandInputs) {
  // On the game thread's stack, as the answers arrive in the game.
  onGameThreadStack([] {
    ResponseInputs inputs(20261222);
    for (int i = 0; i < 20000; ++i) {
      std::string input = inputs.next();
      std::string broken = checkResponseInput(input);
      ASSERT_EQ(broken, "") << "input #" << i << " (" << input.size() << " bytes)";
    }
  });
}

TEST(ResponseFuzz, DeepNestingIsReadWithoutExhaustingTheGameThreadsStack) {
  struct Case {
    const char* what;
    std::string input;
  };
  const std::vector<Case> cases = {
      {"6 KB of [", std::string(6 * 1024, '[')},
      {"arrays closed, 200000 deep", nestedText("[", "]", 200000)},
      {"objects, 100000 deep", nestedText("{\"a\":", "}", 100000)},
      {"inside a list", "{\"status\":\"success\",\"list\":[" + nestedText("[", "]", 100000) + "]}"},
  };
  for (const Case& c : cases) {
    std::string broken = "not run";
    onGameThreadStack([&] { broken = checkResponseInput(c.input); });
    EXPECT_EQ(broken, "") << c.what;
    // A restored backup decodes to text read the same way.
    bool read = true;
    onGameThreadStack([&] { read = BackupText::read(c.input).has_value(); });
    EXPECT_FALSE(read) << c.what << ": not a backup";
  }
}

}  // namespace
