#pragma once
// The scene as one JSON line:
// {"frame":N,"scene":"<class of the running screen>","state":{…},"nodes":[…]}
// The running screen is the running scene's first Layer child; "state" is
// what its inspect() writes. Each node has "type", "tag", "z", "visible"
// (effective), "rect" ([x, y, w, h] in design units, top-left origin, y down),
// "opacity" when its displayed opacity is below 255, the members its
// describe() adds ("image", "text", "enabled", "selected", …) and "children".
// "audio" tells the music channel's file and state and the last requests
// made of the audio player ({"event","file","frame"}).
#include <string>

namespace engine {

class Director;
class Node;
class Layer;

std::string dumpScene(Director& director);
// The layer whose class names the running screen, or null.
Layer* runningScreen(Director& director);

}  // namespace engine
