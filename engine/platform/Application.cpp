/*
 * Looks up launch options and keeps the pointer to the current application, which each constructor
 * overwrites.
 */
#include "engine/platform/Application.h"

#include <algorithm>

namespace engine {

namespace {
Application* current = nullptr;
}

bool LaunchOptions::has(const std::string& name) const {
  return values.count(name) > 0 || std::find(flags.begin(), flags.end(), name) != flags.end();
}

std::string LaunchOptions::value(const std::string& name) const {
  auto it = values.find(name);
  return it == values.end() ? std::string() : it->second;
}

Application::Application() { current = this; }

Application::~Application() {
  // A newer Application may have replaced this one, and its registration must survive.
  if (current == this) current = nullptr;
}

Application* Application::getInstance() { return current; }

}  // namespace engine
