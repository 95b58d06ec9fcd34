#include "tests/game/support/CardTable.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>

#include "engine/platform/NotificationCenter.h"
#include "engine/scene/Label.h"
#include "tests/game/support/ScreenFixture.h"

namespace gametest {

void registerCardGamePictures() {
  struct Picture {
    const char* name;
    int width, height;
  };
  static const Picture kPictures[] = {
      {"gamebg.png", 800, 1280},
      {"banner.png", 800, 170},
      {"videopokertext.png", 640, 80},
      {"screen.png", 800, 436},
      {"screenshine.png", 800, 436},
      {"bottompanel.png", 800, 674},
      {"gamedisplay.png", 236, 110},
      {"star41.png", 80, 80},
      {"setting41.png", 80, 80},
      {"help41.png", 80, 80},
      {"chat41.png", 80, 80},
      {"cashout1.png", 170, 110},
      {"cashout1press.png", 170, 110},
      {"cashout1disabled.png", 170, 110},
      {"bet1.png", 170, 110},
      {"bet1pressed.png", 170, 110},
      {"bet1disabled.png", 170, 110},
      {"betmax.png", 170, 110},
      {"betmaxpressed.png", 170, 110},
      {"betmaxdisabled.png", 170, 110},
      {"deal.png", 224, 136},
      {"dealpressed.png", 224, 136},
      {"dealdisabled.png", 224, 136},
      {"paiddisplay.png", 230, 120},
      {"betdisplay.png", 176, 120},
      {"creditdisplay.png", 312, 120},
      {"lock.png", 76, 40},
      {"lockdisable.png", 76, 40},
      {"unlock.png", 76, 40},
      {"unlockdisable.png", 76, 40},
      {"rules.png", 700, 765},
      {"closebutton.png", 64, 64},
      {"bgmataka.jpg", 800, 1280},
  };
  for (const Picture& picture : kPictures)
    ScreenFixture::image(std::string("videopoker/") + picture.name, picture.width, picture.height);
  // The game looks pictures up by name, so the numbering here has to match: backs run from
  // cardback1 to cardback4.
  for (int design = 1; design <= 4; ++design)
    ScreenFixture::image("videopoker/cardback" + std::to_string(design) + ".png", 130, 182);
  // Four suits of thirteen ranks make 52 faces. Ranks run from 2 to 14 and are written without
  // padding, so suit 3 with rank 14 is "videopoker/c314.png".
  for (int suit = 1; suit <= 4; ++suit)
    for (int rank = 2; rank <= 14; ++rank) {
      char name[64];
      std::snprintf(name, sizeof name, "videopoker/c%d%d.png", suit, rank);
      ScreenFixture::image(name, 130, 182);
    }
  // This name has no folder, so it is a separate entry from "videopoker/banner.png" above and
  // keeps its own height, 120 instead of 170.
  ScreenFixture::image("banner.png", 800, 120);
}

ScoreUpdates::ScoreUpdates() {
  engine::NotificationCenter::instance().addObserver(
      this, [this](engine::Ref*) { ++count; }, "scoreupdate");
}

// The observer holds a bare pointer to this object, so it has to go before the counter does; a
// later post would otherwise write to a dead count.
ScoreUpdates::~ScoreUpdates() { engine::NotificationCenter::instance().removeAllObservers(this); }

rapidjson::Document stateOf(const GraphicsBase& screen) {
  rapidjson::StringBuffer text;
  engine::JsonWriter out(text);
  // The braces are written here because inspect() adds only members to an object that is already
  // open.
  out.StartObject();
  screen.inspect(out);
  out.EndObject();
  rapidjson::Document state;
  // Parse() copies the strings into the document, so the result stays valid after the text buffer
  // is gone.
  state.Parse(text.GetString());
  return state;
}

std::vector<int> deckIndicesOf(const rapidjson::Value& cards) {
  static const char* const kSuits[] = {"Clubs", "Hearts", "Spades", "Diamonds"};
  std::vector<int> indices;
  for (const auto& shown : cards.GetArray()) {
    if (shown.IsNull()) {
      indices.push_back(-1);
      continue;
    }
    int suit = -1;
    for (int s = 0; s < 4; ++s)
      if (std::string(shown["suit"].GetString()) == kSuits[s]) suit = s;
    // Values count from 1 and the position in kSuits is the suit number: Hearts with value 1 gives
    // 1 × 13 + 1 − 1 = 13, Diamonds with value 13 gives 3 × 13 + 13 − 1 = 51.
    indices.push_back(suit * 13 + shown["value"].GetInt() - 1);
  }
  return indices;
}

std::vector<std::string> visibleTexts(const engine::Node& root) {
  std::vector<std::string> texts;
  for (const auto& child : root.getChildren()) {
    // A hidden node hides its whole subtree, so its children are not visited either. The root's
    // own visibility and text are not looked at.
    if (!child->isVisible()) continue;
    if (const auto* label = dynamic_cast<const engine::Label*>(child.get())) texts.push_back(label->getString());
    for (const std::string& text : visibleTexts(*child)) texts.push_back(text);
  }
  return texts;
}

}  // namespace gametest
