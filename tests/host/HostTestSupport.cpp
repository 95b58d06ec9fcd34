#include "tests/host/HostTestSupport.h"

#include <cstdarg>
#include <cstdlib>
#include <filesystem>

#include "desktop/JvmLauncher.h"
#include "engine/platform/JavaBridge.h"
#include "game/host/JniText.h"

// The VM handles SIGSEGV itself (null checks, safepoints): under the address
// sanitizer let it, and skip leak checks of its arenas.
extern "C" const char* __asan_default_options() { return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0"; }

LogCapture::LogCapture() {
  previous_ = engine::setLogSink([this](engine::LogLevel, std::string_view tag, std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::string(tag) + ": " + std::string(text));
  });
}

LogCapture::~LogCapture() { engine::setLogSink(std::move(previous_)); }

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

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

std::string privateFolder() {
  static std::vector<std::string> made;
  static bool cleanup = [] {
    std::atexit([] {
      std::error_code ignored;
      for (const auto& path : made) std::filesystem::remove_all(path, ignored);
    });
    return true;
  }();
  (void)cleanup;
  std::string pattern = (std::filesystem::temp_directory_path() / "ornaly-host-XXXXXX").string();
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  made.push_back(pattern);
  return pattern;
}

const std::string& vmDataFolder() {
  static const std::string folder = privateFolder();
  return folder;
}

bool useVm(const std::string& classPath, const std::string& server) {
  static bool started = false;
  static std::string current;
  if (started) return current == classPath + "\n" + server;
  desktop::JvmOptions options;
  options.classPath = classPath;
  options.server = server;
  options.dataFolder = vmDataFolder();
  options.heapMb = 32;
  started = desktop::startJvm(options);
  current = classPath + "\n" + server;
  EXPECT_TRUE(started) << "the test VM did not start";
  return started;
}

JNIEnv* testEnv() {
  auto result = engine::JavaBridge::currentEnv(JNI_VERSION_1_4);
  EXPECT_NE(result.env, nullptr);
  return result.env;
}

namespace {

jmethodID hostMethod(JNIEnv* env, jclass* host, const char* name, const char* signature) {
  *host = engine::JavaBridge::findClass(env, "com/kv/oy/FSAds");
  if (!*host) return nullptr;
  jmethodID id = env->GetStaticMethodID(*host, name, signature);
  if (!id) env->ExceptionClear();
  return id;
}

void checkNoException(JNIEnv* env, const char* name) {
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
    ADD_FAILURE() << name << " threw";
  }
}

}  // namespace

void callHostStatic(const char* name, const char* signature, ...) {
  JNIEnv* env = testEnv();
  jclass host = nullptr;
  jmethodID id = env ? hostMethod(env, &host, name, signature) : nullptr;
  if (!id) {
    ADD_FAILURE() << "no test control " << name << signature;
    return;
  }
  va_list args;
  va_start(args, signature);
  env->CallStaticVoidMethodV(host, id, args);
  va_end(args);
  checkNoException(env, name);
  env->DeleteLocalRef(host);
}

std::string callHostString(const char* name, const char* signature) {
  JNIEnv* env = testEnv();
  jclass host = nullptr;
  jmethodID id = env ? hostMethod(env, &host, name, signature) : nullptr;
  if (!id) {
    ADD_FAILURE() << "no test control " << name << signature;
    return {};
  }
  auto text = static_cast<jstring>(env->CallStaticObjectMethod(host, id));
  checkNoException(env, name);
  std::string out = hostbridge::takeText(env, text);
  env->DeleteLocalRef(host);
  return out;
}

bool callHostBool(const char* name, const char* signature) {
  JNIEnv* env = testEnv();
  jclass host = nullptr;
  jmethodID id = env ? hostMethod(env, &host, name, signature) : nullptr;
  if (!id) {
    ADD_FAILURE() << "no test control " << name << signature;
    return false;
  }
  bool result = env->CallStaticBooleanMethod(host, id) == JNI_TRUE;
  checkNoException(env, name);
  env->DeleteLocalRef(host);
  return result;
}
