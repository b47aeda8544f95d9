#include "platform/xbase/Env.h"

namespace xb {

namespace {
const Env byDefault;
}  // namespace

// Constant-initialized, so that it points at the default from the start; the default
// itself is built with the program's other statics, before main and any engine call.
const Env* detail::inForce = &byDefault;

const Env* SetEnv(const Env* env) {
  const Env* before = detail::inForce;
  detail::inForce = env ? env : &byDefault;
  return before;
}

}  // namespace xb
