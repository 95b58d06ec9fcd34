// A game whose host is missing or broken runs on: every call logs why and
// returns its default.
#include <gtest/gtest.h>

#include "desktop/JvmLauncher.h"
#include "engine/platform/JavaBridge.h"
#include "game/host/GameThread.h"
#include "game/host/JavaInvoke.h"
#include "game/host/jni/HostNatives.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/OutgoingCases.h"

namespace {

// Needs a process in which no VM was started. Two rounds of the whole table plus one pump must
// together leave a single log line, so the message is not repeated per call.
TEST(NoVM, EveryCallReturnsItsDefaultAndTheLogSaysSoOnce) {
  ASSERT_EQ(engine::JavaBridge::getJavaVM(), nullptr) << "run in a process of its own";
  LogCapture log;
  for (int round = 0; round < 2; ++round)
    for (const auto& c : outgoingCases()) EXPECT_EQ(c.call(), c.fallback) << c.recorded;
  hostbridge::pumpHostCallbacks();
  EXPECT_EQ(log.count("engine::JavaBridge holds no VM"), 1u);
}

TEST(NoVM, LauncherRefusesWithoutLibjvmOrJar) {
  ASSERT_EQ(engine::JavaBridge::getJavaVM(), nullptr) << "run in a process of its own";
  LogCapture log;
  // The jar is given and javaHome points to a folder without a JDK, so the log must name the
  // library.
  desktop::JvmOptions noJdk;
  noJdk.javaHome = privateFolder();
  noJdk.classPath = ORNALY_HOST_JAR;
  EXPECT_FALSE(desktop::startJvm(noJdk));
  EXPECT_TRUE(log.contains("libjvm.so"));

  // javaHome keeps its default here; the message about the jar tells this refusal from the first.
  desktop::JvmOptions noJar;
  noJar.classPath = privateFolder() + "/missing.jar";
  EXPECT_FALSE(desktop::startJvm(noJar));
  EXPECT_TRUE(log.contains("host jar missing"));
  EXPECT_EQ(engine::JavaBridge::getJavaVM(), nullptr);
  EXPECT_EQ(javaInvoke::QueryConsent(), "");
}

TEST(MissingClass, EveryCallLogsTheClassAndReturnsItsDefault) {
  // A class path without the host class.
  static const std::string emptyFolder = privateFolder();
  // A process can hold one VM, whose class path is settled at its start, so tests with different
  // class paths need processes of their own.
  REQUIRE_VM(emptyFolder);
  LogCapture log;
  for (const auto& c : outgoingCases()) {
    size_t before = log.count("JavaInvoke: Failed to find class of com/kv/oy/FSAds");
    EXPECT_EQ(c.call(), c.fallback) << c.recorded;
    EXPECT_EQ(log.count("JavaInvoke: Failed to find class of com/kv/oy/FSAds"), before + 1) << c.recorded;
    // A failed class lookup leaves a Java exception pending, and most JNI calls are not allowed
    // until it is cleared.
    EXPECT_FALSE(testEnv()->ExceptionCheck());
  }
}

TEST(MissingMethods, EveryCallLogsTheHostMethodNameAndReturnsItsDefault) {
  REQUIRE_VM(ORNALY_EMPTY_JAR);
  LogCapture log;
  for (const auto& c : outgoingCases()) {
    if (!c.hostMethod) {
      EXPECT_EQ(c.call(), "true");  // the class itself is there
      continue;
    }
    std::string line = std::string("JavaInvoke: Failed to find static method id of ") + c.hostMethod;
    // Some methods, such as showAds, have several rows in the table, so the count is compared
    // before and after the call rather than with 1.
    size_t before = log.count(line);
    EXPECT_EQ(c.call(), c.fallback) << c.recorded;
    EXPECT_EQ(log.count(line), before + 1) << line;
    EXPECT_FALSE(testEnv()->ExceptionCheck());
  }
  // A host class without the per-frame drain is noted once, not every frame.
  for (int frame = 0; frame < 3; ++frame) hostbridge::pumpHostCallbacks();
  EXPECT_EQ(log.count("no com/kv/oy/FSAds.drainCallbacks"), 1u);
}

}  // namespace
