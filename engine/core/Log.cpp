/*
 * Filters log messages by level and hands them to an installed sink, or to stderr when there is
 * none. logf formats its text and passes it to logMessage, where the level is checked. One mutex
 * guards the sink and the level, so messages from several threads come out one at a time.
 */
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace engine {
namespace {

// Function-local statics are built on first use, so logging works even during static
// initialisation.
std::mutex& logMutex() {
  static std::mutex m;
  return m;
}
LogSink& currentSink() {
  static LogSink sink;
  return sink;
}
LogLevel& minimumLevel() {
  static LogLevel level = LogLevel::Debug;
  return level;
}

}  // namespace

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "D";
    case LogLevel::Info: return "I";
    case LogLevel::Warn: return "W";
    case LogLevel::Error: return "E";
  }
  return "?";
}

void logMessage(LogLevel level, std::string_view tag, std::string_view text) {
  std::lock_guard lock(logMutex());
  if (level < minimumLevel()) return;
  if (currentSink()) {
    // Runs with the mutex held, so a sink must not log or change the sink or level itself: it
    // would deadlock.
    currentSink()(level, tag, text);
    return;
  }
  std::fprintf(stderr, "%s/%.*s: %.*s\n", logLevelName(level), static_cast<int>(tag.size()), tag.data(),
               static_cast<int>(text.size()), text.data());
}

void logf(LogLevel level, const char* tag, const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args; a second pass needs its own copy.
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (needed < 0) {
    va_end(copy);
    return;
  }
  // needed excludes the terminator: 511 characters fit, 512 take the heap path.
  if (static_cast<size_t>(needed) < sizeof small) {
    va_end(copy);
    logMessage(level, tag, std::string_view(small, static_cast<size_t>(needed)));
    return;
  }
  std::string big(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), format, copy);
  va_end(copy);
  big.pop_back();
  logMessage(level, tag, big);
}

// Returns the old sink so a caller can restore it; an empty one means stderr.
LogSink setLogSink(LogSink sink) {
  std::lock_guard lock(logMutex());
  LogSink previous = std::move(currentSink());
  currentSink() = std::move(sink);
  return previous;
}

void setLogLevel(LogLevel minimum) {
  std::lock_guard lock(logMutex());
  minimumLevel() = minimum;
}

}  // namespace engine
