// The pseudo-random generator of the Windows C run time (srand and rand), so that a sequence
// started from a given seed is the same on every build, whatever the host's C library does.
// Each thread has its own state, starting from seed 1, as the run time keeps it.
#ifndef PLATFORM_WIN_C_RUNTIME_RANDOM_H_
#define PLATFORM_WIN_C_RUNTIME_RANDOM_H_

#include <cstdint>

namespace win {

// The largest number rand gives (the run time's RAND_MAX).
inline constexpr int kRandMaximum = 0x7FFF;

void srand(std::uint32_t seed);
// The next number of the calling thread's sequence, 0 to kRandMaximum.
int rand();

}  // namespace win

#endif  // PLATFORM_WIN_C_RUNTIME_RANDOM_H_
