// The bridge against a real VM running the recording host class.
#include <gtest/gtest.h>

#include <thread>

#include "engine/platform/JavaBridge.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/runtime/Director.h"
#include "game/host/GameThread.h"
#include "game/host/HostRecord.h"
#include "game/host/JavaInvoke.h"
#include "game/host/jni/HostNatives.h"
#include "game/host/jni/JniText.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/OutgoingCases.h"

// Declared here because a test calls it directly, in the way a VM does when it loads a native
// library.
extern "C" jint JNI_OnLoad(JavaVM* vm, void* reserved);

namespace {

// Gives each test an emptied host record and the known record access, and takes observers and
// access away afterwards. Observers are registered with the fixture as their owner, which lets
// TearDown remove them all with one call.
class RecordingHost : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_VM(ORNALY_RECORDING_JAR);
    useTestRecordAccess();
    // Taking the record also empties it; the result is dropped so that calls from an earlier test
    // do not show up in this one.
    callHostString("takeRecord", "()Ljava/lang/String;");
  }
  void TearDown() override {
    // The observers capture the fixture, and in some tests locals of the test body, so one left
    // registered would write to dead objects at the next post.
    engine::NotificationCenter::instance().removeAllObservers(this);
    setHostRecordAccess({});
  }

  // Every notification of these names as "name=text" (or "name" without object).
  void observe(std::initializer_list<const char*> names) {
    for (const char* name : names)
      engine::NotificationCenter::instance().addObserver(
          this,
          [this, name = std::string(name)](engine::Ref* object) {
            // The cast gives null for a missing object as well as for one of another type, and
            // then the bare name is kept. An empty text still shows as "rankupdate=", which tells
            // it from no object.
            auto* text = dynamic_cast<engine::TextRef*>(object);
            events.push_back(text ? name + "=" + text->text() : name);
            // Noted at delivery, so a test can check which thread the observers ran on.
            threads.push_back(std::this_thread::get_id());
          },
          name);
  }

  // Takes ordinary UTF-8, four-byte characters included, whereas JNI's own NewStringUTF expects
  // modified UTF-8.
  jstring javaText(std::string_view text) { return hostbridge::newJavaString(testEnv(), text); }

  std::vector<std::string> events;
  std::vector<std::thread::id> threads;
};

TEST_F(RecordingHost, EveryCallArrivesWithItsMethodSignatureAndArgumentOrder) {
  for (const auto& c : outgoingCases()) {
    std::string answer = c.call();
    EXPECT_EQ(answer, c.answer) << c.recorded;
    // Read after every call, so a row is compared with its own record alone. For the row without a
    // host method the record must be empty.
    EXPECT_EQ(callHostString("takeRecord", "()Ljava/lang/String;"), c.recorded);
  }
}

// The row without a host method runs no Java code that could throw, so it is expected to give its
// normal answer while the others give their fallback.
TEST_F(RecordingHost, ThrowingHostGivesDefaultsAndLeavesNoPendingException) {
  callHostStatic("setThrowing", "(Z)V", JNI_TRUE);
  LogCapture log;
  for (const auto& c : outgoingCases()) {
    EXPECT_EQ(c.call(), c.hostMethod ? c.fallback : c.answer) << c.recorded;
    EXPECT_FALSE(testEnv()->ExceptionCheck()) << c.recorded;
    if (c.hostMethod) {
      EXPECT_TRUE(log.contains(std::string("host method ") + c.hostMethod + " threw")) << c.hostMethod;
    }
  }
  // The switch lives in the host class, not in the fixture, and SetUp does not touch it; left on,
  // it would make later tests in this process fail.
  callHostStatic("setThrowing", "(Z)V", JNI_FALSE);
  EXPECT_EQ(javaInvoke::QueryConsent(), "rec-consent");  // the bridge still works afterwards
}

// The recording Encrypt answers with the code points of its first argument in hexadecimal. Had
// U+1F600 been split, d83d and de00 would stand in place of 1f600. The literals are broken before
// "A" and "b" because those letters are hex digits and would be read as part of the escape.
TEST_F(RecordingHost, TextsSurviveOutsideTheBasicPlane) {
  // U+1F600 and U+00E9 reach the host as single code points, not as modified UTF-8 halves.
  EXPECT_EQ(javaInvoke::Encrypt("\xf0\x9f\x98\x80\xc3\xa9"
                                "A",
                                "k", "k"),
            "1f600 e9 41");
  // The opposite direction: a two-byte and a four-byte character come back from Java as plain
  // UTF-8.
  EXPECT_EQ(javaInvoke::Decrypt("x", "k", "k"), "d\xc3\xa9\xf0\x9f\x98\x80");
  // Malformed UTF-8 becomes U+FFFD rather than breaking the call.
  EXPECT_EQ(javaInvoke::Encrypt("a\xff"
                                "b",
                                "k", "k"),
            "61 fffd 62");
}

