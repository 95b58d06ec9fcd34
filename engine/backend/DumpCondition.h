#pragma once
// A condition on the scene dump, for scripts that wait for something to
// happen (an answer from a server, a screen to open):
//   state.KEY=VALUE    the running screen's state member KEY (dots reach into
//   state.KEY!=VALUE   nested objects and arrays: state.a.b, state.forms.1.x)
//                      is / is not VALUE; strings compare by their text,
//                      numbers by value, true, false and null by name; while
//                      KEY is missing neither holds (it has not appeared yet)
//   TEXT               a visible node's text contains TEXT
#include <rapidjson/fwd.h>

#include <string>
#include <vector>

namespace engine {

class DumpCondition {
 public:
  // False with a reason when the condition is malformed.
  static bool parse(const std::string& text, DumpCondition& out, std::string& error);

  // Whether the condition holds on one dump line (see SceneDump.h).
  bool holds(const std::string& dumpJson) const;
  // The condition as written.
  const std::string& text() const { return text_; }
  // What the condition looked at on one dump, for a wait that timed out: the
  // state member's value, or the visible texts (cut to 1500 bytes).
  std::string seen(const std::string& dumpJson) const;

 private:
  const rapidjson::Value* member(const rapidjson::Value& state) const;

  std::string text_;
  std::vector<std::string> path_;  // empty for a TEXT condition
  std::string value_;
  bool negated_ = false;
};

}  // namespace engine
