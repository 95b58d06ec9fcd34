/*
 * Prepares the stage for tests of dialogs over a plain screen. The constructor puts pictures of
 * known size into the texture cache before it builds a node, loads the player record, empties the
 * audio log and runs a scene holding one plain owner screen. The lookup helpers share one
 * depth-first search of the node tree and give null when nothing matches, while the effects list
 * is filtered from the audio log.
 */
#include "tests/game/ShellFixture.h"

#include <cstdio>
#include <functional>

#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

namespace shelltest {

namespace {

struct Picture {
  const char* name;
  int width, height;
};
constexpr Picture kPictures[] = {
    {"settingbg.png", 717, 896},
    {"settingstext.png", 201, 50},
    {"closenormal.png", 68, 68},
    {"closefocus.png", 68, 68},
    {"gui/chekbox.png", 50, 50},
    {"gui/chekboxnonfocus.png", 50, 50},
    {"gui/Trackslider.png", 250, 30},
    {"gui/Progressslider.png", 250, 30},
    {"gui/Thumbslider.png", 44, 44},
    {"gui/consent.png", 220, 60},
    {"Paytable.png", 717, 896},
    {"privacy.png", 150, 60},
    {"crossadmain1.png", 800, 1280},
    {"adclose1.png", 70, 70},
    {"adbar1.png", 800, 40},
    {"crossad1.png", 290, 260},
    {"crossad2.png", 290, 260},
    {"crossad3.png", 290, 260},
    {"crossad4.png", 290, 260},
    {"slotbg.png", 800, 1280},
    {"games/gamebase.png", 158, 205},
    {"leaderboard/btexit.png", 150, 70},
    {"leaderboard/btcancel.png", 150, 70},
};

// Tests the root itself before its children, so a matching parent hides matches below it. The
// pointer returned is still owned by the tree.
engine::Node* findNode(engine::Node* root, const std::function<bool(engine::Node*)>& match) {
  if (!root) return nullptr;
  if (match(root)) return root;
  for (const auto& child : root->getChildren())
    if (engine::Node* found = findNode(child.get(), match)) return found;
  return nullptr;
}

}  // namespace

ShellFixture::ShellFixture() {
  for (const Picture& p : kPictures) image(p.name, p.width, p.height);
  // Names run from games/icon01.png to games/icon20.png, the number padded to two digits.
  for (int n = 1; n <= 20; ++n) {
    char icon[32];
    std::snprintf(icon, sizeof icon, "games/icon%02d.png", n);
    image(icon, 72, 72);
  }
  gameData::getData()->load();
  engine::Audio::getInstance()->clearHistory();
  scene_ = engine::Scene::create();
  owner_ = engine::createNode<PlainScreen>();
  scene_->addChild(owner_);
  run(scene_.get());
}

std::vector<std::string> ShellFixture::playedEffects() {
  std::vector<std::string> files;
  for (const auto& played : engine::Audio::getInstance()->history())
    if (played.event == "effect") files.push_back(played.file);
  return files;
}

engine::MenuItemImage* ShellFixture::buttonWithImage(engine::Node* root, const std::string& image) {
  // The search returns a plain node, so the match is cast once more; the predicate accepts only
  // image buttons, and a null result stays null.
  return dynamic_cast<engine::MenuItemImage*>(findNode(root, [&](engine::Node* node) {
    auto* button = dynamic_cast<engine::MenuItemImage*>(node);
    auto* sprite = button ? dynamic_cast<engine::Sprite*>(button->getNormalImage()) : nullptr;
    return sprite && sprite->getTexture() && sprite->getTexture()->getName() == image;
  }));
}

engine::Node* ShellFixture::labelWithText(engine::Node* root, const std::string& text) {
  return findNode(root, [&](engine::Node* node) {
    auto* label = dynamic_cast<engine::Label*>(node);
    return label && label->getString() == text;
  });
}

}  // namespace shelltest