// Covers callers that take the environment, class and method id and make the JNI call on their
// own. A lookup that succeeds hands over a local reference to the class, which the caller has to
// delete.
TEST_F(RecordingHost, MethodRecordForCallersThatCallThemselves) {
  engine::JniMethodInfo info;
  ASSERT_TRUE(javaInvoke::getStaticMethodInfo(info, "showCrossAd", "(II)V"));
  ASSERT_NE(info.env, nullptr);
  ASSERT_NE(info.methodID, nullptr);
  info.env->CallStaticVoidMethod(info.classID, info.methodID, 3, 1);
  info.env->DeleteLocalRef(info.classID);
  EXPECT_EQ(callHostString("takeRecord", "()Ljava/lang/String;"), "showCrossAd(3,1)");

  LogCapture log;
  engine::JniMethodInfo missing;
  // The name exists but takes two ints, so a lookup by name alone would wrongly succeed here.
  EXPECT_FALSE(javaInvoke::getStaticMethodInfo(missing, "showCrossAd", "(I)V"));
  EXPECT_TRUE(log.contains("JavaInvoke: Failed to find static method id of showCrossAd"));
  EXPECT_FALSE(testEnv()->ExceptionCheck());
}

// The body travels as a JSON string under "data", not as a nested object, which is why its quotes
// come out escaped; the first callback argument becomes "command".
TEST_F(RecordingHost, ResponseCallbackPostsTheEnvelope) {
  observe({"httpresponse"});
  callHostStatic("fireHttpResponse", "(Ljava/lang/String;Ljava/lang/String;)V", javaText("devkey"),
                 javaText(R"({"status":"success"})"));
  callHostStatic("fireHttpResponse", "(Ljava/lang/String;Ljava/lang/String;)V", javaText("devkey"), javaText(""));
  callHostStatic("fireHttpResponse", "(Ljava/lang/String;Ljava/lang/String;)V", javaText("devkey"), nullptr);
  // An empty or null body arrives as no connection.
  EXPECT_EQ(events, (std::vector<std::string>{R"(httpresponse={"data":"{\"status\":\"success\"}","command":"devkey"})",
                                              R"(httpresponse={"data":"","command":"devkey"})",
                                              R"(httpresponse={"data":"","command":"devkey"})"}));
}

// Ranks are passed on as text, so they need not be numbers. A null string arrives as an empty text
// object rather than as no object, and the network flag arrives as "1" or "0".
TEST_F(RecordingHost, RankAndNetworkCallbacksPostTheirTexts) {
  observe({"rankupdate", "networkconnection"});
  callHostStatic("fireRankUpdate", "(Ljava/lang/String;)V", javaText("12"));
  callHostStatic("fireRankUpdate", "(Ljava/lang/String;)V", javaText("\xe5\x90\x8d\xf0\x9f\x98\x80"));
  callHostStatic("fireRankUpdate", "(Ljava/lang/String;)V", nullptr);
  callHostStatic("fireNetworkConnect", "(Z)V", JNI_TRUE);
  callHostStatic("fireNetworkConnect", "(Z)V", JNI_FALSE);
  EXPECT_EQ(events, (std::vector<std::string>{"rankupdate=12", "rankupdate=\xe5\x90\x8d\xf0\x9f\x98\x80",
                                              "rankupdate=", "networkconnection=1", "networkconnection=0"}));
}

// The order matters to observers: by the time they hear of a login, the record already holds it
// and has been saved. A failed login posts "0" and neither stores nor saves, so u2 must not appear
// in the steps.
TEST_F(RecordingHost, LoginResultStoresSavesThenPosts) {
  std::vector<std::string> steps;
  HostRecordAccess access;
  access.storeLogin = [&](const std::string& uid, const std::string& pwd, const std::string& pid) {
    steps.push_back("store " + uid + " " + pwd + " " + pid);
  };
  access.save = [&] { steps.push_back("save"); };
  // These functions refer to the local steps; TearDown replaces them before another test can call
  // them.
  setHostRecordAccess(access);
  engine::NotificationCenter::instance().addObserver(
      this, [&](engine::Ref* object) { steps.push_back("post " + static_cast<engine::TextRef*>(object)->text()); },
      "userloggedin");

  const char* signature = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Z)V";
  callHostStatic("fireLoginResult", signature, javaText("u1"), javaText("p\xf0\x9f\x98\x80"), javaText("42"), JNI_TRUE);
  callHostStatic("fireLoginResult", signature, javaText("u2"), javaText("p2"), javaText("43"), JNI_FALSE);
  EXPECT_EQ(steps, (std::vector<std::string>{"store u1 p\xf0\x9f\x98\x80 42", "save", "post 1", "post 0"}));
}

