/*
 * Runs a text script against the game, one command a line. runFile loads the text, runText splits
 * it into lines, tokenize makes words, and runCommand finds the table row, checks the argument
 * count and calls the handler. Handlers feed input to the director and advance it through frame(),
 * so the game moves only as far as the script says. A handler that fails returns false with a
 * reason, which runText prints with the line number before stopping with status 2.
 */
#include "engine/backend/ScriptDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "engine/backend/DumpCondition.h"
#include "engine/backend/RenderTarget.h"
#include "engine/backend/SceneDump.h"
#include "engine/core/Hash.h"
#include "engine/core/Seams.h"
#include "engine/runtime/Director.h"

namespace engine {

namespace {

// One handler shared by all drivers. As a function-local static it is built on first use, so it
// can be set before any driver exists.
ScriptDriver::HostCommandHandler& hostHandler() {
  static ScriptDriver::HostCommandHandler handler;
  return handler;
}

// Accepts a word only if strtod consumes all of it: "1e3" passes, "12x" stops at the x. The empty
// word is refused up front because strtod would leave end at its terminator and look successful,
// and the finite check turns away "inf" and "nan".
bool parseNumber(const std::string& word, double& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return end && *end == '\0' && std::isfinite(value);
}

// The line's arguments as numbers (the table has checked their count).
bool numbers(const ScriptDriver::Line& line, std::vector<double>& out, std::string& error) {
  out.clear();
  // Word 0 is the command, so out[0] holds words[1]. The first bad word ends the loop and is named
  // in the error.
  for (size_t i = 1; i < line.words.size(); ++i) {
    double v = 0;
    if (!parseNumber(line.words[i], v)) {
      error = line.words[0] + ": not a number: " + line.words[i];
      return false;
    }
    out.push_back(v);
  }
  return true;
}

// About four hours of game time: more is a typing mistake, not a test.
constexpr double kMostFrames = 1e6;
constexpr double kMostSleepSeconds = 60;
constexpr double kMostUntilSeconds = 120;

// Rounds to the nearest frame: 0.5 s is 30 frames, 0.01 s is 0.6 and becomes 1, and 0.008 s is
// 0.48 and becomes none. Callers check the range first so that the result fits an int.
int framesFor(double seconds) { return static_cast<int>(std::lround(seconds / ScriptDriver::kFrameTime)); }

}  // namespace

// Replaces the handler set before. An empty one makes the host command fail with an error.
void ScriptDriver::setHostCommandHandler(HostCommandHandler handler) { hostHandler() = std::move(handler); }

ScriptDriver::ScriptDriver(Director& director, RenderTarget& target, bool drawEveryFrame, std::function<void()> onQuit)
    : director_(director), target_(target), drawEveryFrame_(drawEveryFrame), onQuit_(std::move(onQuit)) {}

// A quote opens a quoted word only at the start of a word. The word ends at the closing quote, so
// "a"b gives two words, while a"b keeps its quote as an ordinary character. An empty pair of
// quotes gives an empty word. False only for a quote that is never closed.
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
          // \n and \t become a newline and a tab; any other escaped character stands for itself,
          // which is how a quote or a backslash gets into a quoted word.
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

// The one place where the script advances the game. The step comes first, so the trace line
// describes the frame just run.
void ScriptDriver::frame() {
  director_.step(kFrameTime);
  if (drawEveryFrame_) target_.present();
  if (trace_) traceFrame();
}

void ScriptDriver::drawIntoTarget() {
  // The window may draw elsewhere; the target gets this one frame.
  RenderContext* attached = director_.getRenderContext();
  director_.setRenderContext(&target_.context());
  director_.drawScene();
  director_.setRenderContext(attached);
}

// Draws the frame anew before hashing, so the hash does not depend on whether frames are being
// drawn. The dump is taken before that drawing.
void ScriptDriver::traceFrame() {
  const std::string dump = dumpScene(director_);
  drawIntoTarget();
  // Room enough: at most 10 digits, two hashes of 16, two spaces and a newline make 45 characters,
  // plus the terminator.
  char line[64];
  std::snprintf(line, sizeof line, "%u %016llx %016llx\n", director_.getTotalFrames(),
                static_cast<unsigned long long>(fnv1a64(dump.data(), dump.size())),
                static_cast<unsigned long long>(target_.frameHash()));
  *trace_ << line;
}

void ScriptDriver::frames(int count) {
  // Checked before each frame, so a game that ends itself is not stepped further by a long count.
  for (int i = 0; i < count && !director_.isEnding(); ++i) frame();
}

int ScriptDriver::runFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read the script\n", path.c_str());
    return 2;
  }
  // The whole file is read before the first command runs, so changing it during the run has no
  // effect.
  std::stringstream text;
  text << in.rdbuf();
  return runText(text.str(), path);
}

