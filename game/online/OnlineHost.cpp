/*
 * Keeps one table of three replaceable host calls, filled on first use, and sends requests through
 * it; with an empty send entry a request is silently dropped.
 */
#include "game/online/OnlineHost.h"

#include "game/host/JavaInvoke.h"

namespace {

OnlineHost bridgeCalls() {
  return {&javaInvoke::executeHTTPRequest, &javaInvoke::Encrypt, &javaInvoke::Decrypt};
}

}  // namespace

OnlineHost& onlineHost() {
  static OnlineHost host = bridgeCalls();
  return host;
}

void resetOnlineHost() { onlineHost() = bridgeCalls(); }

void sendRequest(const std::string& command, const std::string& path, const std::string& body) {
  if (onlineHost().send) onlineHost().send(command, path, body);
}
