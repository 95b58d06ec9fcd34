#include "engine/backend/ScriptDriver.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "engine/backend/RenderTarget.h"
#include "engine/backend/SceneDump.h"
#include "engine/core/Seams.h"
#include "engine/runtime/Director.h"

namespace engine {

namespace {

ScriptDriver::HostCommandHandler& hostHandler() {
  static ScriptDriver::HostCommandHandler handler;
  return handler;
}

bool parseNumber(const std::string& word, double& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return end && *end == '\0' && std::isfinite(value);
}

bool numbers(const std::vector<std::string>& words, size_t count, std::vector<double>& out, std::string& error) {
  if (words.size() != count + 1) {
    error = words[0] + " takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s");
    return false;
  }
  out.clear();
  for (size_t i = 1; i <= count; ++i) {
    double v = 0;
    if (!parseNumber(words[i], v)) {
      error = words[0] + ": not a number: " + words[i];
      return false;
    }
    out.push_back(v);
  }
  return true;
}

// About four hours of game time: more is a typing mistake, not a test.
constexpr double kMostFrames = 1e6;
constexpr double kMostSleepSeconds = 60;

int framesFor(double seconds) { return static_cast<int>(std::lround(seconds / ScriptDriver::kFrameTime)); }

}  // namespace

void ScriptDriver::setHostCommandHandler(HostCommandHandler handler) { hostHandler() = std::move(handler); }

ScriptDriver::ScriptDriver(Director& director, RenderTarget& target, bool drawEveryFrame, std::function<void()> onQuit)
    : director_(director), target_(target), drawEveryFrame_(drawEveryFrame), onQuit_(std::move(onQuit)) {}

bool ScriptDriver::tokenize(const std::string& line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          const char e = line[i++];
          word += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          word += c;
        }
      }
      if (!closed) {
        error = "unterminated quote";
        return false;
      }
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return true;
}

void ScriptDriver::frame() {
  director_.step(kFrameTime);
  if (drawEveryFrame_) target_.present();
}

void ScriptDriver::frames(int count) {
  for (int i = 0; i < count && !director_.isEnding(); ++i) frame();
}

int ScriptDriver::runFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read the script\n", path.c_str());
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  return runText(text.str(), path);
}

int ScriptDriver::runText(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::vector<std::string> words;
    std::string error;
    bool quit = false;
    const size_t space = line.find_first_of(" \t", start);
    const size_t restAt = space == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", space);
    const std::string rest = restAt == std::string::npos ? std::string() : line.substr(restAt);
    if (!tokenize(line, words, error) || !runCommand(words, rest, error, quit)) {
      std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), number, error.c_str());
      return 2;
    }
    if (quit || director_.isEnding()) break;
  }
  if (onQuit_) onQuit_();
  return 0;
}

