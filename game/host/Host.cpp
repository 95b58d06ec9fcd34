/*
 * Holds the one installed Host, created on first use; setHost swaps it and passes ownership of the
 * old one to the caller.
 */
#include "game/host/Host.h"

namespace {

std::unique_ptr<Host>& current() {
  static std::unique_ptr<Host> installed = std::make_unique<Host>();
  return installed;
}

}  // namespace

Host& host() { return *current(); }

std::unique_ptr<Host> setHost(std::unique_ptr<Host> next) {
  std::unique_ptr<Host> previous = std::move(current());
  current() = next ? std::move(next) : std::make_unique<Host>();
  return previous;
}
