#pragma once
// Start-up of the server process: settings, data folder, store, ranks, the
// cipher key, then the HTTP server until SIGTERM/SIGINT; and the operator's
// commands. Lives in the library so tests can run the same code in-process.
#include <string>
#include <vector>

namespace ornaly::app {

// Runs the command line (arguments without the program name); the process's
// exit code.
int runCommandLine(const std::vector<std::string>& args);

}  // namespace ornaly::app