int ScriptDriver::runText(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines count too, so the number in an error matches the file.
    ++number;
    // Takes off the carriage return of a script saved with Windows line ends, which would
    // otherwise stay at the end of the rest kept for type.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    // A # opens a comment only as the first character after the indent; later in a line it is an
    // ordinary word or part of one.
    if (start == std::string::npos || line[start] == '#') continue;
    std::vector<std::string> words;
    std::string error;
    const size_t space = line.find_first_of(" \t", start);
    const size_t restAt = space == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", space);
    // The untouched text after the command word, inner and trailing blanks and quotes included,
    // which typeCommand needs; the words have lost that spacing.
    const std::string rest = restAt == std::string::npos ? std::string() : line.substr(restAt);
    if (!tokenize(line, words, error) || !runCommand(Line{words, rest}, error)) {
      std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), number, error.c_str());
      return 2;
    }
    // Both a quit command and a game that ends itself stop the script without an error; the
    // remaining lines are not run.
    if (quit_ || director_.isEnding()) break;
  }
  // Also called when the script simply runs out of lines, but not after an error, which has
  // returned 2 above.
  if (onQuit_) onQuit_();
  return 0;
}

// The script language. Arity is the number of arguments after the command
// word (most = kAny for no limit); usage and help make the --script-help text.
struct ScriptDriver::Command {
  // Negative, so it cannot be mistaken for a real number of arguments.
  static constexpr int kAny = -1;
  const char* name;
  int least;
  int most;
  const char* usage;
  const char* help;
  // The handler, called on the current driver. It may rely on the argument count, which runCommand
  // has checked, and must set the error when it returns false.
  bool (ScriptDriver::*run)(const Line&, std::string&);
};

// Built at the first call and shared by all drivers. runCommand and help() both read it, so a new
// command needs one row and one handler. Names should be unique: the first match wins.
const std::vector<ScriptDriver::Command>& ScriptDriver::commands() {
  static const std::vector<Command> table{
      {"frames", 1, 1, "frames N", "run N frames of 1/60 s", &ScriptDriver::framesCommand},
      {"wait", 1, 1, "wait S", "run S seconds of frames (game time)", &ScriptDriver::waitCommand},
      {"sleep", 1, 1, "sleep S", "run frames in real time for S seconds (at most 60)", &ScriptDriver::sleepCommand},
      {"stall", 1, 1, "stall S",
       "hold still for S seconds of real time (at most 60), running no frame: a test kills the game there, "
       "between two frames",
       &ScriptDriver::stallCommand},
      {"until", 2, 2, "until CONDITION S",
       "run frames in real time until CONDITION holds, an error after S seconds (at most 120); CONDITION is "
       "TEXT (a visible text contains it), state.KEY=VALUE or state.KEY!=VALUE (the screen's state)",
       &ScriptDriver::untilCommand},
      {"tap", 2, 2, "tap X Y", "touch down and up at (X, Y), a frame after each", &ScriptDriver::tapCommand},
      {"drag", 5, 5, "drag X1 Y1 X2 Y2 S", "move a touch from (X1, Y1) to (X2, Y2) over S seconds, then lift it",
       &ScriptDriver::dragCommand},
      {"key", 1, 1, "key back|return|backspace|space", "press and release a key, then a frame",
       &ScriptDriver::keyCommand},
      {"type", 1, Command::kAny, "type TEXT",
       "type the rest of the line (or one quoted argument) into the focused entry box, then a frame",
       &ScriptDriver::typeCommand},
      {"clock", 1, 1, "clock +S|T", "advance the scripted clock by S seconds, or set it to T",
       &ScriptDriver::clockCommand},
      {"shot", 1, 1, "shot FILE.png", "write the current frame as a PNG", &ScriptDriver::shotCommand},
      {"dump", 0, 1, "dump [FILE]", "write the scene as one JSON line to stdout or FILE", &ScriptDriver::dumpCommand},
      {"host", 1, Command::kAny, "host NAME ARGS...", "deliver a host callback on the game thread",
       &ScriptDriver::hostCommand},
      {"trace", 1, 1, "trace FILE",
       "from now on write a line a frame to FILE: the frame number and hashes of the scene dump and of the frame "
       "drawn in software (two runs with the same seed, clock and script write the same lines)",
       &ScriptDriver::traceCommand},
      {"quit", 0, 0, "quit", "save as on leaving and stop", &ScriptDriver::quitCommand},
  };
  return table;
}

