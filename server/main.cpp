// ornaly-server: the game server's command line.
//
//   ornaly-server [--config FILE] [--listen HOST:PORT] [--data DIR]
//   ornaly-server keygen
//   ornaly-server --version
//   ornaly-server reset-password TOKEN NEWPASS [--config FILE] [--data DIR]
//   ornaly-server audit [--days N] [--config FILE] [--data DIR]
#include "server/app/ServerApp.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("ornaly-server %s\n", ORNALY_VERSION);
    return 0;
  }
  return ornaly::app::runCommandLine(args);
}
