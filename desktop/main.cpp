#include "DemoApp.h"
#include "engine/backend/Launcher.h"

int main(int argc, char** argv) {
  demo::DemoApp app;
  return engine::runMain(argc, argv, app);
}
