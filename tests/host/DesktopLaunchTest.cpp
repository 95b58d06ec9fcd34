// The `ornaly` executable with and without its Java host.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/host/HostTestSupport.h"

namespace {

struct GameRun {
  // Stays -1 when the shell could not be opened or the command did not exit normally, so a test
  // expecting 0 or 2 fails in both cases.
  int status = -1;
  std::string output;
};

// Runs the game headless on a script in a private data folder.
GameRun runGame(const std::string& script, const std::string& extra = "", const std::string& environment = "") {
  std::string folder = privateFolder();
  std::ofstream(folder + "/script.txt") << script;
  // The environment text stands in front of the executable, so the shell applies NAME=value to
  // this run alone. Folder paths go in unquoted and must hold no spaces. Stderr is joined to
  // stdout because the tests search one text for messages from either.
  std::string command = environment + " " ORNALY_EXECUTABLE " --headless --data-dir " + folder + " --script " + folder +
                        "/script.txt " + extra + " 2>&1";
  GameRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  // Appends by length, since fread does not end the buffer with a zero byte, and reads up to end
  // of file before pclose collects the exit.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  // pclose returns a wait status, not the exit code, so a script stopped with code 2 becomes 2
  // only after WEXITSTATUS.
  int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

TEST(DesktopLaunch, StartsTheJavaHostAndDeliversScriptedCallbacks) {
  GameRun run = runGame("frames 1\nhost ApiRankUpdate 7\nhost ApiLoginResult u p i 0\nframes 1\nquit\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Java host started (10 callbacks bound)"), std::string::npos) << run.output;
}

TEST(DesktopLaunch, RunsWithoutTheHostWhenAskedOrWhenThereIsNoJdk) {
  GameRun noHost = runGame("frames 1\nhost ApiNetworkConnect 1\nquit\n", "--no-host");
  EXPECT_EQ(noHost.status, 0) << noHost.output;
  EXPECT_NE(noHost.output.find("running without the Java host"), std::string::npos) << noHost.output;
  EXPECT_EQ(noHost.output.find("Java host started"), std::string::npos);

  // The expected message is this JAVA_HOME followed by /lib/server/libjvm.so. The run must still
  // finish its frames and exit with 0.
  GameRun noJdk = runGame("frames 3\nquit\n", "", "JAVA_HOME=/nonexistent");
  EXPECT_EQ(noJdk.status, 0) << noJdk.output;
  EXPECT_NE(noJdk.output.find("no Java host: no /nonexistent/lib/server/libjvm.so"), std::string::npos) << noJdk.output;

  GameRun noJar = runGame("frames 3\nquit\n", "", "ORNALY_HOST_JAR=/nonexistent.jar");
  EXPECT_EQ(noJar.status, 0) << noJar.output;
  EXPECT_NE(noJar.output.find("host jar missing"), std::string::npos) << noJar.output;
}

TEST(DesktopLaunch, BadHostCommandsStopTheScriptWithTheirLine) {
  GameRun unknown = runGame("frames 1\nhost ApiNoSuch 1\nquit\n", "--no-host");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.output.find(":2: unknown host callback \"ApiNoSuch\""), std::string::npos) << unknown.output;
  GameRun missing = runGame("host ApiLoginResult u p\n", "--no-host");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.output.find("ApiLoginResult needs 4 argument(s)"), std::string::npos) << missing.output;
}

}  // namespace
