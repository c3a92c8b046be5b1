#include "engine/storage/catalog_validation.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <utility>

namespace {

constexpr std::int32_t kNodeSize = 16;
constexpr std::int32_t kItemSize = 8;
// Links show a subtree again below each entry linked to it; a sound catalog's walks stay within a
// small multiple of its entries, a crafted one's could grow without end.
constexpr std::uint64_t kMaxWalkFactor = 64;

std::int32_t SlotOf(std::int32_t index) {
  return index / kItemSize;
}

// No position reaches itself through next and first-child links (a run's items lead to each other
// in order and its last item to the run's next), and no walk visits more than kMaxWalkFactor times
// the number of entries.
bool IsAcyclic(const std::vector<std::int32_t>& words, const std::vector<std::int32_t>& positions) {
  // Vertices: one per 8-byte slot of the index file; a plain node uses its first slot, a run item
  // its own slot, a run header leads to its first item.
  std::size_t slots = words.size() / 2;
  std::vector<std::vector<std::int32_t>> edges(slots);
  std::vector<char> is_entry(slots, 0);
  for (std::int32_t at : positions) {
    const std::int32_t* node = &words[at / 4];
    std::size_t vertex = static_cast<std::size_t>(SlotOf(at));
    if (node[2] != -1) {
      is_entry[vertex] = 1;
      if (node[1] >= 0)
        edges[vertex].push_back(SlotOf(node[1]));
      if (node[3] >= 0)
        edges[vertex].push_back(SlotOf(node[3]));
      continue;
    }
    std::int32_t count = node[3];
    std::size_t first_item = vertex + kNodeSize / kItemSize;
    if (count == 0) {
      if (node[1] >= 0)
        edges[vertex].push_back(SlotOf(node[1]));
      continue;
    }
    edges[vertex].push_back(static_cast<std::int32_t>(first_item));
    for (std::int32_t i = 0; i < count; ++i) {
      std::size_t item = first_item + i;
      is_entry[item] = 1;
      const std::int32_t* fields = &words[item * 2];
      if (i + 1 < count)
        edges[item].push_back(static_cast<std::int32_t>(item + 1));
      else if (node[1] >= 0)
        edges[item].push_back(SlotOf(node[1]));
      if (fields[1] >= 0)
        edges[item].push_back(SlotOf(fields[1]));
    }
  }
  // Iterative depth-first search with three colours; on the way back each vertex learns how many
  // entries a walk from it visits (saturating), which links can multiply.
  std::uint64_t entries =
      static_cast<std::uint64_t>(std::count(is_entry.begin(), is_entry.end(), 1));
  const std::uint64_t limit = kMaxWalkFactor * (entries + 1);
  std::vector<std::uint64_t> visits(slots, 0);
  std::vector<char> colour(slots, 0);
  std::vector<std::pair<std::size_t, std::size_t>> stack;
  for (std::size_t start = 0; start < slots; ++start) {
    if (colour[start] != 0)
      continue;
    stack.emplace_back(start, 0);
    colour[start] = 1;
    while (!stack.empty()) {
      auto& [vertex, next_edge] = stack.back();
      if (next_edge < edges[vertex].size()) {
        std::size_t to = static_cast<std::size_t>(edges[vertex][next_edge++]);
        if (colour[to] == 1)
          return false;
        if (colour[to] == 0) {
          colour[to] = 1;
          stack.emplace_back(to, 0);
        }
        continue;
      }
      std::uint64_t total = is_entry[vertex];
      for (std::int32_t to : edges[vertex])
        total = std::min(limit + 1, total + visits[static_cast<std::size_t>(to)]);
      if (total > limit)
        return false;
      visits[vertex] = total;
      colour[vertex] = 2;
      stack.pop_back();
    }
  }
  return true;
}

// Every node but the root lies in a chain that an entry of the node its parent word names starts:
// a chain is found from any of its nodes by going back along next links to its head, and the
// parent node must hold that head as a first child (a plain node, or any item of a run). Links
// point other entries into such chains without changing the parent words, so they pass too. The
// graph is acyclic by now, so the heads are found in one pass.
bool ParentsAgreeWithLinks(const std::vector<std::int32_t>& words,
                           const std::vector<std::int32_t>& positions) {
  const std::size_t slots = words.size() / 2;
  std::vector<std::int32_t> previous(slots, -1);
  auto key = [](std::int32_t holder, std::int32_t head) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(holder)) << 32 |
           static_cast<std::uint32_t>(head);
  };
  std::unordered_set<std::uint64_t> holds;
  for (std::int32_t at : positions) {
    const std::int32_t* node = &words[at / 4];
    if (node[1] >= 0) {
      // A chain has one order: a node is the next of at most one other.
      std::int32_t& before = previous[static_cast<std::size_t>(SlotOf(node[1]))];
      if (before != -1)
        return false;
      before = at;
    }
    if (node[2] != -1) {
      if (node[3] >= 0)
        holds.insert(key(at, node[3]));
      continue;
    }
    for (std::int32_t i = 0; i < node[3]; ++i) {
      std::int32_t first_child = words[(at + kNodeSize + i * kItemSize) / 4 + 1];
      if (first_child >= 0)
        holds.insert(key(at, first_child));
    }
  }
  std::vector<std::int32_t> head(slots, -1);
  auto head_of = [&](std::int32_t at) {
    std::vector<std::int32_t> path;
    std::int32_t found = at;
    while (head[static_cast<std::size_t>(SlotOf(found))] == -1 &&
           previous[static_cast<std::size_t>(SlotOf(found))] != -1) {
      path.push_back(found);
      found = previous[static_cast<std::size_t>(SlotOf(found))];
    }
    if (head[static_cast<std::size_t>(SlotOf(found))] != -1)
      found = head[static_cast<std::size_t>(SlotOf(found))];
    for (std::int32_t on_path : path)
      head[static_cast<std::size_t>(SlotOf(on_path))] = found;
    return found;
  };
  for (std::int32_t at : positions) {
    if (at == 0)
      continue;
    if (!holds.contains(key(words[at / 4], head_of(at))))
      return false;
  }
  return true;
}

}  // namespace

