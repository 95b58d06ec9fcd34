#pragma once
// Structured log of the server: one line per event on stderr, as
// "ts=... level=... event=... key=value ...". Callers pass only fields that are
// safe to keep: never a password, token, device key, enciphered field or
// e-mail address.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace ornaly::log {

enum class Level { debug, info, warn, error };

using Field = std::pair<std::string_view, std::string_view>;
using Sink = std::function<void(std::string_view line)>;

void write(Level level, std::string_view event, std::initializer_list<Field> fields = {});

// Replaces the destination (tests read lines back); an empty sink restores stderr.
Sink setSink(Sink sink);
void setMinimumLevel(Level level);

}  // namespace ornaly::log