std::string ScriptDriver::help() {
  std::string text =
      "Headless scripts: one command a line, 1/60 s frames; points are design units from the top-left, y down;\n"
      "\"#\" starts a comment; arguments may be double-quoted.\n";
  // The longest usage sets the column width, and the shorter ones are padded to it so that the
  // help texts line up.
  size_t width = 0;
  for (const auto& c : commands()) width = std::max(width, std::string(c.usage).size());
  for (const auto& c : commands()) {
    std::string usage = c.usage;
    usage.resize(width, ' ');
    text += "  " + usage + "  " + c.help + "\n";
  }
  return text;
}

namespace {

std::string arguments(int count) { return std::to_string(count) + (count == 1 ? " argument" : " arguments"); }

}  // namespace

bool ScriptDriver::runCommand(const Line& line, std::string& error) {
  const std::string& name = line.words[0];
  for (const auto& c : commands()) {
    if (name != c.name) continue;
    // The command word itself does not count as an argument.
    const int given = static_cast<int>(line.words.size()) - 1;
    if (given < c.least || (c.most != Command::kAny && given > c.most)) {
      // Words the limit to suit the row: frames alone gives "frames takes 1 argument (frames N)",
      // type alone "at least 1 argument", and dump with two files "at most 1 argument".
      const std::string takes = c.least == c.most         ? arguments(c.least)
                                : c.most == Command::kAny ? "at least " + arguments(c.least)
                                : c.least == 0            ? "at most " + arguments(c.most)
                                                          : std::to_string(c.least) + " to " + arguments(c.most);
      error = name + " takes " + takes + " (" + c.usage + ")";
      return false;
    }
    return (this->*c.run)(line, error);
  }
  error = "unknown command: " + name;
  return false;
}

bool ScriptDriver::framesCommand(const Line& line, std::string& error) {
  std::vector<double> n;
  if (!numbers(line, n, error)) return false;
  // Only whole counts pass: 2.5 differs from its floor 2. The upper limit also keeps the cast to
  // int in range.
  if (n[0] < 0 || n[0] != std::floor(n[0]) || n[0] > kMostFrames) {
    error = "frames: not a whole count up to 1000000: " + line.words[1];
    return false;
  }
  frames(static_cast<int>(n[0]));
  return true;
}

bool ScriptDriver::waitCommand(const Line& line, std::string& error) {
  std::vector<double> n;
  if (!numbers(line, n, error)) return false;
  // Compared in frames: 16666 s is 999960 frames and passes, 16667 s is 1000020 and does not.
  if (n[0] < 0 || n[0] / kFrameTime > kMostFrames) {
    error = "wait: not a time from 0 to 16666 seconds: " + line.words[1];
    return false;
  }
  frames(framesFor(n[0]));
  return true;
}

// Runs frames against the steady clock until done() holds, the time is up or the game ends; true
// only when done() held. The condition is looked at before the deadline, so one that already holds
// costs no frame. With no condition the result is false, which sleepCommand ignores.
bool ScriptDriver::realTimeFrames(double seconds, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!director_.isEnding()) {
    if (done && done()) return true;
    if (std::chrono::steady_clock::now() >= end) break;
    frame();
    std::this_thread::sleep_for(std::chrono::duration<double>(kFrameTime));
  }
  // A last look, for a condition that came true in the very frame that ended the game.
  return done && done();
}