bool IsSoundCatalogIndex(const std::vector<std::int32_t>& words,
                         const std::function<bool(std::int32_t)>& entry_reads) {
  const std::uint64_t length = static_cast<std::uint64_t>(words.size()) * 4;
  if (length < static_cast<std::uint64_t>(kNodeSize) || length % kItemSize != 0)
    return false;
  // Node starts, and for each word-pair offset whether a node starts there.
  std::vector<char> is_node(length / kItemSize, 0);
  std::vector<std::int32_t> positions;
  for (std::uint64_t at = 0; at < length;) {
    if (length - at < static_cast<std::uint64_t>(kNodeSize))
      return false;
    const std::int32_t* node = &words[at / 4];
    is_node[at / kItemSize] = 1;
    positions.push_back(static_cast<std::int32_t>(at));
    std::uint64_t size = kNodeSize;
    if (node[2] == -1) {
      if (node[3] < 0 ||
          static_cast<std::uint64_t>(node[3]) > (length - at - kNodeSize) / kItemSize)
        return false;
      size += static_cast<std::uint64_t>(node[3]) * kItemSize;
    }
    at += size;
  }
  auto names_node = [&](std::int32_t index) {
    return index == -1 || (index >= 0 && static_cast<std::uint64_t>(index) < length &&
                           index % kItemSize == 0 && is_node[index / kItemSize]);
  };
  const std::int32_t* root = &words[0];
  if (root[0] != -1 || root[1] != -1 || root[2] == -1)
    return false;
  for (std::int32_t at : positions) {
    const std::int32_t* node = &words[at / 4];
    if (!names_node(node[0]) || !names_node(node[1]))
      return false;
    if (at != 0 && node[0] == -1)
      return false;
    if (node[2] != -1) {
      if (!names_node(node[3]) || !entry_reads(node[2]))
        return false;
      continue;
    }
    for (std::int32_t i = 0; i < node[3]; ++i) {
      const std::int32_t* item = &words[(at + kNodeSize + i * kItemSize) / 4];
      if (!names_node(item[1]) || !entry_reads(item[0]))
        return false;
    }
  }
  return IsAcyclic(words, positions) && ParentsAgreeWithLinks(words, positions);
}
