#pragma once
// Shared by the host tests: a log capture, a private data folder, and the one
// VM a process may create, started with the host jar a test needs. ctest runs
// every case in its own process; a case that needs a VM on other terms than the
// one this process already has is skipped (run it alone).
#include <gtest/gtest.h>

#include <jni.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  bool contains(std::string_view text) const;
  size_t count(std::string_view text) const;
  std::vector<std::string> lines() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  engine::LogSink previous_;
};

std::string readFile(const std::string& path);

// A fresh folder under the system temp folder, removed at process exit.
std::string privateFolder();

// Starts the process's VM with this class path and host --server (true), or
// tells whether the running one has the same.
bool useVm(const std::string& classPath, const std::string& server = {},
           const std::vector<std::string>& extraOptions = {});

// The data folder handed to the VM's host.
const std::string& vmDataFolder();

#define REQUIRE_VM(...)                                                       \
  do {                                                                        \
    if (!useVm(__VA_ARGS__)) GTEST_SKIP() << "needs a VM of its own process"; \
  } while (0)

JNIEnv* testEnv();
// Calls a static method of com/kv/oy/FSAds directly (test controls of the
// recording host); fails the test if it cannot.
void callHostStatic(const char* name, const char* signature, ...);
// The same for a static void method of any class on the class path.
void callClassStatic(const char* className, const char* name, const char* signature, ...);
std::string callClassString(const char* className, const char* name, const char* signature);
std::string callHostString(const char* name, const char* signature);
bool callHostBool(const char* name, const char* signature);
