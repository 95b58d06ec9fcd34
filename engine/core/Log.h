#pragma once
// The engine's one log. Every line has a level and a tag (the Android log's
// priority and tag on a device, stderr on the desktop). Tests capture lines by
// installing a sink.
#include <functional>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warn, Error };

using LogSink = std::function<void(LogLevel, std::string_view tag, std::string_view text)>;

void logMessage(LogLevel level, std::string_view tag, std::string_view text);
void logf(LogLevel level, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Replaces the destination of every line; an empty sink restores stderr.
// Returns the previous sink so a scope can put it back.
LogSink setLogSink(LogSink sink);

// Lines below this level are dropped (default Debug).
void setLogLevel(LogLevel minimum);

const char* logLevelName(LogLevel level);

}  // namespace engine
