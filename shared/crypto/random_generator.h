// A source of random key material. A generator given a seed reproduces its bytes: re-seeded, it
// restarts the C run time's sequence from that seed (the one the Windows run time gives, so the
// bytes are the same on every build). A generator made without a seed draws its bytes from the
// operating system's random source, so no two keys it makes are alike or can be foreseen.
#ifndef SHARED_CRYPTO_RANDOM_GENERATOR_H_
#define SHARED_CRYPTO_RANDOM_GENERATOR_H_

#include <cstdint>

class RandomGenerator {
 public:
  // Without a seed of its own; its seed reads as a random number.
  RandomGenerator();
  explicit RandomGenerator(std::uint32_t seed) : seed_(seed), seeded_(true) {}

  void SetSeed(std::uint32_t seed) {
    seed_ = seed;
    seeded_ = true;
  }
  std::uint32_t GetSeed() const { return seed_; }

  // Gives each byte the low byte of the next pseudo-random number of the calling thread. With
  // `reseed` the sequence is restarted from this seed first, so two such fills give the same
  // bytes. Without a seed, every byte comes from the operating system's random source.
  void Fill(unsigned char* buffer, int length, bool reseed) const;

  bool operator==(const RandomGenerator& other) const {
    return seed_ == other.seed_ && seeded_ == other.seeded_;
  }

 private:
  std::uint32_t seed_;
  bool seeded_ = false;
};

#endif  // SHARED_CRYPTO_RANDOM_GENERATOR_H_
