/*
 * Keeps one shared set of record accessors, empty at first and replaced whole by each install.
 */
#include "game/host/HostRecord.h"

namespace {

HostRecordAccess& current() {
  static HostRecordAccess access;
  return access;
}

}  // namespace

void setHostRecordAccess(HostRecordAccess access) { current() = std::move(access); }

const HostRecordAccess& hostRecordAccess() { return current(); }
