// The wheel picture puts each prize where the wheel screen's turn brings it:
// a spin that lands on segment k turns the picture clockwise by
// trunc((k + 16) * 22.5) degrees, and the segment then under the pointer must be
// the one whose prize is paid.
#include "AssetFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace assets_test {
namespace {

// The prize of each segment as the wheel screen pays it.
const char* const paidPrize[16] = {"SPIN AGAIN",   "300", "700", "100", "900", "20",   "1200", "400",
                                   "JACKPOT STAR", "600", "200", "800", "50",  "1000", "250",  "500"};

// Where the wheel screen places its pictures (top-left corners, y down).
constexpr double screenCentreY = 640;
constexpr double wheelLeft = 51, wheelTop = screenCentreY - 153;
constexpr double pointerLeft = 212, pointerTop = screenCentreY - 198;

struct Segment {
    int number;
    double centre, halfWidth;
    uint32_t color;
    std::string prize;
};

std::vector<Segment> readSegments() {
    std::vector<Segment> out;
    std::istringstream lines(readText(assetsDir() / "wheel-segments.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        Segment s;
        std::string color;
        f >> s.number >> s.centre >> s.halfWidth >> color;
        std::getline(f >> std::ws, s.prize);
        s.color = static_cast<uint32_t>(std::stoul(color, nullptr, 16));
        out.push_back(s);
    }
    return out;
}

// Clockwise angle in [0, 360) of a point of the picture seen from its centre.
double clockwiseFromTop(double dx, double dy) {
    double a = std::atan2(dx, -dy) * 180 / M_PI;
    return a < 0 ? a + 360 : a;
}

double angularDistance(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360);
    return std::min(d, 360 - d);
}

int colorDistance(const uint8_t* px, uint32_t c) {
    return std::abs(px[0] - int((c >> 16) & 0xff)) + std::abs(px[1] - int((c >> 8) & 0xff)) +
           std::abs(px[2] - int(c & 0xff));
}

struct Geometry {
    Picture wheel;
    double centreX, centreY;  // on screen
    double tipX, tipY;        // pointer tip on screen
};

Geometry geometry() {
    const auto wheel = readPng(assetsDir() / "gfx/bonus/wheel/wheelfortune.png");
    const auto pointer = readPng(assetsDir() / "gfx/bonus/wheel/point.png");
    EXPECT_TRUE(wheel && pointer);
    if (!wheel || !pointer) return {};
    Geometry g{*wheel, wheelLeft + wheel->width / 2.0, wheelTop + wheel->height / 2.0, 0, 0};
    // the tip is the lowest inked row of the pointer, at the middle of its ink
    for (int y = pointer->height - 1; y >= 0 && g.tipY == 0; --y) {
        int first = -1, last = -1;
        for (int x = 0; x < pointer->width; ++x) {
            if (pointer->at(x, y)[3] <= 128) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first >= 0) {
            g.tipX = pointerLeft + (first + last + 1) / 2.0;
            g.tipY = pointerTop + y + 1;
        }
    }
    return g;
}

TEST(WheelPicture, SegmentTableHoldsThePaidPrizesAroundTheFullCircle) {
    const auto segments = readSegments();
    ASSERT_EQ(segments.size(), 16u);
    double covered = 0;
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(segments[k].number, k);
        EXPECT_EQ(segments[k].prize, paidPrize[k]) << "segment " << k;
        covered += 2 * segments[k].halfWidth;
        const Segment& next = segments[(k + 1) % 16];
        EXPECT_NE(segments[k].color, next.color) << "neighbours " << k << " and " << next.number << " look alike";
        EXPECT_NEAR(angularDistance(segments[k].centre, next.centre), segments[k].halfWidth + next.halfWidth, 0.01);
    }
    EXPECT_NEAR(covered, 360, 0.01);
}

TEST(WheelPicture, PointerStandsAboveTheTurningCentre) {
    const Geometry g = geometry();
    ASSERT_EQ(g.wheel.width, g.wheel.height) << "the wheel must be round to turn in place";
    EXPECT_NEAR(g.tipX, g.centreX, 1.0);
    const double reach = g.centreY - g.tipY;
    // the tip reaches into the ring of prizes, neither short of the rim nor into the hub
    EXPECT_LT(reach, g.wheel.width / 2.0 - 4);
    EXPECT_GT(reach, g.wheel.width / 4.0);
}

TEST(WheelPicture, TheSegmentUnderThePointerIsThePrizePaid) {
    const Geometry g = geometry();
    const auto segments = readSegments();
    ASSERT_EQ(segments.size(), 16u);
    const double reach = g.centreY - g.tipY;
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE("segment " + std::to_string(k));
        // the screen turns the picture clockwise by this many whole degrees
        const double turn = std::trunc((k + 16) * 22.5) * M_PI / 180;
        // screen point under the tip, relative to the centre, turned back into the picture
        const double sx = g.tipX - g.centreX, sy = g.tipY - g.centreY;
        const double px = sx * std::cos(turn) + sy * std::sin(turn);
        const double py = -sx * std::sin(turn) + sy * std::cos(turn);
        const double angle = clockwiseFromTop(px, py);
        int under = -1;
        for (const Segment& s : segments)
            if (angularDistance(angle, s.centre) < s.halfWidth) under = s.number;
        ASSERT_EQ(under, k);
        EXPECT_EQ(segments[under].prize, paidPrize[k]);
        // the picture's own colour on that ray is the segment's, not a neighbour's
        const double r = reach * 0.6;
        const double ux = g.wheel.width / 2.0 + r * px / reach, uy = g.wheel.height / 2.0 + r * py / reach;
        const uint8_t* pixel = g.wheel.at(static_cast<int>(ux), static_cast<int>(uy));
        int nearest = -1, best = 1 << 30;
        for (const Segment& s : segments)
            if (colorDistance(pixel, s.color) < best) {
                best = colorDistance(pixel, s.color);
                nearest = s.number;
            }
        EXPECT_LT(best, 60);
        EXPECT_EQ(segments[nearest].color, segments[k].color);
    }
}

}  // namespace
}  // namespace assets_test
