#include "platform/res/version_node.h"

namespace win {

std::optional<VersionNode> ReadVersionNode(const BYTE* block, std::size_t at, std::size_t limit) {
  if (at + 6 > limit)
    return std::nullopt;
  VersionNode node;
  node.start = at;
  node.end = at + VersionWordAt(block, at);
  node.value_length = VersionWordAt(block, at + 2);
  node.type = VersionWordAt(block, at + 4);
  if (node.end > limit || node.end < at + 6)
    return std::nullopt;
  std::size_t p = at + 6;
  for (;; p += 2) {
    if (p + 2 > node.end)
      return std::nullopt;
    char16_t c = VersionWordAt(block, p);
    if (!c)
      break;
    node.key.push_back(c);
  }
  node.value = AlignVersionOffset(p + 2);
  node.value_bytes = node.type == 1 ? 2 * std::size_t{node.value_length} : node.value_length;
  if (node.value + node.value_bytes > node.end)
    node.value_bytes = node.value > node.end ? 0 : node.end - node.value;
  node.children = AlignVersionOffset(node.value + node.value_bytes);
  return node;
}

std::vector<VersionNode> VersionNodeChildren(const BYTE* block, const VersionNode& parent) {
  std::vector<VersionNode> children;
  for (std::size_t at = parent.children; at + 6 <= parent.end;) {
    auto child = ReadVersionNode(block, at, parent.end);
    if (!child)
      break;
    children.push_back(*child);
    at = AlignVersionOffset(child->end);
  }
  return children;
}

}  // namespace win
