#include "platform/win/tests/modules/singleton/singleton.h"

namespace win_test {

int& SingletonCounter() {
  static int counter = 0;
  return counter;
}

}  // namespace win_test
