/*
 * Builds each event as one line of text and hands it to a single destination. write drops events
 * below the minimum level before formatting anything, and takes sinkMutex only to deliver the
 * finished line. The minimum is atomic because it is read outside that lock.
 */
#include "server/log/ServerLog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace ornaly::log {
namespace {

std::mutex sinkMutex;
Sink currentSink;
std::atomic<int> minimum{static_cast<int>(Level::info)};

const char* levelName(Level level) {
  switch (level) {
    case Level::debug: return "debug";
    case Level::info: return "info";
    case Level::warn: return "warn";
    case Level::error: return "error";
  }
  return "info";
}

// Values are quoted when they hold spaces, quotes or control characters, which
// are escaped so one event is always one line.
void appendValue(std::string& line, std::string_view value) {
  // An empty value is quoted too, so it shows as key="" rather than as nothing after the '='.
  bool plain = !value.empty();
  for (unsigned char c : value) {
    if (c <= ' ' || c == '"' || c == '\\' || c == 0x7f) plain = false;
  }
  if (plain) {
    line += value;
    return;
  }
  line += '"';
  // Read as unsigned so that UTF-8 bytes from 0x80 up do not count as control characters; a
  // newline becomes \x0a.
  for (unsigned char c : value) {
    if (c == '"' || c == '\\') {
      line += '\\';
      line += static_cast<char>(c);
    } else if (c < ' ' || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      line += hex;
    } else {
      line += static_cast<char>(c);
    }
  }
  line += '"';
}

}  // namespace

void write(Level level, std::string_view event, std::initializer_list<Field> fields) {
  if (static_cast<int>(level) < minimum.load(std::memory_order_relaxed)) return;
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  std::string line = "ts=";
  line += stamp;
  line += " level=";
  line += levelName(level);
  line += " event=";
  appendValue(line, event);
  for (const auto& [key, value] : fields) {
    line += ' ';
    line += key;
    line += '=';
    appendValue(line, value);
  }
  // Held while the sink runs, so lines do not mix. A sink must not call write or setSink itself,
  // as this mutex is not recursive.
  std::lock_guard lock(sinkMutex);
  if (currentSink) {
    currentSink(line);
  } else {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

Sink setSink(Sink sink) {
  std::lock_guard lock(sinkMutex);
  // After the swap, sink holds the former destination, which the caller can put back later.
  std::swap(currentSink, sink);
  return sink;
}

void setMinimumLevel(Level level) { minimum.store(static_cast<int>(level), std::memory_order_relaxed); }

}  // namespace ornaly::log
