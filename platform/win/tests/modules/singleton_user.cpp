// A library that counts through the static library's singleton (built twice, as two libraries).
#include "platform/win/tests/modules/singleton/singleton.h"

extern "C" __attribute__((visibility("default"))) int Bump() {
  return ++win_test::SingletonCounter();
}
