#pragma once
// Starts the embedded Java VM that runs the desktop host (com/kv/oy/FSAds in
// ornaly-host.jar) and hands it to engine::JavaBridge. Without a usable VM the
// game runs on: every host call then returns its default.
#include <string>
#include <vector>

namespace desktop {

struct JvmOptions {
  std::string javaHome;   // empty: $JAVA_HOME, then the JDK that scripts/setup installs
  std::string classPath;  // the host jar (or jars, ':'-separated)
  std::string dataFolder;
  // The game's settings handed to the host once it runs (it reads no
  // ornaly.conf of its own): the server URL and the request credential.
  std::string server = "http://127.0.0.1:8080";
  std::string credential;
  int heapMb = 64;
  std::vector<std::string> extraOptions;
};

// The JDK that scripts/setup installs.
inline constexpr const char* kSetupJavaHome = "/usr/lib/jvm/java-17-openjdk-amd64";

// $JAVA_HOME when set, else the setup's JDK.
std::string defaultJavaHome();

// Loads libjvm, creates the VM, binds the host's native callbacks, hands the
// host its settings and marks the calling thread as the game thread. Returns false with one logged reason when
// there is no VM (no libjvm, no jar, the VM refuses to start, a VM exists).
bool startJvm(const JvmOptions& options);

// Destroys the VM started by startJvm (only one VM can ever exist per process).
void stopJvm();

}  // namespace desktop
