#pragma once
// Drives the game from a script, one command a line, with fixed 1/60 s frames.
// The commands are the table in ScriptDriver.cpp; help() lists them (the
// launcher prints it for --script-help). Points are design units from the
// top-left, y down. "#" starts a comment line. Arguments may be double-quoted
// ("a b", with \" \\ \n escapes). A bad line, or an `until` whose time runs
// out, stops the script with "FILE:LINE: reason" on stderr and exit status 2.
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"

namespace engine {

class Director;
class RenderTarget;

class ScriptDriver {
 public:
  // Handles `host NAME ARGS…`; returns false with a reason for a bad command.
  using HostCommandHandler =
      std::function<bool(const std::string& name, const std::vector<std::string>& args, std::string& error)>;
  static void setHostCommandHandler(HostCommandHandler handler);

  static constexpr float kFrameTime = 1.0f / 60.0f;

  // onQuit runs for `quit` and at the end of the script (the game saves there).
  ScriptDriver(Director& director, RenderTarget& target, bool drawEveryFrame, std::function<void()> onQuit);

  // Exit status: 0 after quit or the last line, 2 after a script error.
  int runFile(const std::string& path);
  int runText(const std::string& text, const std::string& name);

  // Splits a line into words, honouring double quotes.
  static bool tokenize(const std::string& line, std::vector<std::string>& words, std::string& error);

  // The script language: one line per command, its arguments and what it does.
  static std::string help();

  // One script line: its words (the command first) and the text after the
  // command word as written.
  struct Line {
    const std::vector<std::string>& words;
    const std::string& rest;
  };

 private:
  struct Command;
  static const std::vector<Command>& commands();
  bool runCommand(const Line& line, std::string& error);

  bool framesCommand(const Line& line, std::string& error);
  bool waitCommand(const Line& line, std::string& error);
  bool sleepCommand(const Line& line, std::string& error);
  bool stallCommand(const Line& line, std::string& error);
  bool untilCommand(const Line& line, std::string& error);
  bool tapCommand(const Line& line, std::string& error);
  bool dragCommand(const Line& line, std::string& error);
  bool keyCommand(const Line& line, std::string& error);
  bool typeCommand(const Line& line, std::string& error);
  bool clockCommand(const Line& line, std::string& error);
  bool shotCommand(const Line& line, std::string& error);
  bool dumpCommand(const Line& line, std::string& error);
  bool hostCommand(const Line& line, std::string& error);
  bool quitCommand(const Line& line, std::string& error);
  bool traceCommand(const Line& line, std::string& error);

  void frames(int count);
  void frame();
  // Writes the frame's line to the trace: its number and the hashes of the
  // scene dump and of the frame drawn into the target.
  void traceFrame();
  // Draws the running scene into the target (for shot and trace).
  void drawIntoTarget();
  // A script point (top-left origin, y down) in design units (y up).
  Vec2 designPoint(double x, double y) const;
  // One frame per 1/60 s of the wall clock until done() or the time is up;
  // true when done() held.
  bool realTimeFrames(double seconds, const std::function<bool()>& done);

  Director& director_;
  RenderTarget& target_;
  bool drawEveryFrame_;
  std::function<void()> onQuit_;
  bool quit_ = false;
  std::unique_ptr<std::ofstream> trace_;
};

}  // namespace engine
