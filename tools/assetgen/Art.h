#pragma once
// The picture families of the game, one function per screen folder.
#include "AssetSet.h"
#include "Draw.h"
#include "Text.h"

#include <string>

namespace assetgen {

void drawSlotMachine(AssetSet& set);  // theme1/, reel symbols, hold/nudge, win signs, coin
void drawShell(AssetSet& set);        // splash, settings, help, cross promotion, exit list, ad banner
void drawOnline(AssetSet& set);       // leaderboard/ folder: form widgets, boards, login
void drawBonusHub(AssetSet& set);     // bonus/ and the gift box
void drawWheel(AssetSet& set);        // bonus/wheel/
void drawCardGames(AssetSet& set);    // videopoker/: cards, machine, between-cards table

// Reel symbol `index` (0..9) drawn into the box (x, y, w, h); the pay table uses it too.
void drawSymbol(cairo_t* cr, int index, double x, double y, double w, double h);
inline constexpr int symbolCount = 10;
inline constexpr int symbolWidth = 100, symbolHeight = 96;

// Pictures shared by several folders.
void labelledButton(AssetSet& set, const std::string& name, int w, int h, const std::string& text, ButtonLook look,
                    TextStyle style);
void closeButton(AssetSet& set, const std::string& name, int size, bool focus);
// A gold menu icon ("trophy", "help", "gear", "chat") about 36 units wide at scale 1.
void menuIcon(cairo_t* cr, double cx, double cy, double scale, const std::string& icon);
void transparent(AssetSet& set, const std::string& name, int w, int h);

}  // namespace assetgen
