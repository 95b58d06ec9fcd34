/*
 * Prepares the slot machine tests for the bonus screens and gives them shortcuts into those
 * screens. The constructor supplies the pictures and registers the screens, so both are in place
 * before a test's SetUp starts a machine. The hub is opened through the machine's own evaluation,
 * and the wheel's result is steered by seeding the shared random generator.
 */
#include "tests/game/BonusFixture.h"

#include <cmath>

#include "engine/core/Seams.h"
#include "engine/platform/KeyValueStore.h"
#include "game/bonus/BonusScreens.h"
#include "game/bonus/FortuneWheel.h"

namespace gametest {

namespace {

struct Picture {
  const char* name;
  int width, height;
};

constexpr Picture kPictures[] = {
    {"bonus/pop-bg.png", 686, 962},
    {"bonus/close-nor.png", 180, 76},
    {"bonus/close-focus.png", 180, 76},
    {"bonus/closebonus.png", 70, 70},
    {"bonus/iconvideopoker.png", 80, 80},
    {"bonus/wheelicon.png", 80, 80},
    {"bonus/bigbet.png", 80, 80},
    {"bonus/wheel/bgwof.png", 686, 522},
    {"bonus/wheel/bgwofstrip.png", 572, 80},
    {"bonus/wheel/boxwof.png", 190, 58},
    {"bonus/wheel/closewof.png", 56, 56},
    {"bonus/wheel/new-spin-nor.png", 200, 70},
    {"bonus/wheel/new-spin-focus.png", 200, 70},
    {"bonus/wheel/new-spin-disable.png", 200, 70},
    {"bonus/wheel/spinagain-nor.png", 200, 70},
    {"bonus/wheel/spinagain-focus.png", 200, 70},
    {"bonus/wheel/spinagain-disable.png", 200, 70},
    {"bonus/wheel/nospins.png", 44, 40},
    {"bonus/wheel/point.png", 56, 70},
    {"bonus/wheel/starwof.png", 40, 40},
    {"bonus/wheel/starwof1.png", 40, 40},
    {"bonus/wheel/wheel-back.png", 280, 498},
    {"bonus/wheel/wheelfortune.png", 378, 378},
    {"gift.png", 200, 200},
    {"giftopen.png", 200, 200},
    {"hand.png", 130, 231},
    {"coin11.png", 200, 200},
    {"gold.png", 200, 200},
    {"gems.png", 200, 200},
    {"doller.png", 200, 200},
};

}  // namespace

BonusFixture::BonusFixture() {
  for (const Picture& picture : kPictures) image(picture.name, picture.width, picture.height);
  registerBonusScreens();
}

void BonusFixture::evaluate() { machine()->determinWin(); }

// A count of 0 makes the next evaluation offer the hub. The result is null if that evaluation
// opened no hub, so callers check it before use.
BonusScene* BonusFixture::openHub() {
  machine()->bonusCountdown = 0;
  evaluate();
  frames(kZoomFrames);
  return dialogOf<BonusScene>();
}

void BonusFixture::holdGiftBack() {
  engine::KeyValueStore::shared().setDouble(GiftScene::kShownKey, std::trunc(engine::nowSeconds()));
}

// Tries seeds from 1 upwards and draws until a segment differs; && stops further draws after the
// first mismatch. On a match it seeds again, because the trial used up the very draws the caller
// wants. Nothing else may draw between this call and the spin. A return of 0 means failure, as 0
// is not among the seeds tried.
uint64_t BonusFixture::seedForSegments(const std::vector<int>& segments) {
  constexpr uint64_t kMostSeeds = 1'000'000;
  for (uint64_t seed = 1; seed <= kMostSeeds; ++seed) {
    engine::seedRandom(seed);
    bool match = true;
    for (int segment : segments) match = match && bonus::drawWheelSegment() == segment;
    if (match) {
      engine::seedRandom(seed);
      return seed;
    }
  }
  ADD_FAILURE() << "no seed gives these segments";
  return 0;
}

}  // namespace gametest
