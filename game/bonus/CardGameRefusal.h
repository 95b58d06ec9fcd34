#pragma once
// The message a card game shows when the credits cannot cover a stake: the
// toolkit's refusal bubble (outlined, so it reads over cards and felt alike;
// a new refusal replaces the last), rising 100 units.
class GraphicsBase;

inline constexpr const char* kCreditsNotSufficient = "Credits are not sufficient";

// (x, y): the bubble's centre from the top-left, y down.
void showCreditsRefusal(GraphicsBase& screen, float x, float y);
