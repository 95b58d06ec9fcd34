#pragma once
// The message a card game shows when the credits cannot cover a stake: the
// toolkit's rising bubble, outlined so it reads over cards and felt alike,
// drifting only a little so it never crosses the table's other texts.
class GraphicsBase;

inline constexpr const char* kCreditsNotSufficient = "Credits are not sufficient";

// (x, y): the bubble's centre from the top-left, y down.
void showCreditsRefusal(GraphicsBase& screen, float x, float y);
