// The tree of a version resource as both Win32's version calls and the suite's own version reader
// walk it: each node is its length, its value's length, its type, its key, padding, its value
// and its children, all little-endian and aligned to four bytes.
#ifndef PLATFORM_RES_VERSION_NODE_H_
#define PLATFORM_RES_VERSION_NODE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace win {

struct VersionNode {
  std::size_t start = 0;
  std::size_t end = 0;  // start + its length
  WORD value_length = 0;
  WORD type = 0;  // 1: the value is text, counted in characters
  std::u16string key;
  std::size_t value = 0;
  std::size_t value_bytes = 0;  // cut to what lies inside the node
  std::size_t children = 0;
};

// The little-endian word at `at`.
inline WORD VersionWordAt(const BYTE* block, std::size_t at) {
  return static_cast<WORD>(block[at] | (block[at + 1] << 8));
}

inline std::size_t AlignVersionOffset(std::size_t at) {
  return (at + 3) & ~std::size_t{3};
}

// The node at `at`, which must end by `limit`; nothing when it does not fit or its key does not
// end inside it.
std::optional<VersionNode> ReadVersionNode(const BYTE* block, std::size_t at, std::size_t limit);

// The children of `parent` in order, up to the first that does not fit.
std::vector<VersionNode> VersionNodeChildren(const BYTE* block, const VersionNode& parent);

}  // namespace win

#endif  // PLATFORM_RES_VERSION_NODE_H_
