// A seed of random key material; the bytes come from the process-wide pseudo-random generator.
#ifndef SHARED_CRYPTO_RANDOM_GENERATOR_H_
#define SHARED_CRYPTO_RANDOM_GENERATOR_H_

#include <cstdint>

class RandomGenerator {
 public:
  // Seeded with the current time in seconds.
  RandomGenerator();
  explicit RandomGenerator(std::uint32_t seed) : seed_(seed) {}

  void SetSeed(std::uint32_t seed) { seed_ = seed; }
  std::uint32_t GetSeed() const { return seed_; }

  // Gives each byte the low byte of the next pseudo-random number. With `reseed` the process-wide
  // generator is seeded with this seed first, so two such fills give the same bytes.
  void Fill(unsigned char* buffer, int length, bool reseed) const;

  bool operator==(const RandomGenerator& other) const { return seed_ == other.seed_; }

 private:
  std::uint32_t seed_;
};

#endif  // SHARED_CRYPTO_RANDOM_GENERATOR_H_