bool ScriptDriver::sleepCommand(const Line& line, std::string& error) {
  // Real time, for answers that come from outside (the host, a server):
  // frames keep running, one per 1/60 s of the wall clock.
  std::vector<double> n;
  if (!numbers(line, n, error)) return false;
  if (n[0] < 0 || n[0] > kMostSleepSeconds) {
    error = "sleep: not a time from 0 to 60 seconds: " + line.words[1];
    return false;
  }
  realTimeFrames(n[0], nullptr);
  return true;
}

bool ScriptDriver::stallCommand(const Line& line, std::string& error) {
  std::vector<double> n;
  if (!numbers(line, n, error)) return false;
  if (n[0] < 0 || n[0] > kMostSleepSeconds) {
    error = "stall: not a time from 0 to 60 seconds: " + line.words[1];
    return false;
  }
  // Blocks the calling thread without stepping the director, unlike sleep, which keeps frames
  // running.
  std::this_thread::sleep_for(std::chrono::duration<double>(n[0]));
  return true;
}

bool ScriptDriver::untilCommand(const Line& line, std::string& error) {
  // Like sleep, but only as long as it takes: the answer's arrival, not a
  // guess of the machine's speed, ends the wait.
  DumpCondition condition;
  if (!DumpCondition::parse(line.words[1], condition, error)) {
    error = "until: " + error;
    return false;
  }
  double seconds = 0;
  // Unlike sleep and stall, a time of 0 is refused.
  if (!parseNumber(line.words[2], seconds) || seconds <= 0 || seconds > kMostUntilSeconds) {
    error = "until: not a time above 0 and up to 120 seconds: " + line.words[2];
    return false;
  }
  std::string lastDump;
  // Each look takes a fresh dump and keeps it in lastDump, so the error below can tell what the
  // condition last saw.
  if (realTimeFrames(seconds, [&] { return condition.holds(lastDump = dumpScene(director_)); })) return true;
  // A game that ended while waiting is not an error; runText sees the same flag and stops the
  // script.
  if (director_.isEnding()) return true;
  error = "until: " + condition.text() + " still does not hold after " + line.words[2] + " s (" +
          condition.seen(lastDump) + ")";
  return false;
}

// Script points count y from the top, the game from the bottom: with a visible height of 640, y
// 100 becomes 540.
Vec2 ScriptDriver::designPoint(double x, double y) const {
  return Vec2(static_cast<float>(x), director_.getVisibleSize().height - static_cast<float>(y));
}

bool ScriptDriver::tapCommand(const Line& line, std::string& error) {
  std::vector<double> n;
  if (!numbers(line, n, error)) return false;
  auto* input = director_.getEventDispatcher();
  input->touchBegan(designPoint(n[0], n[1]));
  // Lets a frame pass while the touch is down, so the game sees it held before it is lifted.
  frame();
  input->touchEnded(designPoint(n[0], n[1]));
  frame();
  return true;
}

bool ScriptDriver::dragCommand(const Line& line, std::string& error) {
  std::vector<double> n;
  if (!numbers(line, n, error)) return false;
  if (n[4] < 0 || n[4] / kFrameTime > kMostFrames) {
    error = "drag: not a time from 0 to 16666 seconds: " + line.words[5];
    return false;
  }
  const Vec2 from = designPoint(n[0], n[1]), to = designPoint(n[2], n[3]);
  // At least one step, so a drag of 0 s still sends a move to the end point and the division below
  // is never by zero. A drag of 0.5 s makes 30 moves and, with the frames after the press and the
  // lift, runs 32 frames.
  const int steps = std::max(1, framesFor(n[4]));
  auto* input = director_.getEventDispatcher();
  input->touchBegan(from);
  frame();
  for (int i = 1; i <= steps; ++i) {
    // Counts from 1 to steps, so the last move has t = 1 and reaches the end before the touch is
    // lifted there.
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    input->touchMoved(from + (to - from) * t);
    frame();
  }
  input->touchEnded(to);
  frame();
  return true;
}