bool ScriptDriver::runCommand(const std::vector<std::string>& words, const std::string& rest, std::string& error,
                              bool& quit) {
  const std::string& command = words[0];
  std::vector<double> n;
  const float height = director_.getVisibleSize().height;
  auto design = [height](double x, double y) { return Vec2(static_cast<float>(x), height - static_cast<float>(y)); };
  auto* input = director_.getEventDispatcher();

  if (command == "frames") {
    if (!numbers(words, 1, n, error)) return false;
    if (n[0] < 0 || n[0] != std::floor(n[0]) || n[0] > kMostFrames) {
      error = "frames: not a whole count up to 1000000: " + words[1];
      return false;
    }
    frames(static_cast<int>(n[0]));
  } else if (command == "wait") {
    if (!numbers(words, 1, n, error)) return false;
    if (n[0] < 0 || n[0] / kFrameTime > kMostFrames) {
      error = "wait: not a time from 0 to 16666 seconds: " + words[1];
      return false;
    }
    frames(framesFor(n[0]));
  } else if (command == "sleep") {
    // Real time, for answers that come from outside (the host, a server):
    // frames keep running, one per 1/60 s of the wall clock.
    if (!numbers(words, 1, n, error)) return false;
    if (n[0] < 0 || n[0] > kMostSleepSeconds) {
      error = "sleep: not a time from 0 to 60 seconds: " + words[1];
      return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(n[0]);
    while (std::chrono::steady_clock::now() < end && !director_.isEnding()) {
      frame();
      std::this_thread::sleep_for(std::chrono::duration<double>(kFrameTime));
    }
  } else if (command == "tap") {
    if (!numbers(words, 2, n, error)) return false;
    input->touchBegan(design(n[0], n[1]));
    frame();
    input->touchEnded(design(n[0], n[1]));
    frame();
  } else if (command == "drag") {
    if (!numbers(words, 5, n, error)) return false;
    if (n[4] < 0 || n[4] / kFrameTime > kMostFrames) {
      error = "drag: not a time from 0 to 16666 seconds: " + words[5];
      return false;
    }
    const Vec2 from = design(n[0], n[1]), to = design(n[2], n[3]);
    const int steps = std::max(1, framesFor(n[4]));
    input->touchBegan(from);
    frame();
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      input->touchMoved(from + (to - from) * t);
      frame();
    }
    input->touchEnded(to);
    frame();
  } else if (command == "key") {
    if (words.size() != 2) {
      error = "key takes one of: back, return, backspace";
      return false;
    }
    KeyCode key;
    if (words[1] == "back") {
      key = KeyCode::Back;
    } else if (words[1] == "return") {
      key = KeyCode::Return;
    } else if (words[1] == "backspace") {
      key = KeyCode::Backspace;
    } else {
      error = "unknown key: " + words[1];
      return false;
    }
    input->keyPressed(key);
    input->keyReleased(key);
    frame();
  } else if (command == "type") {
    if (words.size() < 2) {
      error = "type needs the text";
      return false;
    }
    // One quoted argument is the text as written; otherwise the rest of the line.
    input->textEntered(words.size() == 2 && !rest.empty() && rest[0] == '"' ? words[1] : rest);
    frame();
  } else if (command == "clock") {
    if (words.size() != 2) {
      error = "clock takes +SECONDS";
      return false;
    }
    double v = 0;
    const bool relative = !words[1].empty() && words[1][0] == '+';
    if (!parseNumber(relative ? words[1].substr(1) : words[1], v)) {
      error = "clock: not a number: " + words[1];
      return false;
    }
    if (relative) {
      if (!clockIsScripted()) setScriptedClock(nowSeconds());
      advanceClock(v);
    } else {
      setScriptedClock(v);
    }
  } else if (command == "shot") {
    if (words.size() != 2) {
      error = "shot takes a file name";
      return false;
    }
    RenderContext* attached = director_.getRenderContext();
    director_.setRenderContext(&target_.context());
    director_.drawScene();
    director_.setRenderContext(attached);
    if (!target_.writePng(words[1])) {
      error = "shot: cannot write " + words[1];
      return false;
    }
  } else if (command == "dump") {
    if (words.size() > 2) {
      error = "dump takes at most a file name";
      return false;
    }
    const std::string json = dumpScene(director_);
    if (words.size() == 1) {
      std::cout << json << '\n' << std::flush;
    } else {
      std::error_code ignored;
      const auto folder = std::filesystem::path(words[1]).parent_path();
      if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
      std::ofstream out(words[1], std::ios::trunc);
      out << json << '\n';
      if (!out) {
        error = "dump: cannot write " + words[1];
        return false;
      }
    }
  } else if (command == "host") {
    if (words.size() < 2) {
      error = "host needs a callback name";
      return false;
    }
    if (!hostHandler()) {
      error = "host: no host command handler is registered";
      return false;
    }
    const std::vector<std::string> args(words.begin() + 2, words.end());
    if (!hostHandler()(words[1], args, error)) {
      if (error.empty()) error = "host " + words[1] + " failed";
      return false;
    }
  } else if (command == "quit") {
    quit = true;
  } else {
    error = "unknown command: " + command;
    return false;
  }
  return true;
}

}  // namespace engine
