/*
 * Checks the small condition language that is asked of a scene dump in JSON. A condition is parsed
 * once, and parse() explains a refusal in its error string. holds() then tests a dump, either by a
 * "state." path compared with = or != or by a search of the visible label texts. seen() describes
 * what the dump held instead, for a wait that timed out.
 */
#include <gtest/gtest.h>

#include "engine/backend/DumpCondition.h"

namespace {

using engine::DumpCondition;

// One dump serves both tables. It has a number, a null, a boolean, an object and an array in the
// state, and a shown, a hidden and a nested label among the nodes.
const char* const kDump =
    R"({"frame":9,"scene":"LoginDialog","state":{"screen":"LoginDialog","credits":1500,"dialog":null,)"
    R"("open":true,"bonus":{"round":2},"forms":[{"message":""},{"message":"Account created"}]},"nodes":[{"type":"Label","visible":true,"text":"Logged in as noor"},)"
    R"({"type":"Label","visible":false,"text":"Hidden words"},)"
    R"({"type":"Node","visible":true,"children":[{"type":"Label","visible":true,"text":"Deep inside"}]}]})";

TEST(DumpCondition, StateMembersAndVisibleTextsAreRead) {
  struct Case {
    const char* condition;
    bool holds;
  };
  // Strings must match whole, so Login does not equal LoginDialog, while numbers compare by value,
  // so 1500 equals 1500.0. A missing member fails both = and !=. An array index is a path step
  // counted from zero: forms has two entries, so 2 is past the end.
  const Case cases[] = {
      {"Logged in", true},
      {"as noor", true},
      {"Hidden words", false},  // not visible
      {"Deep inside", true},    // a child's text
      {"Logged out", false},
      {"state.screen=LoginDialog", true},
      {"state.screen=Login", false},
      {"state.screen!=gameScene", true},
      {"state.screen!=LoginDialog", false},
      {"state.credits=1500", true},
      {"state.credits=1500.0", true},
      {"state.credits=150", false},
      {"state.credits=many", false},
      {"state.dialog=null", true},
      {"state.open=true", true},
      {"state.open=1", false},
      {"state.bonus.round=2", true},
      {"state.bonus.round.x=2", false},
      {"state.missing=x", false},
      {"state.missing!=x", false},  // a missing member has not appeared yet
      {"state.bonus={}", false},    // objects are not compared
      {"state.screen=", false},
      {"state.forms.1.message=Account created", true},
      {"state.forms.0.message!=", false},  // an empty text is still "not yet"
      {"state.forms.1.message!=", true},
      {"state.forms.2.message!=", false},  // past the end is missing
      {"state.forms.x.message=", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    DumpCondition condition;
    std::string error;
    ASSERT_TRUE(DumpCondition::parse(c.condition, condition, error)) << error;
    EXPECT_EQ(condition.holds(kDump), c.holds);
  }
}

TEST(DumpCondition, MalformedConditionsAndDumpsAreRefused) {
  // A path with no operator is refused, not taken as text to search for, and so is a path with an
  // empty step at its start, middle or end.
  for (const char* bad : {"", "state.screen", "state..a=1", "state.=1", "state.a.=1"}) {
    SCOPED_TRACE(bad);
    DumpCondition condition;
    std::string error;
    EXPECT_FALSE(DumpCondition::parse(bad, condition, error));
    EXPECT_FALSE(error.empty());
  }
  DumpCondition condition;
  std::string error;
  ASSERT_TRUE(DumpCondition::parse("Logged in", condition, error));
  // The wanted words are present in these bytes, so a plain search would find them; an unreadable
  // dump must still fail.
  EXPECT_FALSE(condition.holds("{\"nodes\":[{\"text\":\"Logged in\""));  // cut short
  EXPECT_FALSE(condition.holds("[]"));
}

// A wait that timed out says what it saw instead.
TEST(DumpCondition, ATimedOutWaitSaysWhatItSaw) {
  struct Case {
    const char* condition;
    const char* seen;
  };
  // A state condition is answered with the last step of its path and the value found, with strings
  // in quotes. A text condition lists the visible texts in order and leaves "Hidden words" out.
  const Case cases[] = {
      {"state.credits=2000", "credits is 1500"},
      {"state.bonus.round!=2", "round is 2"},
      {"state.forms.1.message=x", "message is \"Account created\""},
      {"state.forms.5.message=x", "message is missing"},
      {"state.nothing=1", "nothing is missing"},
      {"Goodbye", "visible: Logged in as noor | Deep inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    DumpCondition condition;
    std::string error;
    ASSERT_TRUE(DumpCondition::parse(c.condition, condition, error));
    EXPECT_EQ(condition.seen(kDump), c.seen);
  }
  DumpCondition text;
  std::string error;
  ASSERT_TRUE(DumpCondition::parse("Goodbye", text, error));
  EXPECT_EQ(text.seen("{\"nodes\":["), "no readable dump");
}

}  // namespace
