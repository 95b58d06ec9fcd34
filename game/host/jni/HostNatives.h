#pragma once
// The native side of com/kv/oy/FSAds: binding its native callbacks and
// handing the host the game's settings.
#include <string>

struct JNIEnv_;

namespace hostbridge {

// Binds every native callback that the host class declares (RegisterNatives;
// an exported symbol in an executable is not found by the VM). Returns how many
// were bound; a callback the class does not declare is skipped and logged.
int registerHostNatives(JNIEnv_* env);

// Hands the game's settings to the Java host (its static "configure"
// "(Ljava/lang/String;Ljava/lang/String;)V": the server URL and the request
// credential), so the host never reads ornaly.conf itself. False, logged, for
// a host class without it.
bool handOverSettings(JNIEnv_* env, const std::string& server, const std::string& credential);

}  // namespace hostbridge
