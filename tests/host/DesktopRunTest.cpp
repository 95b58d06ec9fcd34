// The `ornaly` executable as a desktop player meets it: which log lines a run
// prints, --version, Space and Return pressing the screen's main action, and
// a stop signal ending a scripted run at once with the record saved.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "tests/host/HostTestSupport.h"

#ifdef ORNALY_EXECUTABLE
namespace {

// Returns what the command printed on stdout and stderr together. The exit code is dropped and a
// failed popen gives an empty text, so callers judge a run by its output or by the files it
// dumped.
std::string runToOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// The splash, the machine, one spin played to its end.
constexpr const char* kOneSpin = "wait 2\ntap 673 1110\nwait 4\nquit\n";

TEST(DesktopRun, PrintsDebugLinesOnlyWhenAskedFor) {
  // One way of starting the game, and whether debug lines and the host's info line are expected in
  // its output.
  struct Case {
    const char* name;
    const char* environment;
    const char* extra;
    bool debug;
    bool info;
  } cases[] = {
      {"default", "", "", false, true},
      {"--verbose", "", "--verbose", true, true},
      {"ORNALY_LOG=debug", "ORNALY_LOG=debug", "", true, true},
      {"ORNALY_LOG=warn", "ORNALY_LOG=warn", "", false, false},
  };
  for (const Case& c : cases) {
    const std::string folder = privateFolder();
    std::ofstream(folder + "/script.txt") << kOneSpin;
    // env -u first removes a level inherited from the shell running the tests, then applies the
    // case's own assignment. Without it the default case would depend on the developer's
    // environment.
    const std::string output = runToOutput(std::string("env -u ORNALY_LOG ") + c.environment +
                                           " " ORNALY_EXECUTABLE " --headless --data-dir " + folder + " --script " +
                                           folder + "/script.txt " + c.extra);
    // Compares found with expected, so a line that should be missing fails the case just as a
    // missing one does. At the warn level both searches must come up empty.
    EXPECT_EQ(output.find("D/") != std::string::npos, c.debug) << c.name << ":\n" << output;
    EXPECT_EQ(output.find("I/JvmLauncher: Java host started") != std::string::npos, c.info) << c.name << ":\n"
                                                                                            << output;
  }
}

TEST(DesktopRun, NamesAnUnknownLogLevel) {
  const std::string folder = privateFolder();
  std::ofstream(folder + "/script.txt") << "quit\n";
  const std::string output = runToOutput("ORNALY_LOG=chatty " ORNALY_EXECUTABLE " --headless --no-host --data-dir " +
                                         folder + " --script " + folder + "/script.txt");
  // An unknown level is reported as a warning and does not switch debug lines on.
  EXPECT_NE(output.find("W/engine: ORNALY_LOG=chatty is not a level"), std::string::npos) << output;
  EXPECT_EQ(output.find("D/"), std::string::npos) << output;
}

TEST(DesktopRun, PrintsItsVersionWithoutStarting) {
  const std::string folder = privateFolder();
  const std::string output = runToOutput(ORNALY_EXECUTABLE " --version --data-dir " + folder);
  // rfind with position 0 can match only at the very start, so nothing may be printed ahead of the
  // version.
  EXPECT_EQ(output.rfind("ornaly ", 0), 0u) << output;
  EXPECT_EQ(output.find("Java host"), std::string::npos) << output;
}

// The state object of a dump file.
std::string stateOf(const std::string& dumpFile) {
  const std::string dump = readFile(dumpFile);
  const size_t at = dump.find("\"state\":");
  // Cuts from "state" up to "nodes", so a match cannot come from the node list behind it. Without
  // a "state" key the whole dump is returned, which lets the failure message show what was
  // written. Without a "nodes" key the length becomes huge and substr runs to the end.
  return at == std::string::npos ? dump : dump.substr(at, dump.find("\"nodes\"") - at);
}

TEST(DesktopRun, SpaceAndReturnPressTheMainActionButNotWhileItIsDisabled) {
  const std::string folder = privateFolder();
  // Three dumps follow one machine: the first is taken 5 frames after Space, the second after both
  // keys were pressed again during the spin, and the third after a 4 second wait and another
  // Return. The expected game counts are 1, 1 and 2.
  std::ofstream(folder + "/script.txt") << "wait 2\nkey space\nframes 5\ndump " + folder +
                                               "/spinning.json\n"
                                               "key space\nkey return\nframes 1\ndump " +
                                               folder +
                                               "/again.json\n"
                                               "wait 4\nkey return\nframes 5\ndump " +
                                               folder + "/second.json\nquit\n";
  runToOutput(ORNALY_EXECUTABLE " --headless --data-dir " + folder + " --script " + folder + "/script.txt");
  const std::string spinning = stateOf(folder + "/spinning.json");
  // The key and the trailing comma pin the whole number: 11.0 or 1.05 would not match.
  EXPECT_NE(spinning.find("\"games\":1.0,"), std::string::npos) << spinning;
  EXPECT_NE(spinning.find("\"spinning\":true"), std::string::npos) << spinning;
  // Spin is disabled while the reels turn: the keys start no second spin.
  EXPECT_NE(stateOf(folder + "/again.json").find("\"games\":1.0,"), std::string::npos)
      << stateOf(folder + "/again.json");
  EXPECT_NE(stateOf(folder + "/second.json").find("\"games\":2.0,"), std::string::npos)
      << stateOf(folder + "/second.json");

  // Video poker: Space deals.
  std::ofstream(folder + "/poker.txt") << "wait 2\nkey space\nwait 2\ndump " + folder + "/dealt.json\nquit\n";
  runToOutput(ORNALY_EXECUTABLE " --headless --start videopoker --data-dir " + folder + " --script " + folder +
              "/poker.txt");
  const std::string dealt = stateOf(folder + "/dealt.json");
  EXPECT_NE(dealt.find("\"VideoPokerScene\""), std::string::npos) << dealt;
  const size_t cards = dealt.find("\"cards\":[");
  ASSERT_NE(cards, std::string::npos) << dealt;
  // Only the text up to the first closing bracket after "cards" is searched, so a null elsewhere
  // in the state does not count as an undealt card.
  const std::string hand = dealt.substr(cards, dealt.find(']', cards) - cards);
  EXPECT_EQ(hand.find("null"), std::string::npos) << "five cards face up: " << hand;
  EXPECT_NE(hand.find("\"suit\""), std::string::npos) << hand;
}

// One spin, then half a minute of real time; the signal comes once the spin
// is over (the dump is written) and must end the run at once, saved.
TEST(DesktopRun, StopsWithinAFrameOnSigtermOrCtrlCAndSaves) {
  for (int signal : {SIGTERM, SIGINT}) {
    const std::string folder = privateFolder();
    const std::string dump = folder + "/spun.json";
    // The 30 second sleep is far longer than the 2 seconds allowed below, so a run that only stops
    // when its script ends cannot pass.
    std::ofstream(folder + "/script.txt") << "wait 2\ntap 673 1110\nwait 4\ndump " + dump + "\nsleep 30\n";
    // Fork and exec, not popen, make the child's process id that of the game itself. A shell in
    // between could take the signal and report its own status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string script = folder + "/script.txt";
      // The child leaves through _exit because a plain exit would run the inherited exit handlers,
      // and the one from privateFolder would delete the folders the parent still uses. Codes 126
      // and 127 differ from the expected 128 + signal, so a failed start cannot look like a clean
      // stop.
      if (!freopen("/dev/null", "w", stderr)) _exit(126);
      execl(ORNALY_EXECUTABLE, "ornaly", "--headless", "--data-dir", folder.c_str(), "--script", script.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto started = std::chrono::steady_clock::now();
    // Polls every 20 ms for the dump that marks the end of the spin. After 20 seconds it goes on
    // anyway, so a stuck game is still signalled and collected, and the checks below report it.
    while (access(dump.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The file exists from the moment it is opened, so this pause gives the game time to finish
    // writing it and reach the sleep command.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto sent = std::chrono::steady_clock::now();
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_LT(seconds, 2.0) << "signal " << signal;
    // A process ended by the signal's default action has no exit code. A normal exit shows that
    // the game caught the signal and shut down by itself.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal << " killed it instead of stopping it";
    // SIGINT is 2 and SIGTERM is 15 on Linux, so the codes are 130 and 143.
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    // Confirms that the spin was counted before the stop, otherwise the check of the next run
    // would say nothing about saving.
    ASSERT_NE(readFile(dump).find("\"games\":1.0,"), std::string::npos) << readFile(dump).substr(0, 300);

    // The next run's machine has the spin: the record was saved on the way
    // out (a single spin is not saved by the machine itself).
    const std::string after = folder + "/after.json";
    // The second script makes no spin, so a count of 1 in its dump can only come from the record
    // stored in the shared folder.
    std::ofstream(folder + "/check.txt") << "wait 2\ndump " + after + "\nquit\n";
    runToOutput(ORNALY_EXECUTABLE " --headless --data-dir " + folder + " --script " + folder + "/check.txt");
    EXPECT_NE(readFile(after).find("\"games\":1.0,"), std::string::npos)
        << "signal " << signal << ": " << readFile(after).substr(0, 300);
  }
}

}  // namespace
#endif
