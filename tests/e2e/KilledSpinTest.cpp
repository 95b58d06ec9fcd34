// The slot machine killed (-9) at every stage of a spin: before the tap,
// with the reels just set moving, mid-scroll, on the last reel's arrival, on
// the evaluation frame and after it. Restarted on the same data folder, the
// game must hold exactly what a run left to finish holds (credits, games,
// jackpot), and a second restart must pay nothing more.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/EndToEnd.h"

namespace {

using e2e::GameProcess;
using e2e::GameRun;
using e2e::runGame;

constexpr const char* kOnTheMachine = "until state.screen=gameScene 10\n";
constexpr const char* kSpin = "tap 670 1100\n";  // the tap is two frames: down, then up (the spin starts)
constexpr int kLongestSpin = 150;                // frames after the tap by which any spin is evaluated

std::string serverGone() { return "http://127.0.0.1:" + std::to_string(e2e::closedPort()); }

std::string seedArgs(int seed) { return "--seed " + std::to_string(seed); }

// What the store holds of the player's money and play.
struct Holdings {
  std::string credits, games, jackpot;
  bool pending = false;
  bool operator==(const Holdings&) const = default;
};

// A double of the store (kept as its bit pattern) as text, empty when absent.
std::string storedNumber(const GameRun& run, const char* key) {
  const std::string bits = run.stored(key);
  if (bits.empty()) return bits;
  const long long pattern = std::stoll(bits);
  double value = 0;
  std::memcpy(&value, &pattern, sizeof value);
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

Holdings holdings(const GameRun& run) {
  return {storedNumber(run, "score"), storedNumber(run, "games"), storedNumber(run, "jackval"),
          !run.stored("spinpending").empty()};
}

std::ostream& operator<<(std::ostream& out, const Holdings& h) {
  return out << "credits " << h.credits << ", games " << h.games << ", jackpot " << h.jackpot
             << (h.pending ? ", a spin pending" : "");
}

std::string copyOf(const std::string& folder) {
  const std::string copy = e2e::privateFolder("ornaly-e2e-killedspin");
  std::filesystem::copy(folder, copy,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  return copy;
}

// A restart that only comes up on the machine and quits.
GameRun restart(const std::string& folder, int seed) {
  return runGame(std::string(kOnTheMachine) + "frames 2\nquit\n", serverGone(), nullptr, folder, seedArgs(seed));
}

class KilledSpin : public testing::Test {
 protected:
  void SetUp() override {
    auto made = runGame(std::string(kOnTheMachine) + "quit\n", serverGone(), nullptr, "", "--credits 5000");
    ASSERT_EQ(made.status, 0) << made.output;
    start_ = made.dataFolder;
    before_ = holdings(made);
  }

  // The frame after the tap on which the spin was evaluated (its controls back).
  int evaluationFrame(int seed) {
    std::string script = std::string(kOnTheMachine) + kSpin;
    for (int frame = 0; frame <= kLongestSpin; ++frame)
      script += "dump @DATA@/f" + std::to_string(frame) + "\nframes 1\n";
    auto run = runGame(script + "quit\n", serverGone(), nullptr, copyOf(start_), seedArgs(seed));
    EXPECT_EQ(run.status, 0) << run.output;
    for (int frame = 0; frame <= kLongestSpin; ++frame)
      if (e2e::state(run.dump("f" + std::to_string(frame)), "spinning") == "false") return frame;
    ADD_FAILURE() << "the spin never ended";
    return kLongestSpin;
  }

  std::string start_;
  Holdings before_;
};

TEST_F(KilledSpin, AKilledSpinIsFinishedOnceAtTheNextStartAsIfLeftToFinish) {
  for (int seed : {5, 17, 90}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto finished = runGame(std::string(kOnTheMachine) + kSpin + "wait 4\nquit\n", serverGone(), nullptr,
                            copyOf(start_), seedArgs(seed));
    ASSERT_EQ(finished.status, 0) << finished.output;
    const Holdings expected = holdings(finished);
    ASSERT_NE(expected.games, before_.games) << "the spin was played";
    const int evaluated = evaluationFrame(seed);
    ASSERT_GT(evaluated, 3);

    struct Case {
      const char* stage;
      bool spun;   // the tap reached the game
      int frames;  // frames run after the tap before the kill
    };
    const std::vector<Case> cases = {
        {"before the tap", false, 0},
        {"reels just set moving", true, 0},
        {"mid-scroll", true, evaluated / 2},
        {"last reel at rest, not yet evaluated", true, evaluated - 1},
        {"on the evaluation frame", true, evaluated},
        {"after the evaluation", true, evaluated + 30},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.stage);
      const std::string folder = copyOf(start_);
      std::string script = kOnTheMachine;
      if (c.spun) script += std::string(kSpin) + "frames " + std::to_string(c.frames) + "\n";
      script += "dump @DATA@/stalled\nstall 30\nquit\n";
      {
        GameProcess game(script, serverGone(), nullptr, folder, seedArgs(seed));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(folder + "/stalled") && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(std::filesystem::exists(folder + "/stalled")) << "the game never reached the kill";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        game.kill();
      }
      const Holdings want = c.spun ? expected : before_;
      auto first = restart(folder, seed);
      ASSERT_EQ(first.status, 0) << first.output;
      EXPECT_EQ(holdings(first), want) << first.output;
      auto second = restart(folder, seed);
      ASSERT_EQ(second.status, 0) << second.output;
      EXPECT_EQ(holdings(second), want) << "no spin is paid twice";
    }
  }
}

// A damaged spin entry pays nothing, is kept aside, and the game plays on.
TEST_F(KilledSpin, ADamagedSpinEntryIsKeptAsideAndPaysNothing) {
  const std::string folder = copyOf(start_);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder + "/store.sqlite").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(
      sqlite3_exec(db, "INSERT OR REPLACE INTO entries(key, kind, value) VALUES ('spinpending', 4, '{\"symbols\":[1')",
                   nullptr, nullptr, nullptr),
      SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  auto run = restart(folder, 5);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(holdings(run), before_);
  EXPECT_EQ(run.stored("spinpending.damaged"), "{\"symbols\":[1");
  EXPECT_NE(run.output.find("spin in flight is unreadable"), std::string::npos) << run.output;
}

}  // namespace
