#include "shared/errors/archive_operators.h"

#include <gtest/gtest.h>

#include "platform/mfc/mem_file.h"

namespace {

class Pair {
 public:
  void Serialize(mfc::CArchive& archive) {
    if (archive.IsStoring())
      archive << first << second;
    else
      archive >> first >> second;
  }
  win::LONG first = 0;
  win::LONG second = 0;
};

TEST(ArchiveOperatorsTest, StreamThroughSerialize) {
  mfc::CMemFile file;
  Pair out;
  out.first = 3;
  out.second = -4;
  {
    mfc::CArchive archive(&file, mfc::CArchive::store);
    archive << out;
  }
  EXPECT_EQ(file.GetLength(), 8u);
  file.Seek(0, mfc::CFile::begin);
  Pair in;
  mfc::CArchive archive(&file, mfc::CArchive::load);
  archive >> in;
  EXPECT_EQ(in.first, 3);
  EXPECT_EQ(in.second, -4);
}

}  // namespace
