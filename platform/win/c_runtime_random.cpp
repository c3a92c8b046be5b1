#include "platform/win/c_runtime_random.h"

namespace win {

namespace {

thread_local std::uint32_t state = 1;

}  // namespace

void srand(std::uint32_t seed) {
  state = seed;
}

int rand() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & kRandMaximum);
}

}  // namespace win
