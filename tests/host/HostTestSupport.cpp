/*
 * Captures log text, hands out temporary folders, and runs Java code for the host tests. A test
 * first gets the process's one VM through useVm, then calls static Java methods through the
 * helpers at the end, which look up the class and method, make the call and turn a Java exception
 * into a test failure. The VM and its data folder live as long as the process, so every test in it
 * shares them.
 */
#include "tests/host/HostTestSupport.h"

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop/JvmLauncher.h"
#include "engine/platform/JavaBridge.h"
#include "game/host/HostSettings.h"
#include "game/host/jni/JniHost.h"
#include "game/host/jni/JniText.h"

// The VM handles SIGSEGV itself (null checks, safepoints): under the address
// sanitizer let it, and skip leak checks of its arenas.
extern "C" const char* __asan_default_options() { return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0"; }

// Takes the place of the current log sink and stores each message as "tag: text", without its
// level. The lock is there because messages may arrive from other threads while a test reads the
// lines.
LogCapture::LogCapture() {
  previous_ = engine::setLogSink([this](engine::LogLevel, std::string_view tag, std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::string(tag) + ": " + std::string(text));
  });
}

// Puts the earlier sink back, so nested captures must end in the reverse order of their creation,
// as local variables do.
LogCapture::~LogCapture() { engine::setLogSink(std::move(previous_)); }

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

// Counts matching lines, not matches: a line that holds the text twice adds one.
size_t LogCapture::count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& line : lines_)
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

// A file that cannot be opened reads as an empty text, so callers see a failed search and not an
// error.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string privateFolder() {
  // Must be constructed before the exit handler below is registered. Exit work runs in reverse
  // order, so the handler still finds the list alive.
  static std::vector<std::string> made;
  // The static initializer runs once, so a single handler removes all the folders however many are
  // made.
  static bool cleanup = [] {
    std::atexit([] {
      std::error_code ignored;
      for (const auto& path : made) std::filesystem::remove_all(path, ignored);
    });
    return true;
  }();
  (void)cleanup;
  // mkdtemp replaces the six X characters in place, after which this string is the real folder
  // name.
  std::string pattern = (std::filesystem::temp_directory_path() / "ornaly-host-XXXXXX").string();
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  made.push_back(pattern);
  return pattern;
}

const std::string& vmDataFolder() {
  static const std::string folder = privateFolder();
  return folder;
}

// Starts the VM on the first call and afterwards only compares. JNI allows one VM in a process, so
// different terms give false, and REQUIRE_VM then skips the test.
bool useVm(const std::string& classPath, const std::string& server, const std::vector<std::string>& extraOptions) {
  static bool started = false;
  static std::string current;
  // Class path, server and options joined by line breaks identify a VM. The order of the options
  // counts: the same two swapped are other terms.
  std::string terms = classPath + "\n" + server;
  for (const auto& option : extraOptions) terms += "\n" + option;
  if (started) return current == terms;
  desktop::JvmOptions options;
  options.classPath = classPath;
  // The settings the game would hand over: its own reading of the folder and
  // the environment, the server given here winning.
  const HostSettings settings = loadHostSettings(vmDataFolder(), server);
  options.server = settings.server;
  options.credential = settings.credential;
  options.dataFolder = vmDataFolder();
  options.heapMb = 32;
  options.extraOptions = extraOptions;
  // A failed start leaves this false, so the next call tries again instead of comparing terms.
  started = desktop::startJvm(options);
  current = terms;
  EXPECT_TRUE(started) << "the test VM did not start";
  return started;
}

JNIEnv* testEnv() {
  auto result = engine::JavaBridge::currentEnv(JNI_VERSION_1_4);
  EXPECT_NE(result.env, nullptr);
  return result.env;
}

namespace {

// Every host test speaks to the Java host through the JNI implementation.
[[maybe_unused]] const bool kJniHostInstalled = (setHost(std::make_unique<JniHost>()), true);

constexpr const char* kHostClass = "com/kv/oy/FSAds";

// Looks up a class and its static method. The class comes back through host as a local reference
// that the caller must delete, even when only the method was missing and the result is null.
jmethodID staticMethod(JNIEnv* env, const char* className, jclass* host, const char* name, const char* signature) {
  *host = engine::JavaBridge::findClass(env, className);
  if (!*host) return nullptr;
  jmethodID id = env->GetStaticMethodID(*host, name, signature);
  // A failed lookup leaves a Java exception pending, and most JNI calls are not allowed until it
  // is cleared.
  if (!id) env->ExceptionClear();
  return id;
}

// Runs right after each Java call, prints the stack trace and clears the exception so that the JNI
// calls that follow are valid.
void checkNoException(JNIEnv* env, const char* name) {
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
    ADD_FAILURE() << name << " threw";
  }
}

// Takes a va_list so that both variadic functions below can share it.
void callStaticV(const char* className, const char* name, const char* signature, va_list args) {
  JNIEnv* env = testEnv();
  jclass host = nullptr;
  jmethodID id = env ? staticMethod(env, className, &host, name, signature) : nullptr;
  if (!id) {
    ADD_FAILURE() << "no test control " << className << "." << name << signature;
    if (host) env->DeleteLocalRef(host);
    return;
  }
  env->CallStaticVoidMethodV(host, id, args);
  checkNoException(env, name);
  env->DeleteLocalRef(host);
}

}  // namespace

// The compiler cannot check the arguments against the JNI signature, so the caller must pass
// exactly the types it names.
void callHostStatic(const char* name, const char* signature, ...) {
  va_list args;
  va_start(args, signature);
  callStaticV(kHostClass, name, signature, args);
  va_end(args);
}

void callClassStatic(const char* className, const char* name, const char* signature, ...) {
  va_list args;
  va_start(args, signature);
  callStaticV(className, name, signature, args);
  va_end(args);
}

std::string callHostString(const char* name, const char* signature) {
  return callClassString(kHostClass, name, signature);
}

std::string callClassString(const char* className, const char* name, const char* signature) {
  JNIEnv* env = testEnv();
  jclass host = nullptr;
  jmethodID id = env ? staticMethod(env, className, &host, name, signature) : nullptr;
  if (!id) {
    ADD_FAILURE() << "no test control " << name << signature;
    return {};
  }
  auto text = static_cast<jstring>(env->CallStaticObjectMethod(host, id));
  // Comes before the text is read, since string access is not allowed while an exception is
  // pending.
  checkNoException(env, name);
  std::string out = hostbridge::takeText(env, text);
  env->DeleteLocalRef(host);
  return out;
}

bool callHostBool(const char* name, const char* signature) {
  JNIEnv* env = testEnv();
  jclass host = nullptr;
  jmethodID id = env ? staticMethod(env, kHostClass, &host, name, signature) : nullptr;
  if (!id) {
    ADD_FAILURE() << "no test control " << name << signature;
    return false;
  }
  bool result = env->CallStaticBooleanMethod(host, id) == JNI_TRUE;
  checkNoException(env, name);
  env->DeleteLocalRef(host);
  return result;
}
