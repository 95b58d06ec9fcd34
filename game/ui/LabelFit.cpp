/*
 * Measures text on a throwaway copy of the label that is given no box, so wrapping in the real
 * label cannot hide the full width.
 */
#include "game/ui/LabelFit.h"

#include <cmath>

namespace {
engine::Ptr<engine::Label> unboxedCopy(const engine::Label& label, float size) {
  return engine::Label::createWithTTF(label.getString(), label.getFontName(), size);
}
}  // namespace

float singleLineWidth(const engine::Label& label) {
  auto probe = unboxedCopy(label, label.getFontSize());
  return probe ? probe->getContentSize().width : 0.f;
}

void fitOnOneLine(engine::Label& label, float width) {
  auto probe = unboxedCopy(label, label.getFontSize());
  if (!probe || probe->getContentSize().width <= width) return;
  // Fonts are opened at whole points, so step by points; 1 point is the floor.
  float size = std::round(label.getFontSize());
  // Each width is measured at the size being tried; text still too wide at 1 point keeps that
  // size.
  while (size > 1.f && probe->getContentSize().width > width) {
    size -= 1.f;
    probe->setFontSize(size);
  }
  label.setFontSize(size);
}
