/*
 * Runs a program through fork and execv and keeps its process id until the exit status is
 * collected. A positive pid_ means a child not yet reaped; running() and wait() both reap it,
 * store status_ and reset pid_ to -1, so no later signal goes to a reused id. stop() builds on
 * both, and the destructor calls it. Setup failures in the child show up as exit status 125, 126
 * or 127.
 */
#include "tests/server/support/ChildProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <thread>

namespace ornaly::testing {

bool lookUpUser(const std::string& user, uid_t& uid, gid_t& gid) {
  const passwd* entry = getpwnam(user.c_str());
  if (!entry) return false;
  uid = entry->pw_uid;
  gid = entry->pw_gid;
  return true;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& logFile, const std::string& runAs) {
  uid_t uid = 0;
  gid_t gid = 0;
  const bool switchUser = geteuid() == 0 && !runAs.empty();
  // Returning here leaves pid_ at -1, so started() is false.
  if (switchUser && !lookUpUser(runAs, uid, gid)) return;
  // Built before the fork because allocating memory is not async-signal-safe. The pointers borrow
  // from argv, which outlives the call.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ != 0) return;
  // Child: only async-signal-safe calls until exec.
  const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (out >= 0) {
    if (switchUser && fchown(out, uid, gid) != 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    close(out);
  }
  const int devNull = open("/dev/null", O_RDONLY);
  if (devNull >= 0) dup2(devNull, STDIN_FILENO);
  setpgid(0, 0);  // a terminal's ^C goes to the test, which then stops the child
  // Groups go first: after setuid gives up root, the process could no longer change them.
  if (switchUser && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
  // Set after the user switch, which would clear it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl took effect, no death signal would come; a changed parent id
  // reveals that.
  if (getppid() != parent) _exit(125);
  execv(args[0], args.data());
  _exit(127);
}

ChildProcess::~ChildProcess() { stop(SIGTERM); }

bool ChildProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  // Zero means the child exists and has not exited.
  if (done == 0) return true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid_ = -1;
  return false;
}

int ChildProcess::wait() {
  if (pid_ > 0) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
  }
  return status_;
}

void ChildProcess::stop(int signal, int graceMs) {
  if (!running()) return;
  kill(pid_, signal);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (running()) {
    // SIGKILL cannot be caught, so the wait that follows ends.
    kill(pid_, SIGKILL);
    wait();
  }
}

int runToCompletion(const std::vector<std::string>& argv, const std::string& logFile, const std::string& runAs) {
  ChildProcess child(argv, logFile, runAs);
  return child.started() ? child.wait() : -1;
}

int freeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  // The port is still 0 here, which asks the kernel to pick a free one; getsockname reads it back.
  // Any failure returns 0.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

}  // namespace ornaly::testing
