// The run's error trap: absorbed failures noted in LastError, the others
// ending the run; the STOP key acted on between whole operations.
#include "runtime/runtime.h"

bool IsAbsorbed(int failure) {
  switch (failure) {
    case dos::kBadName: case dos::kFileNotFound: case dos::kNotReady:
    case dos::kAccess: case dos::kPathNotFound:
      return true;
    default:
      return false;
  }
}

bool RunContext::Trap(int failure) {
  if (failure == dos::kOk) return true;
  return Trap(failure, dos::Path());
}

bool RunContext::Trap(int failure, const dos::Path& path) {
  if (failure == dos::kOk) return true;
  LastError = failure;
  if (IsAbsorbed(failure)) return false;
  throw FatalFailure{failure, path};
}

void CheckStopKey() {
  if (dos::Host().StopPressed()) throw StopKeyPressed{};
}
