#include "platform/xbase/Env.h"

namespace xb {

namespace {
const Env* inForce = nullptr;  // null: the default one
}  // namespace

const Env& GetEnv() {
  static const Env byDefault;
  return inForce ? *inForce : byDefault;
}

const Env* SetEnv(const Env* env) {
  const Env* before = &GetEnv();
  inForce = env;
  return before;
}

}  // namespace xb
