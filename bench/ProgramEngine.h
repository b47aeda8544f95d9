#pragma once
// The engine as the program sets it up when it opens a database: shared access, lock
// enforcement, no read locks, 10 lock attempts 100 ms apart. Null when it cannot start.

#include "platform/xbase/Engine.h"

inline CODE4* ProgramEngine() {
  CODE4* c = d4init_v();
  if (c == nullptr) return nullptr;
  code4accessMode(c, 0);
  code4readOnly(c, 0);
  code4readLock(c, 0);
  code4lockEnforce(c, 1);
  code4lockDelay(c, 100);
  code4lockAttempts(c, 10);
  code4optimizeWrite(c, 0);
  return c;
}
