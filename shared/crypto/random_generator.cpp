#include "shared/crypto/random_generator.h"

#include <cstdlib>
#include <ctime>

RandomGenerator::RandomGenerator() : seed_(static_cast<std::uint32_t>(std::time(nullptr))) {}

void RandomGenerator::Fill(unsigned char* buffer, int length, bool reseed) const {
  if (reseed)
    std::srand(seed_);
  for (int i = 0; i < length; ++i)
    buffer[i] = static_cast<unsigned char>(std::rand());
}
