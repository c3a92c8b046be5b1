#include "shared/crypto/random_generator.h"

#include <random>

#include "platform/win/c_runtime_random.h"

namespace {

std::uint32_t SystemRandom() {
  thread_local std::random_device source;
  return source();
}

}  // namespace

RandomGenerator::RandomGenerator() : seed_(SystemRandom()) {}

void RandomGenerator::Fill(unsigned char* buffer, int length, bool reseed) const {
  if (!seeded_) {
    for (int i = 0; i < length; ++i)
      buffer[i] = static_cast<unsigned char>(SystemRandom());
    return;
  }
  if (reseed)
    win::srand(seed_);
  for (int i = 0; i < length; ++i)
    buffer[i] = static_cast<unsigned char>(win::rand());
}
