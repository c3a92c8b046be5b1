/*
 * Keeps the stream length of each medium and turns stream offsets into medium numbers by summing
 * entries. Media count from 1 and the vector from 0, so Set ignores medium 0 and Get answers 0 for
 * it.
 */
#include "engine/kyvfile/media_size_table.h"

#include <algorithm>
#include <numeric>

void MediaSizeTable::Set(std::uint32_t n, std::uint64_t length) {
  if (n == 0)
    return;
  if (lengths_.size() < n)
    lengths_.resize(n, 0);
  lengths_[n - 1] = length;
}

std::uint64_t MediaSizeTable::Get(std::uint32_t n) const {
  return n >= 1 && n <= lengths_.size() ? lengths_[n - 1] : 0;
}

std::uint64_t MediaSizeTable::Total() const {
  return std::accumulate(lengths_.begin(), lengths_.end(), std::uint64_t{0});
}

std::uint64_t MediaSizeTable::SumBefore(std::uint32_t n) const {
  const std::size_t count = n == 0 ? 0 : std::min<std::size_t>(n - 1, lengths_.size());
  return std::accumulate(lengths_.begin(), lengths_.begin() + static_cast<std::ptrdiff_t>(count),
                         std::uint64_t{0});
}

std::uint32_t MediaSizeTable::FindMedium(std::uint64_t offset) const {
  if (lengths_.empty())
    return 0;
  // With lengths 100 and 50, offset 99 is on medium 1, 100 on medium 2, 150 gives 3, the medium
  // that would come next, and 151 gives 0.
  if (offset == Total())
    return Count() + 1;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < lengths_.size(); ++i) {
    sum += lengths_[i];
    if (offset < sum)
      return static_cast<std::uint32_t>(i + 1);
  }
  return 0;
}

bool MediaSizeTable::AllKnown() const {
  return std::find(lengths_.begin(), lengths_.end(), 0) == lengths_.end();
}
