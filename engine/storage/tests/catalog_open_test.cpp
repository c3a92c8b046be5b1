// A saved catalog comes from a file or a peer: Open answers false for one whose nodes could loop
// or reach outside the catalog.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/storage/tests/catalog_test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

void PutWord(Bytes& out, std::uint32_t word) {
  // The low byte goes first: 0xFFFFFFFE is written as FE FF FF FF.
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<unsigned char>(word >> (8 * i)));
}

// Data file: "<root>" at 0, key "a" at 11, then 8 bytes announcing a name of 0xFFFFFFFF bytes.
Bytes DataFile() {
  // An entry is four bytes of flags, a length byte and the name, so the root takes 4 + 1 + 6 = 11
  // bytes and "a" ends at 17, where the unreadable entry starts. Its length byte 0xFF and word
  // 0xFFFF lead on to a 32-bit length far beyond the bytes that remain.
  Bytes data = {0x20, 0, 0, 0, 6, '<', 'r', 'o', 'o', 't', '>', 0x20, 0, 0, 0, 1, 'a'};
  data.insert(data.end(), {0x20, 0, 0, 0, 0xFF, 0xFF, 0xFF});
  PutWord(data, 0xFFFFFFFE);
  return data;
}

Bytes SavedCatalog(const std::vector<std::int32_t>& index, std::size_t extra_index_bytes = 0) {
  // Index and data each follow a five-byte tag and a 32-bit length in bytes. The extra zero bytes
  // are counted in the index length, so that only the shape of the index is wrong.
  Bytes saved = {'C', 't', 'I', '0', 0};
  PutWord(saved, static_cast<std::uint32_t>(index.size() * 4 + extra_index_bytes));
  for (std::int32_t word : index)
    PutWord(saved, static_cast<std::uint32_t>(word));
  saved.insert(saved.end(), extra_index_bytes, 0);
  Bytes data = DataFile();
  saved.insert(saved.end(), {'C', 't', 'D', '0', 0});
  PutWord(saved, static_cast<std::uint32_t>(data.size()));
  saved.insert(saved.end(), data.begin(), data.end());
  return saved;
}

TEST(CatalogOpenTest, SoundCatalogOpens) {
  ShareableReferenceCounterPtr<ValueCatalog> catalog(new ValueCatalog(nullptr, false));
  // A node is four words: parent, next sibling, data offset and first child, with -1 for none.
  // Links are byte offsets into the index, so the node after the root is at 16; its data offset 11
  // is key "a".
  ASSERT_EQ(LoadCatalog(*catalog, SavedCatalog({-1, -1, 0, 16, 0, -1, 11, -1})), 0);
  EXPECT_TRUE(catalog->Find(ValuePath("a"), 0, false, false)->IsValid());
  // A run of two items, the first with a child below.
  ShareableReferenceCounterPtr<ValueCatalog> run(new ValueCatalog(nullptr, false));
  // A data word of -1 makes the node at 16 a run, and its last word counts the items. They follow
  // as pairs of data and child at 32 and 40, so the next node is at 48. That child of the first
  // item gives the run's offset 16 as its parent, not the item's 32.
  EXPECT_EQ(LoadCatalog(*run, SavedCatalog({-1, -1, 0, 16,                 //
                                            0, -1, -1, 2, 11, 48, 11, -1,  //
                                            16, -1, 11, -1})),
            0);
  EXPECT_EQ(run->GetRootIterator()->GetChildCount(), 2);
  EXPECT_EQ(run->Find(ValuePath("a\\a"), 0, false, false)->GetPath().GetString(), "a\\a");
}

