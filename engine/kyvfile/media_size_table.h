// The number of stream bytes held on each medium of a set, entry n-1 for medium n.
#ifndef ENGINE_KYVFILE_MEDIA_SIZE_TABLE_H_
#define ENGINE_KYVFILE_MEDIA_SIZE_TABLE_H_

#include <cstdint>
#include <vector>

class MediaSizeTable {
 public:
  // Grows the table with zero entries up to medium `n` (from 1).
  void Set(std::uint32_t n, std::uint64_t length);
  std::uint64_t Get(std::uint32_t n) const;
  std::uint32_t Count() const { return static_cast<std::uint32_t>(lengths_.size()); }
  std::uint64_t Total() const;
  // The entries of media 1 to n-1: the stream offset at which medium n begins.
  std::uint64_t SumBefore(std::uint32_t n) const;
  // The medium holding stream offset `offset`: Count + 1 for the total, else the first medium
  // whose running sum lies above it, else 0 (also for an empty table).
  std::uint32_t FindMedium(std::uint64_t offset) const;
  // No zero entry.
  bool AllKnown() const;
  void Clear() { lengths_.clear(); }

 private:
  std::vector<std::uint64_t> lengths_;
};

#endif  // ENGINE_KYVFILE_MEDIA_SIZE_TABLE_H_
