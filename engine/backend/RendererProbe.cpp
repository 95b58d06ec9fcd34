/*
 * Decides once per process whether windows should skip OpenGL. probeWindowRenderer forks a child
 * that opens a hidden GL window and sends the driver's name through a pipe; the parent matches it
 * against known software rasterisers and keeps the verdict in softwareOnly, which
 * windowWantsSoftwareRenderer returns. Without a probe or an answer the verdict stays false.
 */
#include "engine/backend/RendererProbe.h"

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

bool probed = false;
bool softwareOnly = false;

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
constexpr int kProbeMilliseconds = 3000;

// In the child: the GL_RENDERER of a hidden window's context, or nothing.
[[noreturn]] void reportRenderer(int out) {
  std::string name;
  if (SDL_Init(SDL_INIT_VIDEO) == 0) {
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // Creating the context also makes it current, which glGetString needs.
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = context ? reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")) : nullptr;
    if (const unsigned char* text = getString ? getString(kGlRenderer) : nullptr)
      name = reinterpret_cast<const char*>(text);
  }
  if (!name.empty() && write(out, name.data(), name.size()) < 0) _exit(1);
  // _exit skips the exit handlers and static destructors copied from the parent.
  _exit(0);
}

// The child's answer, or "" when it gave none in time.
std::string askChild() {
  int fds[2];
  if (pipe(fds) != 0) return "";
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return "";
  }
  if (child == 0) {
    close(fds[0]);
    reportRenderer(fds[1]);
  }
  // With the parent's write end closed, read returns 0 once the child exits.
  close(fds[1]);
  std::string answer;
  pollfd readable{fds[0], POLLIN, 0};
  char buffer[256];
  // The limit applies to each wait, not to the whole exchange.
  while (poll(&readable, 1, kProbeMilliseconds) > 0) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  // Ends a child stuck in its driver, so the waitpid that reaps it cannot hang.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return answer;
}

}  // namespace

bool isSoftwareGlRenderer(const char* name) {
  // Matches anywhere in the name, case-sensitively.
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "swrast"})
    if (std::strstr(name, software)) return true;
  return false;
}

void probeWindowRenderer() {
  if (probed) return;
  probed = true;
  if (const char* chosen = std::getenv("SDL_RENDER_DRIVER"); chosen && *chosen) return;
  const std::string renderer = askChild();
  softwareOnly = !renderer.empty() && isSoftwareGlRenderer(renderer.c_str());
  logf(LogLevel::Debug, "engine", "OpenGL renderer: %s; the window draws with %s",
       renderer.empty() ? "none" : renderer.c_str(),
       softwareOnly ? "SDL's software renderer" : "the accelerated renderer");
}

bool windowWantsSoftwareRenderer() { return softwareOnly; }

}  // namespace engine