TEST(CatalogOpenTest, CorruptNodesAreRefused) {
  // Each index departs from the sound ones above in its links, counts, offsets or length. In the
  // ring, for example, 16 names 32 as its next and 32 names 16; in the skipped level, the node at
  // 32 is reached through 16 but gives the root as parent.
  struct Case {
    const char* what;
    std::vector<std::int32_t> index;
    // Only the ragged case sets this: 32 bytes of nodes and 4 more make 36, which is no whole
    // number of 16-byte nodes.
    std::size_t extra = 0;
  } cases[] = {
      {"sibling of itself", {-1, -1, 0, 16, 0, 16, 11, -1}},
      {"child is the root", {-1, -1, 0, 16, 0, -1, 11, 0}},
      {"two siblings in a ring", {-1, -1, 0, 16, 0, 32, 11, -1, 0, 16, 11, -1}},
      {"run item links back to its run", {-1, -1, 0, 16, 0, -1, -1, 2, 11, 16, 11, -1}},
      {"misaligned child", {-1, -1, 0, 4, 0, -1, 11, -1}},
      {"child inside a run's items", {-1, -1, 0, 16, 0, -1, -1, 2, 11, -1, 11, -1, 0, -1, 11, 32}},
      {"child past the end", {-1, -1, 0, 64, 0, -1, 11, -1}},
      {"negative child", {-1, -1, 0, -16, 0, -1, 11, -1}},
      {"run count beyond the index", {-1, -1, 0, 16, 0, -1, -1, 1000}},
      {"negative run count", {-1, -1, 0, 16, 0, -1, -1, -2}},
      {"data past the end", {-1, -1, 0, 16, 0, -1, 500, -1}},
      {"data of an unreadable entry", {-1, -1, 0, 16, 0, -1, 17, -1}},
      {"first node is no root", {16, -1, 0, 16, 0, -1, 11, -1}},
      {"second root", {-1, -1, 0, 16, -1, -1, 11, -1}},
      {"parent past the end", {-1, -1, 0, 16, 96, -1, 11, -1}},
      {"ragged index length", {-1, -1, 0, 16, 0, -1, 11, -1}, 4},
      {"half a node at the end", {-1, -1, 0, -1, 0, -1}},
      {"parent of itself", {-1, -1, 0, 16, 16, -1, 11, -1}},
      {"parent is a sibling", {-1, -1, 0, 16, 0, 32, 11, -1, 16, -1, 11, -1}},
      {"parents of each other", {-1, -1, 0, 16, 32, -1, 11, -1, 16, -1, 11, -1}},
      {"parent word skips a level", {-1, -1, 0, 16, 0, -1, 11, 32, 0, -1, 11, -1}},
      {"node in no chain", {-1, -1, 0, 16, 0, -1, 11, -1, 0, -1, 11, -1}},
      {"two nodes share a next", {-1, -1, 0, 16, 0, 48, 11, 32, 16, 48, 11, -1, 0, -1, 11, -1}},
      {"run names itself as parent", {-1, -1, 0, 16, 16, -1, -1, 1, 11, -1}},
  };
  for (const Case& c : cases) {
    ShareableReferenceCounterPtr<ValueCatalog> catalog(new ValueCatalog(nullptr, false));
    RecordingLog log;
    catalog->SetLog(&log);
    EXPECT_EQ(LoadCatalog(*catalog, SavedCatalog(c.index, c.extra)), -1) << c.what;
    EXPECT_FALSE(catalog->IsOpen()) << c.what;
    // This stops the test on a wrong count, so the line below cannot index an empty list.
    ASSERT_EQ(log.lines().size(), 1u) << c.what;
    EXPECT_EQ(log.lines()[0], kUnsoundCatalogText) << c.what;
  }
}

// Levels of two siblings that both show the next level's children: a walk from the root visits
// about 2 to the power of the levels.
std::vector<std::int32_t> DoublingLinks(int levels) {
  std::vector<std::int32_t> index = {-1, -1, 0, 16};
  for (int level = 0; level < levels; ++level) {
    // A level is two nodes of 16 bytes, so levels start at 16, 48, 80 and so on.
    std::int32_t first = 16 + 32 * level;
    // Both nodes of a level name the first node of the level above as parent, although both nodes
    // above point down to them.
    std::int32_t parent = level == 0 ? 0 : first - 32;
    std::int32_t below = level + 1 < levels ? first + 32 : -1;
    index.insert(index.end(), {parent, first + 16, 11, below, parent, -1, 11, below});
  }
  return index;
}

TEST(CatalogOpenTest, LinksThatMultiplyWalksAreRefused) {
  ShareableReferenceCounterPtr<ValueCatalog> few(new ValueCatalog(nullptr, false));
  ASSERT_EQ(LoadCatalog(*few, SavedCatalog(DoublingLinks(3))), 0);
  int visited = 0;
  for (KYVWalkIteratorPtr walk = few->GetRootIterator()->GetWalkIterator(nullptr); walk->IsValid();
       walk->Next())
    ++visited;
  // Three levels are only 7 nodes, but each level doubles the visits, which makes 15.
  EXPECT_EQ(visited, 1 + 2 + 4 + 8);
  ShareableReferenceCounterPtr<ValueCatalog> many(new ValueCatalog(nullptr, false));
  // With 24 levels, 49 nodes would make a walk of 2^25 - 1 = 33,554,431 visits, so the catalog is
  // refused when it is opened, before anything walks it.
  EXPECT_EQ(LoadCatalog(*many, SavedCatalog(DoublingLinks(24))), -1);
}

}  // namespace
