/*
 * Puts the game into one known state before a slot machine test: pictures of fixed size, a record
 * with 500 credits and a stake of one, a seeded random source and a fixed clock. These must be set
 * before startMachine builds the scene, because the machine reads the record and draws its first
 * symbols then. The destructor resets the director and the registered screens, so neither carries
 * over to the next test.
 */
#include "tests/game/SlotMachineFixture.h"

#include "engine/core/Seams.h"
#include "game/slot/MachineScreens.h"
#include "game/state/gameData.h"

namespace gametest {

namespace {

struct Picture {
  const char* name;
  int width, height;
};

constexpr Picture kPictures[] = {
    {"theme1/BG.png", 800, 1280},
    {"theme1/Top.png", 800, 125},
    {"theme1/middle.png", 800, 637},
    {"theme1/slotbackactive.png", 816, 420},
    {"theme1/bottom.png", 820, 556},
    {"theme1/wheel1.png", 225, 190},
    {"theme1/hold.png", 40, 20},
    {"hold.png", 40, 20},
    {"held.png", 40, 20},
    {"nudge.png", 40, 20},
    {"theme1/CashOut1.png", 166, 92},
    {"theme1/CashOut2.png", 166, 92},
    {"theme1/SingleLine1.png", 166, 92},
    {"theme1/SingleLine2.png", 166, 92},
    {"theme1/Bet1.png", 166, 92},
    {"theme1/Bet2.png", 166, 92},
    {"theme1/Spin1.png", 166, 92},
    {"theme1/Spin2.png", 166, 92},
    {"theme1/trans1.png", 80, 66},
    {"theme1/goback.png", 52, 52},
    {"jackpot2.png", 290, 60},
    {"freespins.png", 290, 60},
    {"coin.png", 48, 48},
};

}  // namespace

SlotMachineFixture::SlotMachineFixture() {
  for (const Picture& picture : kPictures) image(picture.name, picture.width, picture.height);
  // The number is appended to item1, so the names run from item11.png to item110.png.
  for (int k = 1; k <= 10; ++k) image("item1" + std::to_string(k) + ".png", 100, 96);
  gameData& record = *gameData::getData();
  record.score = 500;
  record.games = 0;
  record.bet = 1;
  record.lines = 1;
  record.skin = 1;
  record.theme = 1;
  record.bonus = true;
  record.chTarget = 0;
  record.chgames = 0;
  record.challengescore = 0;
  // Static members outlive a machine, so a value left by an earlier test would otherwise leak into
  // this one.
  gameScene::ProgressiveJackpot = 0;
  gameScene::isFirst = true;
  machineScreens() = MachineScreens{};
  engine::seedRandom(kSeed);
  engine::setScriptedClock(kClock);
  engine::Audio::getInstance()->clearHistory();
}

SlotMachineFixture::~SlotMachineFixture() {
  director()->reset();
  machineScreens() = MachineScreens{};
}

gameScene* SlotMachineFixture::startMachine() {
  auto scene = gameScene::scene();
  // The pointer is not owning: the running scene keeps the machine, and after director()->reset()
  // it must not be used until startMachine has set it anew.
  machine_ = scene->getChildren().empty() ? nullptr : dynamic_cast<gameScene*>(scene->getChildren()[0].get());
  run(scene.get());
  return machine_;
}

void SlotMachineFixture::showSymbol(int row, int column, int symbol) const {
  wheelLayer& reel = *machine_->reelRows[static_cast<size_t>(row)][static_cast<size_t>(column)];
  // There is no break, so the last matching place on the strip wins; a symbol that is not on the
  // strip leaves the reel as it was.
  for (size_t i = 0; i < reel.strip.size(); ++i)
    if (reel.strip[i]->itemIndex == symbol) reel.shownIndex = static_cast<int32_t>(i);
}

std::vector<std::string> SlotMachineFixture::effectsPlayed() {
  std::vector<std::string> files;
  for (const auto& played : engine::Audio::getInstance()->history())
    if (played.event == "effect") files.push_back(played.file);
  return files;
}

}  // namespace gametest
