#pragma once
// The small vocabulary every screen speaks, written once: numbers as the
// player reads them, image names built from a screen's image folder, the
// caption unit that text sizes derive from, and the text a notification
// carries.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class Ref;
}

// A whole number as credits, games and the jackpot show ("%.0f"), in full at
// any magnitude.
std::string wholeText(double value);
// A count as bets, lines, counters and wins show ("%d").
inline std::string countText(int32_t value) { return std::to_string(value); }

// An image name from a pattern whose one "%s" takes the screen's image
// folder ("%sbutton1.png" with "leaderboard/" gives "leaderboard/button1.png").
std::string imageName(const char* pattern, std::string_view folder);

// The caption unit: design width ÷ 480 × 21 (35 at the design width of 800).
// Text sizes are this times a factor; where a size must be whole, the screen
// truncates it as its layout says.
float captionUnit(float designWidth);
// The same at the running design width.
float captionUnit();

// The text a notification's object carries (engine::TextRef), or "" for no
// object or one that is not text.
const std::string& notificationText(const engine::Ref* object);
