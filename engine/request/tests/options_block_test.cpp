/*
 * Checks the binary block that the options manager stores in and loads from an MFC archive. Small
 * builders assemble the expected bytes by hand, so the layout is not checked against the manager's
 * own code, and Write and Read run Serialize over a memory file. The tests compare a written block
 * with a built one, load built blocks to see what reaches the cache and the file, and damage one
 * part at a time to see which archive exception results.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/request/options_manager.h"
#include "engine/request/tests/options_fixture.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"

namespace {

using request_testing::OptionsManagerTest;
using Bytes = std::string;

// Low byte first: 5150 is 0x141E and becomes 1E 14 00 00.
Bytes U32(std::uint32_t value) {
  Bytes bytes;
  for (int i = 0; i < 4; ++i)
    bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// A short text as the archive writes it: one length byte, then the bytes.
Bytes Text(const std::string& text) {
  // Adding a char to a string puts the length byte in front. One byte is enough only below 255
  // bytes; MFC gives longer texts a wider length prefix.
  return static_cast<char>(text.size()) + text;
}

struct Record {
  std::string name;
  std::int32_t flag;
  std::int32_t number;
  std::string text;
  std::int32_t kind;
  std::int32_t low;
  std::int32_t high;
  std::string display_name;
  std::string group;
};

// The default tag states its length because it ends in a zero byte that a plain literal would
// lose. Tag and version are parameters so that a test can damage just one of them.
Bytes RecordBytes(const Record& r, const Bytes& tag = Bytes("KOp\0", 4), char version = 2) {
  return tag + version + Text(r.name) + U32(r.flag) + U32(r.number) + Text(r.text) + U32(1) +
         U32(r.kind) + U32(r.low) + U32(r.high) + Text(r.display_name) + Text(r.group);
}

// The header takes 13 bytes: tag 4, version 1, a zero 4 and the record count 4. The count
// therefore starts at offset 9 and the first record at 13.
Bytes BlockBytes(const std::vector<Bytes>& records, const Bytes& tag = "KOMp", char version = 1) {
  Bytes bytes = tag + version + U32(0) + U32(static_cast<std::uint32_t>(records.size()));
  for (const Bytes& record : records)
    bytes += record;
  return bytes;
}

Bytes Write(OptionsManager& manager) {
  mfc::CMemFile file;
  {
    // The archive buffers its output, so it has to be destroyed, and thereby flushed, before the
    // file's length is taken.
    mfc::CArchive archive(&file, mfc::CArchive::store);
    manager.Serialize(archive);
  }
  const auto length = static_cast<win::UINT>(file.GetLength());
  win::BYTE* data = file.Detach();
  Bytes bytes(reinterpret_cast<const char*>(data), length);
  std::free(data);
  return bytes;
}

void Read(OptionsManager& manager, Bytes bytes) {
  // The file works directly on this buffer, which is why bytes is taken by value: that gives a
  // writable copy which outlives both file and archive.
  mfc::CMemFile file(reinterpret_cast<win::BYTE*>(bytes.data()),
                     static_cast<win::UINT>(bytes.size()));
  mfc::CArchive archive(&file, mfc::CArchive::load);
  manager.Serialize(archive);
}

// The records mirror the fixture's kDefaults in the same order, with the enclosing element as
// group. Kind is 0 for a boolean, 1 for a number and 2 for a text; true is stored as -1, and an
// option without limits gets 0 to 2147483647.
const Record kUdpPort{"UDP Port", 0, 5150, "", 1, 1, 65535, "UDP port", "Network"};
const Record kTcpPort{"TCP Port", 0, 5151, "", 1, 1, 65535, "TCP port", "Network"};
const Record kDebugEnabled{"Debug log enabled?", -1, 0, "", 0, 0, 2147483647, "Debug log", "Logs"};
const Record kDebugPath{"Debug log path", 0,     0, "C:\\Logs", 2, 0, 2147483647,
                        "Debug log path", "Logs"};
const Record kNonFatal{"Non-Fatal Migration Errors", 0,     0, "32", 2, 0, 2147483647,
                       "Non-fatal errors",           "Logs"};

TEST_F(OptionsManagerTest, BlockHoldsEveryOptionOfTheFile) {
  const Bytes written = Write(Manager());
  EXPECT_EQ(written,
            BlockBytes({RecordBytes(kUdpPort), RecordBytes(kTcpPort), RecordBytes(kDebugEnabled),
                        RecordBytes(kDebugPath), RecordBytes(kNonFatal)}));
  // The first record, byte by byte.
  EXPECT_EQ(written.substr(13, 31),
            Bytes("KOp\0\x02\x08UDP Port\0\0\0\0\x1e\x14\0\0\0\x01\0\0\0\x01\0\0\0", 31));
}

// Reading a block takes the values of the options the file knows into the cache only; an
// option the file does not know is skipped, and the file keeps its values.
TEST_F(OptionsManagerTest, ReadBlockSetsKnownOptionsInTheCacheOnly) {
  int applied = 0;
  OptionsManager::SetLogOptionsApplier([&] { ++applied; });
  Record udp = kUdpPort;
  udp.number = 6000;
  Record enabled = kDebugEnabled;
  enabled.flag = 0;
  Record path = kDebugPath;
  path.text = "E:\\Logs";
  const Record unknown{"Not an option", 0, 0, "x", 2, 0, 2147483647, "", ""};
  // The unknown record stands between known ones, so the reader must consume all its fields for
  // the next record to start in the right place.
  Read(Manager(), BlockBytes({RecordBytes(udp), RecordBytes(unknown), RecordBytes(enabled),
                              RecordBytes(path)}));

  std::vector<std::string> names;
  for (const ValueProperty& option : Manager().GetCachedOptions())
    names.push_back(option.GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"UDP Port", "Debug log enabled?", "Debug log path"}));
  EXPECT_EQ(Manager().GetIntOption("UDP Port"), 6000);
  EXPECT_FALSE(Manager().GetBoolOption("Debug log enabled?"));
  EXPECT_EQ(Manager().GetStringOption("Debug log path"), "E:\\Logs");
  EXPECT_EQ(applied, 1);

  // What a block written now holds comes from the file, which kept its values.
  EXPECT_EQ(Write(Manager()),
            BlockBytes({RecordBytes(kUdpPort), RecordBytes(kTcpPort), RecordBytes(kDebugEnabled),
                        RecordBytes(kDebugPath), RecordBytes(kNonFatal)}));
  OptionsManager::Uninitialize();
  EXPECT_EQ(FileValueOf("UDP Port"), "5150");
  EXPECT_EQ(FileValueOf("Debug log path"), "C:\\Logs");
}

TEST_F(OptionsManagerTest, WrittenBlockReadsBackIntoAnotherManager) {
  const Bytes written = Write(Manager());
  ASSERT_TRUE(Manager().SetIntOption("UDP Port", 1, false));
  ASSERT_TRUE(Manager().SetStringOption("Debug log path", "D:\\", false));
  ASSERT_TRUE(Manager().SetBoolOption("Debug log enabled?", false, false));
  // Dropping the manager saves the changed values and discards its cache, so the old values read
  // below can only come from the block.
  OptionsManager::Uninitialize();
  ASSERT_TRUE(OptionsManager::Initialize());
  ASSERT_EQ(FileValueOf("UDP Port"), "1");

  Read(Manager(), written);
  EXPECT_EQ(Manager().GetIntOption("UDP Port"), 5150);
  EXPECT_EQ(Manager().GetStringOption("Debug log path"), "C:\\Logs");
  EXPECT_TRUE(Manager().GetBoolOption("Debug log enabled?"));
}

TEST_F(OptionsManagerTest, DamagedBlocksAreRefused) {
  const Bytes good = RecordBytes(kUdpPort);
  // The cut record stops at byte 30, which is 17 bytes into the record: tag 4, version 1, name 9
  // and three bytes of the flag. The large count replaces the one at offset 9 and is followed by a
  // single record.
  const struct {
    const char* label;
    Bytes bytes;
    int cause;
  } cases[] = {
      {"block tag", BlockBytes({good}, "KOMx"), mfc::CArchiveException::badSchema},
      {"block version", BlockBytes({good}, "KOMp", 2), mfc::CArchiveException::badSchema},
      {"record tag", BlockBytes({RecordBytes(kUdpPort, Bytes("KOp!", 4))}),
       mfc::CArchiveException::badSchema},
      {"record version", BlockBytes({RecordBytes(kUdpPort, Bytes("KOp\0", 4), 1)}),
       mfc::CArchiveException::badSchema},
      {"cut record", BlockBytes({good}).substr(0, 30), mfc::CArchiveException::endOfFile},
      {"count past the end", BlockBytes({good}).substr(0, 9) + U32(0x7FFFFFFF) + good,
       mfc::CArchiveException::endOfFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      Read(Manager(), c.bytes);
      ADD_FAILURE() << "read";
    } catch (const mfc::CArchiveException& e) {
      EXPECT_EQ(e.m_cause, c.cause);
    }
  }
}

}  // namespace
