#pragma once
// The page's own text field for the game's entry boxes. A phone shows its
// on-screen keyboard only for a focused text element of the page, and the
// game's canvas is none; so while an entry box has the focus, a transparent
// <input> fitted to the box (its kind, capitals, return key and limit; a
// password box's is a password field) lies over it and has the focus, and
// what the player types into it reaches the box (TextEntry.js). When the box
// lets go (Done, a tap elsewhere, Back, another screen) the field is blurred,
// emptied and hidden: no typed text, a password least of all, stays in the
// page.
namespace pagetext {

// Follows the engine's text focus from now on.
void install();

}  // namespace pagetext
