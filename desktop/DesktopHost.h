#pragma once
// The desktop's Java host for one run of the game: reads the host settings,
// starts the embedded VM with ornaly-host.jar (unless --no-host), delivers the
// host's callbacks on the game thread once per frame, lets scripts deliver
// callbacks with `host NAME ARGS…`, and connects the bridge to the player
// record. Without a VM the game runs and host calls return their defaults.
//
// The jar is $ORNALY_HOST_JAR, else ornaly-host.jar beside the executable,
// else ../share/ornaly/ornaly-host.jar beside it.
namespace desktop {

class DesktopHost {
 public:
  // Reads the same command line as engine::runMain (--data-dir, --server,
  // --no-host); a malformed one is left for runMain to report.
  DesktopHost(int argc, char** argv);
  ~DesktopHost();
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

 private:
  bool started_ = false;
};

}  // namespace desktop
