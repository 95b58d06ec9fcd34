// The response-path fuzz driver's long run: host_response_fuzz [INPUTS [SEED]]
// (default a million inputs), printing inputs per second; exit status 1 with
// the input's bytes in hex when a property breaks.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"
#include "tests/host/ResponseFuzz.h"

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
  const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  engine::setLogLevel(engine::LogLevel::Error);
  ResponseInputs inputs(seed);
  auto start = std::chrono::steady_clock::now();
  int status = 0;
  // On the game thread's stack, as the answers arrive in the game.
  onGameThreadStack([&] {
    for (long i = 0; i < count; ++i) {
      std::string input = inputs.next();
      std::string broken = checkResponseInput(input);
      if (!broken.empty()) {
        std::printf("input #%ld breaks: %s\n", i, broken.c_str());
        for (unsigned char c : input) std::printf("%02x", c);
        std::printf("\n");
        status = 1;
        return;
      }
    }
  });
  if (status != 0) return status;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("response path: %ld inputs, no property broken, %.0f inputs/s\n", count, count / seconds);
  return 0;
}
