#pragma once
// Which renderer a desktop window should use. Where the only OpenGL is a
// software rasteriser (Mesa's llvmpipe: no GPU, a remote or virtual display
// such as Xvfb), SDL's own software renderer draws this 2D game with less
// CPU, and without the tens of megabytes that the GL driver and its compiler
// keep resident. The OpenGL driver is asked in a child process so that it
// never loads into this one.
namespace engine {

// Probes once and remembers the answer; call it before the program starts
// threads (the launcher calls it for window runs if nobody has). SDL's own
// SDL_RENDER_DRIVER variable, when set, decides instead.
void probeWindowRenderer();

// True after a probe found only a software OpenGL.
bool windowWantsSoftwareRenderer();

// Whether an OpenGL renderer name (GL_RENDERER) is a software rasteriser.
bool isSoftwareGlRenderer(const char* name);

}  // namespace engine