bool ScriptDriver::keyCommand(const Line& line, std::string& error) {
  static const std::pair<const char*, KeyCode> keys[] = {{"back", KeyCode::Back},
                                                         {"return", KeyCode::Return},
                                                         {"backspace", KeyCode::Backspace},
                                                         {"space", KeyCode::Space}};
  for (const auto& [name, key] : keys) {
    if (line.words[1] != name) continue;
    auto* input = director_.getEventDispatcher();
    // Press and release both arrive before the frame runs, so the key is not held across one.
    input->keyPressed(key);
    input->keyReleased(key);
    frame();
    return true;
  }
  error = "unknown key: " + line.words[1];
  return false;
}

bool ScriptDriver::typeCommand(const Line& line, std::string&) {
  // One quoted argument is the text as written; otherwise the rest of the line.
  const bool quoted = line.words.size() == 2 && !line.rest.empty() && line.rest[0] == '"';
  director_.getEventDispatcher()->textEntered(quoted ? line.words[1] : line.rest);
  frame();
  return true;
}

bool ScriptDriver::clockCommand(const Line& line, std::string& error) {
  const std::string& word = line.words[1];
  double v = 0;
  // The sign chooses the meaning: +5 moves the clock on by 5 seconds, 5 sets it to 5.
  const bool relative = !word.empty() && word[0] == '+';
  if (!parseNumber(relative ? word.substr(1) : word, v)) {
    error = "clock: not a number: " + word;
    return false;
  }
  if (relative) {
    // Fixes the clock at the present time first, so the advance starts from now and the clock is a
    // scripted one from here on.
    if (!clockIsScripted()) setScriptedClock(nowSeconds());
    advanceClock(v);
  } else {
    setScriptedClock(v);
  }
  return true;
}

bool ScriptDriver::shotCommand(const Line& line, std::string& error) {
  // Draws the current state without running a frame, so a shot does not move the game and works
  // when frames are not being drawn.
  drawIntoTarget();
  if (!target_.writePng(line.words[1])) {
    error = "shot: cannot write " + line.words[1];
    return false;
  }
  return true;
}

bool ScriptDriver::dumpCommand(const Line& line, std::string& error) {
  const std::string json = dumpScene(director_);
  if (line.words.size() == 1) {
    // Flushed at once, so a program reading the output gets the line while the script is still
    // running.
    std::cout << json << '\n' << std::flush;
    return true;
  }
  const std::string& file = line.words[1];
  std::error_code ignored;
  const auto folder = std::filesystem::path(file).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  std::ofstream out(file, std::ios::trunc);
  out << json << '\n';
  // One check covers both steps: a file that did not open leaves the stream failed, and the write
  // does not clear that.
  if (!out) {
    error = "dump: cannot write " + file;
    return false;
  }
  return true;
}

bool ScriptDriver::hostCommand(const Line& line, std::string& error) {
  if (!hostHandler()) {
    error = "host: no host command handler is registered";
    return false;
  }
  // Skips the word host and the callback's name. The table demands at least one argument, so
  // begin() + 2 is at most end().
  const std::vector<std::string> args(line.words.begin() + 2, line.words.end());
  if (!hostHandler()(line.words[1], args, error)) {
    // A reason given by the handler is kept; this text only fills in when it left none.
    if (error.empty()) error = "host " + line.words[1] + " failed";
    return false;
  }
  return true;
}

bool ScriptDriver::traceCommand(const Line& line, std::string& error) {
  const std::string& file = line.words[1];
  std::error_code ignored;
  const auto folder = std::filesystem::path(file).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  // A second trace command replaces the first; the earlier trace stops even if the new file cannot
  // be opened.
  trace_ = std::make_unique<std::ofstream>(file, std::ios::trunc);
  if (!*trace_) {
    // frame() traces whenever trace_ is set, so a stream that failed to open must not stay there.
    trace_.reset();
    error = "trace: cannot write " + file;
    return false;
  }
  return true;
}

bool ScriptDriver::quitCommand(const Line&, std::string&) {
  // Only sets the flag: runText leaves its loop after this command and then calls onQuit_.
  quit_ = true;
  return true;
}

}  // namespace engine