// The record is saved before the post, and the string given by the host is not passed on to
// observers.
TEST_F(RecordingHost, ChallengeSavesThenPostsWithoutObject) {
  std::vector<std::string> steps;
  HostRecordAccess access;
  access.save = [&] { steps.push_back("save"); };
  setHostRecordAccess(access);
  engine::NotificationCenter::instance().addObserver(
      this, [&](engine::Ref* object) { steps.push_back(object ? "post with object" : "post"); }, "challengestart");
  callHostStatic("fireStartChallenge", "(Ljava/lang/String;)V", javaText("ignored"));
  EXPECT_EQ(steps, (std::vector<std::string>{"save", "post"}));
}

// Listens to six notifications, so an ignored callback that posted one of them would be noticed.
TEST_F(RecordingHost, BackupIsEmptyAndIgnoredCallbacksDoNothing) {
  observe({"httpresponse", "rankupdate", "userloggedin", "scoreupdate", "networkconnection", "challengestart"});
  EXPECT_TRUE(callHostBool("backupIsEmptyString", "()Z"));
  callHostStatic("fireIgnored", "()V");
  EXPECT_TRUE(events.empty());
}

TEST_F(RecordingHost, CallbacksFromAJavaThreadWaitForTheGameThread) {
  observe({"rankupdate"});
  // Two routes from a Java thread: this one calls the native callback directly, the next leaves
  // the rank in the host's own queue. Neither may reach an observer before the pump.
  callHostStatic("fireRankFromThread", "(Ljava/lang/String;)V", javaText("5"));
  callHostStatic("queueRankFromThread", "(Ljava/lang/String;)V", javaText("6"));
  EXPECT_TRUE(events.empty()) << "delivered off the game thread";
  hostbridge::pumpHostCallbacks();
  // The host's own queue is delivered first, then what reached the game directly.
  EXPECT_EQ(events, (std::vector<std::string>{"rankupdate=6", "rankupdate=5"}));
  // The observers must run on the thread that pumps, not on the Java thread that raised the
  // callback.
  for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
  // A second pump finds nothing left, so no rank is delivered twice.
  hostbridge::pumpHostCallbacks();
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(RecordingHost, LoadingTheLibraryBindsTheCallbacks) {
  JavaVM* vm = engine::JavaBridge::getJavaVM();
  // The VM is already running, so this repeats the load step: it must report the JNI version the
  // library needs and leave the stored VM as it was. It also replaces the test record access,
  // hence the different game name below.
  EXPECT_EQ(JNI_OnLoad(vm, nullptr), JNI_VERSION_1_4);
  EXPECT_EQ(engine::JavaBridge::getJavaVM(), vm);
  EXPECT_TRUE(callHostBool("backupIsEmptyString", "()Z"));
  // ...and points the bridge at the player record.
  EXPECT_EQ(hostRecordAccess().gameName(), "orvane");
  engine::Director::getInstance()->reset();
}

// JNI forbids most calls while an exception is pending, so the bridge has to drop one left by
// earlier code before it looks up its method.
TEST_F(RecordingHost, AnExceptionLeftPendingIsClearedBeforeTheCall) {
  JNIEnv* env = testEnv();
  env->ThrowNew(env->FindClass("java/lang/IllegalStateException"), "left over");
  ASSERT_TRUE(env->ExceptionCheck());
  EXPECT_EQ(javaInvoke::QueryConsent(), "rec-consent");
  EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(RecordingHost, TheFramePumpDeliversOncePerFrame) {
  observe({"rankupdate"});
  // Installing the pump a second time must not change what a frame delivers: each rank still comes
  // once, the host's queue first.
  hostbridge::installFramePump();
  hostbridge::installFramePump();
  callHostStatic("queueRankFromThread", "(Ljava/lang/String;)V", javaText("8"));
  callHostStatic("fireRankFromThread", "(Ljava/lang/String;)V", javaText("9"));
  EXPECT_TRUE(events.empty());
  engine::Director::getInstance()->step(1.0f / 60.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"rankupdate=8", "rankupdate=9"}));
  // The Director is one instance for the whole process, so its state would otherwise carry over
  // into later tests.
  engine::Director::getInstance()->reset();
}

// A JNIEnv belongs to one thread and a new native thread has none, so the bridge must attach it
// before calling. The join orders the worker's write to answer before the read.
TEST_F(RecordingHost, CallsFromAnotherNativeThreadAttachIt) {
  std::string answer;
  std::thread worker([&] { answer = javaInvoke::QueryConsent(); });
  worker.join();
  EXPECT_EQ(answer, "rec-consent");
}

}  // namespace
