/*
 * Loads libjvm at run time, creates a Java VM inside this process and publishes it through
 * engine::JavaBridge. startJvm first checks what it can on disk, and each refusal goes through
 * fail, which logs the reason and returns false. The VM pointer is stored only after creation
 * succeeds, and stopJvm uses it both to decide whether there is anything to end and to destroy it.
 */
#include "desktop/JvmLauncher.h"

#include <dlfcn.h>
#include <jni.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/JavaBridge.h"
#include "game/host/GameThread.h"
#include "game/host/jni/HostNatives.h"

namespace desktop {
namespace {

constexpr const char* kTag = "JvmLauncher";

using CreateJavaVM = jint (*)(JavaVM**, void**, void*);

void* jvmLibrary = nullptr;
JavaVM* startedVM = nullptr;

bool fail(const std::string& reason) {
  engine::logf(engine::LogLevel::Warn, kTag, "no Java host: %s; host calls return their defaults", reason.c_str());
  return false;
}

// The empty path is refused first, because the loop would read no part from it and answer true.
// One missing entry in a list such as "a.jar:b.jar" is enough for false.
bool jarsExist(const std::string& classPath) {
  if (classPath.empty()) return false;
  std::stringstream parts(classPath);
  std::string part;
  while (std::getline(parts, part, ':'))
    if (!std::filesystem::exists(part)) return false;
  return true;
}

}  // namespace

std::string defaultJavaHome() {
  if (const char* home = std::getenv("JAVA_HOME"); home && *home) return home;
  return kSetupJavaHome;
}

bool startJvm(const JvmOptions& options) {
  if (engine::JavaBridge::getJavaVM()) return fail("a Java VM already runs in this process");
  std::string javaHome = options.javaHome.empty() ? defaultJavaHome() : options.javaHome;
  std::string libjvm = javaHome + "/lib/server/libjvm.so";
  if (!std::filesystem::exists(libjvm)) return fail("no " + libjvm + " (set JAVA_HOME to a JDK 17)");
  if (!jarsExist(options.classPath)) return fail("host jar missing: " + options.classPath);

  // RTLD_NOW resolves the symbols here, so an unusable library fails with a dlerror reason rather
  // than at a later call.
  jvmLibrary = dlopen(libjvm.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!jvmLibrary) return fail(std::string("cannot load libjvm: ") + dlerror());
  auto create = reinterpret_cast<CreateJavaVM>(dlsym(jvmLibrary, "JNI_CreateJavaVM"));
  if (!create) return fail("libjvm has no JNI_CreateJavaVM");

  std::vector<std::string> texts = {
      "-Djava.class.path=" + options.classPath,
      "-Xmx" + std::to_string(options.heapMb) + "m",
      "-Xss512k",
      // Start-up over peak speed: the host does little work.
      "-XX:TieredStopAtLevel=1",
      "-XX:+UseSerialGC",
      "-Xshare:auto",
      // No hsperfdata file per run in the temp folder.
      "-XX:-UsePerfData",
      // The game keeps its signals (Ctrl-C, SIGTERM) to itself.
      "-Xrs",
      "-Dornaly.dataDir=" + options.dataFolder,
  };
  texts.insert(texts.end(), options.extraOptions.begin(), options.extraOptions.end());
  std::vector<JavaVMOption> jvmOptions;
  // Each entry points into the buffer of its string, so texts must stay unchanged until create
  // returns.
  for (auto& text : texts) jvmOptions.push_back({text.data(), nullptr});

  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = static_cast<jint>(jvmOptions.size());
  args.options = jvmOptions.data();
  // An option the VM does not recognise makes creation fail instead of being ignored.
  args.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  void* envPointer = nullptr;
  if (jint error = create(&vm, &envPointer, &args); error != JNI_OK || !vm)
    return fail("JNI_CreateJavaVM failed with " + std::to_string(error));
  startedVM = vm;
  engine::JavaBridge::setJavaVM(vm);
  // JNI_CreateJavaVM attaches the calling thread, so envPointer belongs to this thread, the one
  // marked here.
  hostbridge::markGameThread();
  int bound = hostbridge::registerHostNatives(static_cast<JNIEnv*>(envPointer));
  hostbridge::handOverSettings(static_cast<JNIEnv*>(envPointer), options.server, options.credential);
  engine::logf(engine::LogLevel::Info, kTag, "Java host started (%d callbacks bound)", bound);
  return true;
}

void stopJvm() {
  if (!startedVM) return;
  auto [env, status] = engine::JavaBridge::currentEnv(JNI_VERSION_1_4);
  // The class cache is cleared through a JNIEnv, so this must come before the VM is destroyed.
  if (env) engine::JavaBridge::clearClassCache(env);
  engine::JavaBridge::setJavaVM(nullptr);
  startedVM->DestroyJavaVM();
  startedVM = nullptr;
  // libjvm stays loaded: the VM cannot be created twice in one process anyway.
}

}  // namespace desktop
