/*
 * Holds the single pointer through which nodes reach their runtime, making a default on first use.
 */
#include "engine/scene/NodeRuntime.h"

namespace engine {

namespace {
NodeRuntime* installed = nullptr;
}

NodeRuntime& NodeRuntime::current() {
  if (!installed) makeDefaultNodeRuntime();
  return *installed;
}

void NodeRuntime::install(NodeRuntime* runtime) { installed = runtime; }

}  // namespace engine
