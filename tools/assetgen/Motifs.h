#pragma once
#include "Draw.h"

#include <cairo.h>

namespace assetgen {

enum class Motif { Coins, GoldBars, Gems, MoneyBag, Dice, Roulette, Star, Cards, Ace, Horseshoe, Clover, Wheel };

// Draws a motif into the square (x, y, size, size).
void drawMotif(cairo_t* cr, Motif motif, double x, double y, double size);

void coinAt(cairo_t* cr, double cx, double cy, double r);
void coinStack(cairo_t* cr, double cx, double bottom, int count, double r);
// A playing card of size w x h turned by `angle` radians about its centre.
void playingCard(cairo_t* cr, double x, double y, double w, double h, double angle, const char* rank, bool red);

}  // namespace assetgen
