#pragma once
// Drives the game from a script, one command a line, with fixed 1/60 s frames:
//   frames N | wait S | sleep S (real time) | tap X Y | drag X1 Y1 X2 Y2 S | key back|return|backspace
//   type TEXT | clock +S | shot FILE.png | dump [FILE] | host NAME ARGS… | quit
// Points are design units from the top-left, y down. A tap is a touch down,
// one frame, the touch up and one frame; a drag moves the touch every frame
// over S seconds, then lifts it and runs one frame; key and type run one
// frame after delivering. "#" starts a comment line. Arguments may be
// double-quoted ("a b", with \" \\ \n escapes). A bad line stops the script
// with "FILE:LINE: reason" on stderr and exit status 2.
#include <functional>
#include <string>
#include <vector>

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

 private:
  bool runCommand(const std::vector<std::string>& words, const std::string& rest, std::string& error, bool& quit);
  void frames(int count);
  void frame();

  Director& director_;
  RenderTarget& target_;
  bool drawEveryFrame_;
  std::function<void()> onQuit_;
};

}  // namespace engine
