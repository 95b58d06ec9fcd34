#pragma once
// Keeps a caption on one line inside its box: a title that would wrap in a
// fixed-width label is drawn in a smaller font instead, so it never spills
// over the artwork above or below it.
#include "engine/scene/Label.h"

// The width the label's text takes on a single line at its current font size.
float singleLineWidth(const engine::Label& label);

// Lowers the label's font size, one point at a time, until its text fits
// `width` on a single line. Labels that already fit are left untouched.
void fitOnOneLine(engine::Label& label, float width);
