#pragma once
// A helper program (redis-server, postgres, initdb) run by a test. The child
// dies with the test process even when the test crashes, so no server is ever
// left behind; as root it can run as another user (PostgreSQL refuses root).
#include <sys/types.h>
#include <string>
#include <vector>

namespace ornaly::testing {

class ChildProcess {
 public:
  // Starts argv[0] (a full path) with output appended to logFile; runAs names
  // a user to switch to when the test runs as root (ignored otherwise).
  ChildProcess(const std::vector<std::string>& argv, const std::string& logFile, const std::string& runAs = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // True while the child has not exited.
  bool running();
  // Waits for the child to exit by itself; its exit status (-1 if killed).
  int wait();
  // Sends `signal`, then SIGKILL if it is still there after the grace period.
  void stop(int signal, int graceMs = 5000);

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Runs a program to completion (as ChildProcess does); its exit status.
int runToCompletion(const std::vector<std::string>& argv, const std::string& logFile, const std::string& runAs = {});

// A loopback port that was free a moment ago (bound and released).
int freeLoopbackPort();

// The user id and group id of `user`, false if there is none.
bool lookUpUser(const std::string& user, uid_t& uid, gid_t& gid);

}  // namespace ornaly::testing
