// The remote storage and its protocol over a loopback pair of connections: the source's storage
// serves the live machine of the test, the destination's storage lists and reads it.
#include "engine/storage/remote_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/file_record.h"
#include "engine/network/connection.h"
#include "engine/network/testing/protocol_pair.h"
#include "engine/network/testing/scripted_source.h"
#include "engine/storage/exclusion_list.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/kyv_find.h"
#include "engine/storage/local_file_list.h"
#include "engine/storage/local_value_list.h"
#include "engine/storage/remote_lists.h"
#include "engine/storage/remote_storage_command_block.h"
#include "engine/storage/remote_storage_parameters.h"
#include "engine/storage/remote_storage_protocol.h"
#include "engine/storage/tests/file_test_support.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_record.h"
#include "engine/testing/recording_log.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"
#include "shared/logs/log_manager.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_value.h"

namespace {

using Block = RemoteStorageCommandBlock;

// The user name has to match the "Ann" spelled out in kDocuments and Documents(); changing one
// alone would make the test files land outside the folder that is listed.
machine::MachineTraits Source() {
  machine::MachineTraits traits;
  traits.computer = "SOURCE-PC";
  traits.user = "Ann";
  return traits;
}

constexpr char kVendorKey[] = "HKEY_CURRENT_USER\\Software\\Sample Vendor";
// The path as it is asked for in requests. Documents() gives the same folder as a path of the
// host's file system, through which the tests create and remove files behind the storage's back.
constexpr char kDocuments[] = "C:\\Documents and Settings\\Ann\\My Documents";

// Keeps copies of the blocks that reach a subscription of the test.
class Recorder : public ICommandBlockCallBack {
 public:
  // Runs as blocks are delivered, while the test's own thread waits in WaitForAnswer. The bytes
  // are copied out so that they can be examined after this call returns. A block without the more
  // flag ends the answer.
  void OnReceiveCommandBlock(CommandBlock* block, Connection*) override {
    std::lock_guard lock(mutex_);
    blocks_.emplace_back(block->GetBuffer(), block->GetBuffer() + block->GetSize());
    if (!block->HasMoreFlag())
      ended_ = true;
    changed_.notify_all();
  }
  // The blocks of one answer, once its last block came.
  std::vector<std::vector<std::uint8_t>> WaitForAnswer() {
    std::unique_lock lock(mutex_);
    // The result of the wait is not looked at: after ten seconds without a last block, whatever
    // has come so far is returned, possibly nothing. Callers therefore assert the number of blocks
    // before they index into them.
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return ended_; });
    return blocks_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<std::uint8_t>> blocks_;
  // Goes to true once and is not set back, so one Recorder serves one answer; Ask makes a new one
  // for each request.
  bool ended_ = false;
};

// Opened as binary so that the "\r\n" written by the tests is compared unchanged. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs both ends in one process. The source's storage answers from the test machine, the
// destination's storage asks over the pair, and the tests compare what arrives with the machine
// read directly.
class RemoteStorageTest : public ::testing::Test {
 protected:
  // 8192 is the block size of the connection. The tests rely on it: list replies are expected to
  // be 8192 bytes long, and the kData constants further down are derived from it.
  RemoteStorageTest() : machine_(Source()), pair_(8192) {}

  void SetUp() override {
    ASSERT_TRUE(resources_.IsLoaded());
    SetValue(std::string(kVendorKey) + "\\Editor\\Settings",
             RegistryValue("Courier New", "Font", win::REG_SZ));
    SetValue(std::string(kVendorKey) + "\\Editor\\Settings",
             RegistryValue(win::DWORD{12}, "FontSize"));
    SetValue(std::string(kVendorKey) + "\\Spreadsheet", RegistryValue(win::DWORD{10}, "AutoSave"));
    machine_.WriteFile(Documents() / "report.txt", "Quarterly report, draft 3.\r\n");
    machine_.WriteFile(Documents() / "budget.csv", "item,amount\r\n");
    std::filesystem::create_directories(Documents() / "Empty");
    // The storages take no connection as an argument, so the side of the pair in use has to be
    // switched before each is made. The asking side stays in use afterwards, for the storage and
    // the remote lists that the tests use.
    pair_.UseServing();
    source_ =
        std::make_unique<RemoteStorage>(RemoteStorageParameters(RemoteStorageParameters::kSource));
    ASSERT_TRUE(source_->Create());
    pair_.UseAsking();
    destination_ = std::make_unique<RemoteStorage>(
        RemoteStorageParameters(RemoteStorageParameters::kDestination));
    ASSERT_TRUE(destination_->Open());
  }

  // The destination goes first, while the source can still answer: its last close sends a cancel
  // request and gets a reply. Only then is the serving side selected and the source destroyed.
  void TearDown() override {
    destination_.reset();
    pair_.UseServing();
    source_.reset();
  }

  std::filesystem::path Documents() const {
    return machine_.c() / "Documents and Settings" / "Ann" / "My Documents";
  }

  static void SetValue(const std::string& key_path, const RegistryValue& value) {
    RegistryKey key(key_path);
    // Opening fails for a key that does not exist yet, and then it is created. A failed ASSERT
    // leaves only this helper; the calling test or SetUp goes on.
    ASSERT_TRUE(key.Open(win::KEY_WRITE) || key.Create());
    ASSERT_TRUE(key.SetValue(value));
  }

  // Walks the iterator to its end, so it is used up afterwards and a second look needs a new
  // GetChildren. Equal names would fall together in the map, so its size counts distinct names.
  static std::map<std::string, std::uint32_t> Names(const KYVConstIteratorPtr& children) {
    std::map<std::string, std::uint32_t> names;
    for (; children->IsValid(); children->Next())
      names[children->Get().GetName()] = children->Get().GetFlags();
    return names;
  }

  template <class Entries>
  static std::map<std::string, bool> ListedNames(const Entries& entries) {
    std::map<std::string, bool> names;
    for (const auto& entry : entries)
      names[entry.GetName()] = entry.HasFlags(KYV::kValue);
    return names;
  }

  // The answer the source gives to `request`, block by block.
  std::vector<std::vector<std::uint8_t>> Ask(Block& request) {
    Recorder* recorder = new Recorder;
    // The fixture owns the recorder until the test ends, so it outlives both this call and its
    // subscription.
    recorders_.emplace_back(recorder);
    CallbackAddress address = pair_.Asking().Subscribe(recorder, kRemoteStorageBlock, true);
    request.SetReplyAddress(address);
    EXPECT_TRUE(pair_.Asking().SendCommandBlock(request));
    auto answer = recorder->WaitForAnswer();
    // The subscription ends only after the answer is in or the wait has run out; cancelling it
    // sooner would lose the remaining blocks.
    pair_.Asking().CancelCallback(address);
    return answer;
  }

  // Declared first and so destroyed last: the files and registry outlast the connections and
  // storages that use them.
  win::testing::TestMachine machine_;
  EngineResources resources_;
  ProtocolPair pair_;
  std::unique_ptr<RemoteStorage> source_;
  std::unique_ptr<RemoteStorage> destination_;
  std::vector<std::unique_ptr<Recorder>> recorders_;
};

TEST(RemoteStorageCommandBlockTest, RequestBytes) {
  Block cancel;
  // 170 bytes is the size of a request without a path; the list requests below are longer by
  // exactly the length of their path.
  EXPECT_EQ(cancel.GetSize(), 170);
  EXPECT_EQ(cancel.ReadUInt32(0), 5u);
  // This word is 0 in a request and 1 in a reply, as the ReplyBytes test shows.
  EXPECT_EQ(cancel.ReadUInt32(4), 0u);
  EXPECT_EQ(cancel.GetBuffer()[32], 2);
  EXPECT_EQ(cancel.GetBuffer()[33], 0);

  const std::string folder = "C:\\Documents and Settings";
  Block files = Block::MakeFileListRequest(folder);
  // The folder has 25 characters, so the block has 195 bytes: the request code at 32, the kind at
  // 33, the length 25 at 34 and the text from 35 to 59.
  EXPECT_EQ(files.GetSize(), static_cast<std::int32_t>(folder.size()) + 170);
  EXPECT_EQ(files.GetBuffer()[32], 4);
  EXPECT_EQ(files.GetBuffer()[33], 1);
  EXPECT_EQ(files.GetBuffer()[34], folder.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(files.GetBuffer()) + 35, folder.size()),
            folder);

  // The kind byte follows from the form of the path: 0 for a registry key, 2 for a section of an
  // ini file and 3 for the environment. The folder request above carries 1 in the same place.
  struct Case {
    const char* path;
    int kind;
  } cases[] = {{"HKEY_CURRENT_USER\\Software", 0},
               {"C:\\WINDOWS\\win.ini\\[Desktop]", 2},
               {"HKEY_ENVIRONMENT_USER", 3}};
  for (const Case& c : cases) {
    Block values = Block::MakeValueListRequest(c.path, Block::ItemKindOf(ValuePath(c.path)));
    // For "HKEY_CURRENT_USER\Software", which has 26 characters, this expects 196 bytes.
    EXPECT_EQ(values.GetSize(), static_cast<std::int32_t>(std::strlen(c.path)) + 170) << c.path;
    EXPECT_EQ(values.GetBuffer()[32], 5);
    EXPECT_EQ(values.GetBuffer()[33], c.kind) << c.path;
    // ReadPath is the way the receiving side gets the path back, so the round trip shows that
    // writer and reader agree on the layout as well as on the size.
    std::string read;
    ASSERT_TRUE(values.ReadPath(read));
    EXPECT_EQ(read, c.path);
  }
}

TEST(RemoteStorageCommandBlockTest, ItemRequests) {
  // The catalog is filled by hand, so the item request is made from a real iterator without a
  // connection or a listing.
  FileCatalogPtr files(new FileCatalog(nullptr, true));
  files->Create(FileKYV("<root>"));
  files->Change(FilePath("C:\\Data"), FileKYV("report.txt", KYV::kValue, FileKYV::kFile));
  auto report = files->FindValue(FilePath("C:\\Data"), "report.txt", false, false);
  ASSERT_TRUE(report->IsValid());
  bool made = false;
  Block file = Block::MakeItemRequest(report, &made);
  ASSERT_TRUE(made);
  // The size grows with the full path, container and name together: "C:\Data\report.txt" has 18
  // characters, which gives 700 bytes.
  EXPECT_EQ(file.GetSize(), static_cast<std::int32_t>(std::strlen("C:\\Data\\report.txt")) + 682);
  EXPECT_EQ(file.GetBuffer()[32], 3);
  EXPECT_EQ(file.GetBuffer()[33], 1);
  std::string container;
  FileKYV record;
  // The receiver gets the container's path and the entry's record separately, and has to join them
  // to reach the file.
  ASSERT_TRUE(file.ReadFileItem(container, record));
  EXPECT_EQ(container, "C:\\Data");
  EXPECT_EQ(record.GetName(), "report.txt");
  RecordingLog log(3);
  file.Dump(&log, "p: ");
  EXPECT_EQ(log.lines().at(0), "p: file/folder request: \"C:\\Data\" \"report.txt\"");

  ValueCatalogPtr values(new ValueCatalog(nullptr, true));
  values->Create(ValueKYV("<root>"));
  const std::string key = "HKEY_CURRENT_USER\\Software\\Sample Vendor";
  // The mapped flag and the delimiters belong to the record, not to its path. They have to survive
  // the trip, because the source is told nothing else about how to treat the value.
  values->Change(ValuePath(key), ValueKYV("Font", KYV::kValue | ValueKYV::kMapped, ";"));
  auto font = values->FindValue(ValuePath(key), "Font", false, false);
  ASSERT_TRUE(font->IsValid());
  Block value = Block::MakeItemRequest(font, &made);
  ASSERT_TRUE(made);
  // The key has 40 characters and "\Font" adds 5, so 45 + 682 = 727 bytes are expected.
  EXPECT_EQ(value.GetSize(), static_cast<std::int32_t>(key.size() + 5) + 682);
  EXPECT_EQ(value.GetBuffer()[33], 0);
  ValueKYV value_record;
  ASSERT_TRUE(value.ReadValueItem(container, value_record));
  EXPECT_EQ(container, key);
  EXPECT_EQ(value_record.GetName(), "Font");
  EXPECT_TRUE(value_record.HasFlags(ValueKYV::kMapped));
  EXPECT_EQ(value_record.GetDelimiters(), ";");
}

// Pins the layout of replies: the code at 32, the error at 36 and, in a data reply, the length at
// 40 and the data from 44. Both ends depend on these offsets, so a change to them breaks the
// exchange with a peer that keeps the old ones.
TEST(RemoteStorageCommandBlockTest, ReplyBytes) {
  Block cancel = Block::MakeReply(Block::kCancelReply, 0);
  EXPECT_EQ(cancel.GetSize(), 51);
  EXPECT_EQ(cancel.ReadUInt32(4), 1u);
  EXPECT_EQ(cancel.ReadUInt32(32), 3u);
  EXPECT_EQ(cancel.ReadUInt32(36), 0u);

  const std::uint8_t data[] = {1, 2, 3, 4, 5, 6, 7};
  Block reply = Block::MakeDataReply(2, data, sizeof data);
  // 51 bytes are the fixed part, the same as the whole cancel reply above; 7 bytes of data make
  // 58.
  EXPECT_EQ(reply.GetSize(), 7 + 51);
  EXPECT_EQ(reply.ReadUInt32(32), 4u);
  EXPECT_EQ(reply.ReadUInt32(36), 2u);
  EXPECT_EQ(reply.ReadUInt32(40), 7u);
  EXPECT_EQ(std::memcmp(reply.GetBuffer() + 44, data, sizeof data), 0);

  // Entries are packed until fewer than 512 bytes are free; the block is always the largest.
  std::vector<ValueKYV> entries;
  // A thousand entries are far more than 8192 bytes can hold, so the reply has to stop in the
  // middle of the list.
  for (int i = 0; i < 1000; ++i)
    entries.emplace_back("Value" + std::to_string(i), KYV::kValue | KYV::kPresent);
  Block list = Block::MakeValueListReply(0, 1000, 8192, entries);
  EXPECT_EQ(list.GetSize(), 8192);
  EXPECT_EQ(list.ReadUInt32(32), 6u);
  // In a list reply the word at 40 holds the total of the whole list, not of this block. The
  // block's own number of entries is the 16-bit value at 44.
  EXPECT_EQ(list.ReadUInt32(40), 1000u);
  const std::uint16_t count = list.GetEntryCount();
  // Making the reply removes the packed entries from the vector passed in, so what is left is what
  // the next block has to carry. A caller that still needs the full list must keep a copy.
  EXPECT_EQ(entries.size(), 1000u - count);
  std::vector<ValueKYV> read;
  ASSERT_TRUE(list.ReadValueEntries(read));
  ASSERT_EQ(read.size(), count);
  EXPECT_EQ(read.front().GetName(), "Value0");
  mfc::CMemFile file;
  {
    // Serializing the entries again measures the room they took. The archive's scope ends before
    // the length is read, since an archive buffers what it stores and writes out the rest when it
    // closes.
    mfc::CArchive archive(&file, mfc::CArchive::store);
    for (ValueKYV& entry : read)
      entry.Serialize(archive);
  }
  // The entries start at byte 46, behind the 16-bit count at 44.
  const auto used = static_cast<std::int64_t>(file.GetLength()) + 46;
  EXPECT_GE(8192 - used, 512);
  // Together with the line above this bounds the packing from both sides: at least 512 bytes stay
  // free, yet one more entry of average size would leave fewer than 528. With 530 free and entries
  // of 20 bytes, 510 passes. The 16 allow for names longer than the average.
  EXPECT_LT(8192 - used - static_cast<std::int64_t>(file.GetLength() / count), 512 + 16);
}

TEST(RemoteStorageCommandBlockTest, MalformedRepliesAreRefused) {
  Block data = Block::MakeDataReply(0, nullptr, 0);
  data.WriteUInt32(40, 9);  // past the block
  const std::uint8_t* bytes = nullptr;
  std::uint32_t length = 0;
  // The empty reply has 51 bytes and its data would start at 44, so at most 7 bytes can follow; a
  // stated length of 9 has to be refused instead of giving a pointer that reads beyond the block.
  EXPECT_FALSE(data.GetData(&bytes, &length));

  std::vector<FileKYV> entries{FileKYV("a.txt", KYV::kValue | KYV::kPresent, FileKYV::kFile)};
  Block list = Block::MakeFileListReply(0, 1, 600, entries);
  list.WriteUInt16(44, 2000);  // more entries than the block holds
  std::vector<FileKYV> read;
  EXPECT_FALSE(list.ReadFileEntries(read));
  // A refused read may already have put some entries into the vector, so a caller must not use
  // them when the result is false.
  EXPECT_LT(read.size(), 2000u);
}

TEST(RemoteStorageCommandBlockTest, DumpLines) {
  std::vector<FileKYV> files{FileKYV("a.txt", KYV::kValue | KYV::kPresent, FileKYV::kFile)};
  std::vector<ValueKYV> values;
  Block more = Block::MakeDataReply(5, reinterpret_cast<const std::uint8_t*>("xy"), 2);
  more.SetMoreFlag(true);
  // Text and level are both compared: requests are logged at level 0, replies at 2. "(more)" and
  // "(end)" follow the more flag, and "1/7" is the number of entries in this block over the total
  // given to the reply.
  struct Case {
    Block block;
    const char* line;
    int level;
  } cases[] = {
      {Block(), "p: cancel request", 0},
      {Block::MakeFileListRequest("C:\\Data"), "p: file/folder list request: \"C:\\Data\"", 0},
      {Block::MakeValueListRequest("HKEY_CURRENT_USER\\Software", 0),
       "p: value/key list request: \"HKEY_CURRENT_USER\\Software\"", 0},
      {Block::MakeReply(Block::kCancelReply, 0), "p: cancel reply", 2},
      {more, "p: block reply: size=2, err=5 (more)", 2},
      {Block::MakeFileListReply(0, 7, 8192, files),
       "p: file/folder list reply: sending 1/7, err=0 (end)", 2},
      {Block::MakeValueListReply(3, 0, 8192, values),
       "p: value/key list reply: sending 0/0, err=3 (end)", 2},
      {Block::MakeReply(9, 0), "p: unknown reply", 2},
  };
  for (const Case& c : cases) {
    RecordingLog log(3);
    c.block.Dump(&log, "p: ");
    ASSERT_FALSE(log.entries().empty()) << c.line;
    EXPECT_EQ(log.entries()[0], std::make_pair(std::string(c.line), c.level));
  }
}

TEST_F(RemoteStorageTest, CatalogsExpandTheSourceOnePerRequest) {
  ValueCatalogPtr values = destination_->GetValueCatalog();
  // Both ends run in this process and share the counter, so one request and its single reply raise
  // it by 2.
  std::uint32_t sent = GetPacketsSent();
  // Finding the key lists its parent.
  auto vendor = values->FindValue(ValuePath(kVendorKey), "", true, false);
  ASSERT_TRUE(vendor->IsValid());
  EXPECT_EQ(GetPacketsSent() - sent, 2u);  // the request and its one reply
  sent = GetPacketsSent();
  const auto names = Names(vendor->GetChildren());
  EXPECT_EQ(GetPacketsSent() - sent, 2u);
  LocalValueList local;
  ListStatus status;
  // The same key read directly from the machine, which spares the test a fixed list of names. Only
  // names are compared; the zeros stored as flags are placeholders.
  ASSERT_TRUE(local.Load(status, ValuePath(kVendorKey)));
  std::map<std::string, std::uint32_t> expected;
  for (const ValueKYV& entry : local.GetEntries())
    expected[entry.GetName()] = 0;
  ASSERT_EQ(names.size(), expected.size());
  for (const auto& [name, flags] : expected)
    EXPECT_TRUE(names.count(name)) << name;
  // Walks the children a second time. `sent` was last taken before the first walk, so a difference
  // that is still 2 means the catalog answered from what it already held.
  Names(vendor->GetChildren());
  EXPECT_EQ(GetPacketsSent() - sent, 2u);  // expanded once

  FileCatalogPtr files = destination_->GetFileCatalog();
  auto documents = files->FindValue(FilePath(kDocuments), "", true, false);
  ASSERT_TRUE(documents->IsValid());
  const auto file_names = Names(documents->GetChildren());
  LocalFileList live;
  ListStatus file_status;
  ASSERT_TRUE(live.Load(file_status, FilePath(kDocuments)));
  ASSERT_EQ(file_names.size(), live.GetEntries().size());
  for (const FileKYV& entry : live.GetEntries())
    EXPECT_TRUE(file_names.count(entry.GetName())) << entry.GetName();
}

TEST_F(RemoteStorageTest, ReadingEntriesGivesTheSourcesData) {
  ValueCatalogPtr values = destination_->GetValueCatalog();
  auto font = values->FindValue(ValuePath(std::string(kVendorKey) + "\\Editor\\Settings"), "Font",
                                true, true);
  ASSERT_TRUE(font->IsValid());
  // SeekRecord picks the entry whose data the storage's records will read. It has to succeed
  // before GetValueRecord or GetFileRecord is used for that entry.
  ASSERT_TRUE(destination_->SeekRecord(font));
  RegistryValue value(std::string(), "Font", win::REG_SZ);
  ASSERT_TRUE(destination_->GetValueRecord()->Read(*destination_->GetStatus(), value, false,
                                                   nullptr, std::string()));
  EXPECT_EQ(value.GetType(), win::REG_SZ);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.GetData())), "Courier New");

  FileCatalogPtr files = destination_->GetFileCatalog();
  auto report = files->FindValue(FilePath(kDocuments), "report.txt", true, true);
  ASSERT_TRUE(report->IsValid());
  ASSERT_TRUE(destination_->SeekRecord(report));
  auto* record = static_cast<FileRecord*>(destination_->GetFileRecord());
  // Both ends share one machine, so the copy needs a path of its own; applying the record to the
  // original path would overwrite the file being read.
  const FilePath copy("C:\\copy-of-report.txt");
  ASSERT_TRUE(record->Apply(*destination_->GetStatus(), copy, FileKYV(report->Get())))
      << destination_->GetStatus()->GetErrorCode();
  EXPECT_EQ(ReadFileText(machine_.c() / "copy-of-report.txt"), "Quarterly report, draft 3.\r\n");
}

}  // namespace

namespace {

// Waits, within a bound, until `done` holds.
template <class Condition>
bool Eventually(Condition done) {
  // The condition is tested before the clock, so one that already holds returns without sleeping.
  // The limit makes a condition that stays false fail the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Steps of 7 run through all 26 letters, and each further 251 bytes shift the sequence by one
// letter: byte 0 is 'a', byte 1 is 'h' and byte 251 is 'q' where the plain sequence would give
// 'p'. The text repeats only after 251 * 26 = 6526 bytes, so lost, doubled or swapped blocks show
// up as differences.
std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return text;
}

class RemoteStreamTest : public RemoteStorageTest {
 protected:
  // Three times what a transfer may hold ahead of its reader.
  static constexpr std::size_t kHugeSize = 3 * RemoteStorageProtocol::kMostBytesAhead;

  void SetUp() override {
    // Written before the base class makes the storages, so the file is there from the first
    // listing on.
    machine_.WriteFile(Documents() / "huge.bin", Pattern(kHugeSize));
    RemoteStorageTest::SetUp();
  }

  KYVConstIteratorPtr Entry(const std::string& name) {
    return destination_->GetFileCatalog()->FindValue(FilePath(kDocuments), name, true, true);
  }

  // The whole stream of the entry's data, read at once.
  std::string ReadAll(const std::string& name) {
    EXPECT_TRUE(destination_->SeekRecord(Entry(name)));
    // The buffer is twice the file's size because the stream also carries the record's header
    // before the data. Read returns fewer bytes than asked for at the end of the stream, and the
    // string is cut to that number.
    std::string all(kHugeSize * 2, '\0');
    all.resize(destination_->Read(all.data(), static_cast<std::uint32_t>(all.size())));
    return all;
  }
};

TEST_F(RemoteStreamTest, BlocksArriveInOrderAndWaitForASlowReader) {
  const std::string whole = ReadAll("huge.bin");
  ASSERT_GT(whole.size(), kHugeSize);
  EXPECT_NE(whole.find(Pattern(kHugeSize)), std::string::npos);

  ASSERT_TRUE(destination_->SeekRecord(Entry("huge.bin")));
  // Taken before the first Read and compared below with what has come while only ten bytes were
  // consumed.
  const std::uint32_t received = GetPacketsReceived();
  std::string read_back(10, '\0');
  ASSERT_EQ(destination_->Read(read_back.data(), 10), 10u);
  // Blocks as large as the connection carries come ahead of the reader until they hold the most
  // a transfer may hold; then the network thread waits for the reader.
  constexpr std::uint32_t kData = 8192 - Block::kDataBlockReserve;
  // Rounded up, because a block that starts below the limit is still taken whole: 20 bytes in
  // blocks of 8 would give (20 + 8 - 1) / 8 = 3.
  constexpr std::uint32_t kAhead = (RemoteStorageProtocol::kMostBytesAhead + kData - 1) / kData;
  ASSERT_TRUE(Eventually([&] { return GetPacketsReceived() - received >= kAhead + 2; }));
  // The lower bound above is waited for; this upper bound has to be checked before the next Read,
  // since reading makes room and lets more blocks in.
  EXPECT_LE(GetPacketsReceived() - received, kAhead + 2);  // the request, the block taken
  std::string chunk(1000, '\0');
  // Read returns 0 at the end of the stream, which ends the loop. Pieces of 1000 bytes do not line
  // up with the blocks, so reads that cross from one block to the next are covered too.
  while (std::uint32_t read = destination_->Read(chunk.data(), 1000))
    read_back.append(chunk, 0, read);
  // The record's header holds the file's times, read afresh (its access time changes).
  const std::size_t data = whole.find(Pattern(kHugeSize));
  EXPECT_EQ(read_back.size(), whole.size());
  // Compared inside EXPECT_TRUE so that a failure prints the position of the first difference and
  // not two huge strings.
  EXPECT_TRUE(read_back.substr(data) == whole.substr(data))
      << "first difference at "
      << std::mismatch(read_back.begin(), read_back.end(), whole.begin(), whole.end()).first -
             read_back.begin();

  ASSERT_TRUE(destination_->SeekRecord(Entry("huge.bin")));
  // The position counts from the start of the stream, header included: what follows is compared
  // with `whole` from that same offset.
  EXPECT_EQ(destination_->SeekTo(12345), 12345);
  std::string rest(kHugeSize * 2, '\0');
  rest.resize(destination_->Read(rest.data(), static_cast<std::uint32_t>(rest.size())));
  EXPECT_TRUE(rest == whole.substr(12345));
  EXPECT_FALSE(destination_->GetStatus()->HasError());
}

TEST_F(RemoteStreamTest, EndingTheRecordReleasesTheNetworkThread) {
  // Tries three ways to leave a record after only ten bytes: moving to another entry, ending the
  // record, closing the storage. Close has to come last, because it ends the only open made by
  // SetUp.
  for (int way = 0; way < 3; ++way) {
    ASSERT_TRUE(destination_->SeekRecord(Entry("huge.bin")));
    char first[10];
    ASSERT_EQ(destination_->Read(first, sizeof first), sizeof first);
    if (way == 0)
      destination_->SeekRecord(Entry("report.txt"));
    else if (way == 1)
      destination_->EndRecord();
    else
      destination_->Close();
    // The blocks behind the first are routed once the waiting network thread is released.
    auto delivered = std::async(std::launch::async, [&] { pair_.Asking().WaitUntilDelivered(); });
    EXPECT_EQ(delivered.wait_for(std::chrono::seconds(10)), std::future_status::ready) << way;
  }
}

TEST_F(RemoteStorageTest, OnlyTheLastCloseSendsTheCancelRequest) {
  // SetUp has opened the storage once already, so it is now open twice. The first Close only takes
  // one open back and sends nothing; the second is the last one.
  ASSERT_TRUE(destination_->Open());
  std::uint32_t sent = GetPacketsSent();
  EXPECT_TRUE(destination_->Close());
  EXPECT_EQ(GetPacketsSent(), sent);
  EXPECT_TRUE(destination_->IsOpen());
  EXPECT_TRUE(destination_->Close());
  EXPECT_EQ(GetPacketsSent() - sent, 2u);  // the cancel request and its reply
  EXPECT_FALSE(destination_->IsOpen());
}

TEST_F(RemoteStorageTest, ASecondRequestWaitsForTheOneBeingServed) {
  LogManager::Initialize();
  Log& log = LogManager::GetInstance()->GetNetworkLog();
  // The log goes to the test machine's drive, where its text is read back at the end as proof that
  // the first request was interrupted.
  log.SetPath("C:\\Logs\\network.log");
  log.SetLevel(2);
  log.SetEnabled(true);
  // A request is being served.
  source_->GetStatus()->SetFinished(false);
  Block request = Block::MakeFileListRequest(kDocuments);
  // Ask blocks until the answer is there, so it runs on another thread while this one plays the
  // request being served.
  auto answer = std::async(std::launch::async, [&] { return Ask(request); });
  // The cancelled flag shows that the second request has reached the source and asked the first to
  // stop. Without this wait, the timeout checked next could merely mean that the request had not
  // arrived yet.
  ASSERT_TRUE(Eventually([&] { return source_->GetStatus()->IsCancelled(); }));
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(250)), std::future_status::timeout);
  // Has to happen within the ten seconds that Ask waits, or the answer would come back empty.
  source_->GetStatus()->SetFinished(true);
  const auto blocks = answer.get();
  ASSERT_EQ(blocks.size(), 1u);
  Block reply(const_cast<std::uint8_t*>(blocks[0].data()),
              static_cast<std::int32_t>(blocks[0].size()), false);
  // The three entries are report.txt, budget.csv and the folder Empty, made by SetUp.
  EXPECT_EQ(reply.GetEntryCount(), 3u);
  // The logs are closed before the file is read, so that everything written to it is there.
  LogManager::GetInstance()->CloseLogs();
  LogManager::Terminate();
  const std::string text = ReadFileText(machine_.c() / "Logs" / "network.log");
  EXPECT_NE(text.find("RemoteStorageProtocol::interrupting last request"), std::string::npos)
      << text;
}

TEST_F(RemoteStorageTest, ListAnswers) {
  Block empty = Block::MakeFileListRequest(std::string(kDocuments) + "\\Empty");
  auto blocks = Ask(empty);
  ASSERT_EQ(blocks.size(), 1u);
  Block reply(blocks[0].data(), static_cast<std::int32_t>(blocks[0].size()), false);
  // A list reply has the full block size even when it carries no entries; the count tells how much
  // of it means something.
  EXPECT_EQ(reply.GetSize(), 8192);
  EXPECT_EQ(reply.GetReplyCode(), Block::kFileListReply);
  EXPECT_EQ(reply.GetEntryCount(), 0u);
  EXPECT_EQ(reply.GetTotal(), 0u);
  EXPECT_EQ(reply.GetError(), 0u);
  EXPECT_FALSE(reply.HasMoreFlag());

  // A folder of exactly as many files as one block holds is answered by that block alone.
  const auto full = Documents() / "Full";
  // Counting from 1000 gives all names the same length, so how many of them fit into a block does
  // not depend on which come first.
  for (int i = 0; i < 300; ++i)
    machine_.WriteFile(full / ("file-with-a-longer-name-" + std::to_string(1000 + i) + ".txt"),
                       "x");
  LocalFileList live;
  ListStatus status;
  ASSERT_TRUE(live.Load(status, FilePath(std::string(kDocuments) + "\\Full")));
  // A copy, because making the reply takes the packed entries out of it; those left over are the
  // files one block has no room for.
  std::vector<FileKYV> entries = live.GetEntries();
  Block first = Block::MakeFileListReply(0, 300, 8192, entries);
  ASSERT_FALSE(entries.empty());
  // Removing the left-over files leaves on disk exactly what one block holds. If 120 of the 300
  // fitted, 180 would be removed here.
  for (const FileKYV& rest : entries)
    std::filesystem::remove(full / rest.GetName());
  Block request = Block::MakeFileListRequest(std::string(kDocuments) + "\\Full");
  blocks = Ask(request);
  ASSERT_EQ(blocks.size(), 1u);
  Block exact(blocks[0].data(), static_cast<std::int32_t>(blocks[0].size()), false);
  EXPECT_EQ(exact.GetEntryCount(), first.GetEntryCount());
  // The edge case: a full block that is also the last must not promise more, or the asking side
  // would wait for a block that does not come.
  EXPECT_FALSE(exact.HasMoreFlag());

  // A larger folder spans blocks, each but the last with the more flag.
  for (int i = 0; i < 300; ++i)
    machine_.WriteFile(full / ("file-with-a-longer-name-" + std::to_string(1000 + i) + ".txt"),
                       "x");
  blocks = Ask(request);
  ASSERT_GT(blocks.size(), 1u);
  std::uint32_t total = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    Block part(blocks[i].data(), static_cast<std::int32_t>(blocks[i].size()), false);
    EXPECT_EQ(part.HasMoreFlag(), i + 1 < blocks.size());
    // Each block repeats the total of the whole folder, so a reader must add up the entry counts,
    // not the totals.
    EXPECT_EQ(part.GetTotal(), 300u);
    total += part.GetEntryCount();
  }
  EXPECT_EQ(total, 300u);
}

TEST_F(RemoteStorageTest, Errors) {
  // A request code the source does not know.
  Block unknown;
  // Overwrites the request code, 2 in a default block, with one that has no meaning to the source.
  unknown.GetBuffer()[32] = 9;
  auto blocks = Ask(unknown);
  ASSERT_EQ(blocks.size(), 1u);
  Block refusal(blocks[0].data(), static_cast<std::int32_t>(blocks[0].size()), false);
  EXPECT_EQ(refusal.GetSize(), 51);
  EXPECT_EQ(refusal.GetReplyCode(), Block::kCancelReply);
  // An unknown request is still answered, by a cancel reply with all error bits set, so the asking
  // side is not left waiting.
  EXPECT_EQ(refusal.GetError(), 0xFFFFFFFFu);
  EXPECT_TRUE(refusal.HasErrorFlag());

  // A file gone from the source since it was listed: the destination reports why.
  auto budget =
      destination_->GetFileCatalog()->FindValue(FilePath(kDocuments), "budget.csv", true, true);
  ASSERT_TRUE(budget->IsValid());
  // Removed only after the catalog has listed it, so the entry stays valid here while its data is
  // gone at the source.
  std::filesystem::remove(Documents() / "budget.csv");
  ASSERT_TRUE(destination_->SeekRecord(budget));
  char data[100];
  // The seek succeeds all the same; the source's error shows as a read of 0 bytes with the reason
  // in the status. Callers have to check the status after a short read.
  EXPECT_EQ(destination_->Read(data, sizeof data), 0u);
  EXPECT_EQ(destination_->GetStatus()->GetErrorCode(), win::ERROR_FILE_NOT_FOUND);

  // A value gone from the source.
  const std::string settings = std::string(kVendorKey) + "\\Editor\\Settings";
  auto size =
      destination_->GetValueCatalog()->FindValue(ValuePath(settings), "FontSize", true, true);
  ASSERT_TRUE(size->IsValid());
  RegistryKey key(settings);
  ASSERT_TRUE(key.Open(win::KEY_WRITE));
  ASSERT_TRUE(key.DeleteValue("FontSize"));
  // The failed file above left this same code in the status. Without the reset, the check below
  // would pass even if the missing value reported nothing.
  destination_->GetStatus()->SetErrorCode(0);
  ASSERT_TRUE(destination_->SeekRecord(size));
  EXPECT_EQ(destination_->Read(data, sizeof data), 0u);
  EXPECT_EQ(destination_->GetStatus()->GetErrorCode(), win::ERROR_FILE_NOT_FOUND);

  // The source side has no catalogs to open.
  EXPECT_FALSE(source_->Open());
  EXPECT_EQ(source_->GetStatus()->GetErrorCode(), win::ERROR_INVALID_DATA);

  // A value list of a path of no kind asks nothing.
  RemoteValueList values;
  ListStatus status;
  const std::uint32_t sent = GetPacketsSent();
  EXPECT_FALSE(values.Load(status, ValuePath("not a value path")));
  // The path is refused before a request is made, so the counter stays where it was.
  EXPECT_EQ(GetPacketsSent(), sent);
}

TEST_F(RemoteStorageTest, EntriesExcludedHereArriveMarked) {
  RemoteFileList list;
  ExclusionListPtr exclusions(new ExclusionList);
  // The exclusion is known only to the destination's list, and the request carries no trace of it.
  exclusions->Add(std::string(kDocuments) + "\\budget.csv");
  list.SetExclusions(exclusions);
  ListStatus status;
  ASSERT_TRUE(list.Load(status, FilePath(kDocuments)));
  std::map<std::string, bool> excluded;
  for (const FileKYV& entry : list.GetEntries())
    excluded[entry.GetName()] = entry.HasFlags(KYV::kExcluded);
  // Comparing the whole map also shows that the excluded file is marked and not dropped from the
  // list.
  EXPECT_EQ(excluded, (std::map<std::string, bool>{
                          {"budget.csv", true}, {"Empty", false}, {"report.txt", false}}));
}

}  // namespace

namespace {

// Replaces the source by a script: each Answer queues the blocks for one request, and requests
// take the answers in the order they come. That allows malformed, missing and cut-off answers that
// a real source would not give.
class ScriptedSourceTest : public ::testing::Test {
 protected:
  ScriptedSourceTest() : source_(pair_.Serving(), kRemoteStorageBlock) {
    pair_.UseAsking();
    storage_ = std::make_unique<RemoteStorage>(
        RemoteStorageParameters(RemoteStorageParameters::kDestination));
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(storage_->Open());
  }
  ~ScriptedSourceTest() override {
    // The last close waits for the answer to its cancel request.
    source_.Answer({Last(Block::MakeReply(Block::kCancelReply, 0))});
    storage_.reset();
  }

  // An entry of the destination's file catalog, listed from the answer given.
  KYVConstIteratorPtr ListedFile(const std::string& name) {
    std::vector<FileKYV> drives{FileKYV("C:", KYV::kPresent, FileKYV::kFixedDrive)};
    // Two listings are needed before a file can be found: the catalog's root, answered with drive
    // C:, and then the folder C: itself. Both answers are queued first, because FindValue waits
    // for them.
    source_.Answer({Block::MakeFileListReply(0, 1, 8192, drives)});
    std::vector<FileKYV> entries{FileKYV(name, KYV::kValue | KYV::kPresent, FileKYV::kFile)};
    source_.Answer({Block::MakeFileListReply(0, 1, 8192, entries)});
    return storage_->GetFileCatalog()->FindValue(FilePath("C:"), name, true, true);
  }

  // The entries of files listed in one folder from the answers given.
  std::vector<KYVConstIteratorPtr> ListedFiles(const std::vector<std::string>& names) {
    std::vector<FileKYV> drives{FileKYV("C:", KYV::kPresent, FileKYV::kFixedDrive)};
    source_.Answer({Block::MakeFileListReply(0, 1, 8192, drives)});
    std::vector<FileKYV> entries;
    for (const std::string& name : names)
      entries.emplace_back(name, KYV::kValue | KYV::kPresent, FileKYV::kFile);
    source_.Answer(
        {Block::MakeFileListReply(0, static_cast<std::uint32_t>(names.size()), 8192, entries)});
    std::vector<KYVConstIteratorPtr> found;
    // The folder is listed during the first search; the later names come from the catalog, so no
    // further answers are queued for them.
    for (const std::string& name : names)
      found.push_back(storage_->GetFileCatalog()->FindValue(FilePath("C:"), name, true, true));
    return found;
  }

  static Block Data(const std::string& text, bool more) {
    Block block = Block::MakeDataReply(0, reinterpret_cast<const std::uint8_t*>(text.data()),
                                       static_cast<std::int32_t>(text.size()));
    block.SetMoreFlag(more);
    return block;
  }

  // All the data of the entry.
  std::string ReadAll(const KYVConstIteratorPtr& entry) {
    EXPECT_TRUE(storage_->SeekRecord(entry));
    // 64 bytes are more than the scripted texts hold, so Read runs to the end of the answer. That
    // matters to the tests of asking ahead, which starts once all of a file's data has come.
    std::string data(64, '\0');
    data.resize(storage_->Read(data.data(), static_cast<std::uint32_t>(data.size())));
    return data;
  }

  // What the request of that number (from 0) asks for: the record's name, or "cancel".
  std::string Requested(std::size_t index) {
    std::vector<std::vector<std::uint8_t>> requests = source_.Requests();
    // The listings count as requests too: after ListedFiles, numbers 0 and 1 are the two listings
    // and the first item request is number 2.
    if (index >= requests.size())
      return "none";
    Block request(requests[index].data(), static_cast<std::int32_t>(requests[index].size()), false);
    if (request.GetRequestCode() == Block::kCancelRequest)
      return "cancel";
    std::string container;
    FileKYV record;
    if (request.GetRequestCode() != Block::kItemRequest || !request.ReadFileItem(container, record))
      return "other";
    return record.GetName();
  }

  // Clears the more flag so that the block ends its answer.
  static Block Last(Block block) {
    block.SetMoreFlag(false);
    return block;
  }

  // The order matters: source_ is built on the pair's serving side, and storage_, declared last,
  // is destroyed before both.
  ProtocolPair pair_;
  ScriptedSource<Block> source_;
  std::unique_ptr<RemoteStorage> storage_;
};

TEST_F(ScriptedSourceTest, AnItemWithoutDataReadsNothingWithError30) {
  auto entry = ListedFile("empty.txt");
  ASSERT_TRUE(entry->IsValid());
  // A reply without any data differs from an empty file, whose record still has a header to send.
  // The reader gets 0 bytes and error 30, so the two cases can be told apart.
  source_.Answer({Last(Block::MakeDataReply(0, nullptr, 0))});
  ASSERT_TRUE(storage_->SeekRecord(entry));
  char data[16];
  EXPECT_EQ(storage_->Read(data, sizeof data), 0u);
  EXPECT_EQ(storage_->GetStatus()->GetErrorCode(), 30u);
}

// A malformed reply is refused with invalid data; a file entry whose name cannot become a path
// here is left out alone and named, so the rest of its folder is still listed.
TEST_F(ScriptedSourceTest, MalformedRepliesAreRefusedAndUnmappableNamesLeftOut) {
  auto entry = ListedFile("data.bin");
  ASSERT_TRUE(entry->IsValid());
  Block beyond = Last(Block::MakeDataReply(0, reinterpret_cast<const std::uint8_t*>("abcd"), 4));
  // Claims 400 bytes where only 4 were put in.
  beyond.WriteUInt32(40, 400);
  source_.Answer({beyond});
  ASSERT_TRUE(storage_->SeekRecord(entry));
  char data[16];
  EXPECT_EQ(storage_->Read(data, sizeof data), 0u);
  EXPECT_EQ(storage_->GetStatus()->GetErrorCode(), win::ERROR_INVALID_DATA);

  // A count of 2 is the true number of entries, so in those cases only the name is bad. The count
  // of 3000 claims more than the block can hold and spoils the reply as a whole.
  struct Case {
    const char* name;
    std::uint16_t count;
    bool malformed;
  } cases[] = {{"..", 2, false},
               {"a\\b", 2, false},
               {"c:", 2, false},
               {"tab\there", 2, false},
               {"fine.txt", 3000, true}};
  for (const Case& c : cases) {
    std::vector<FileKYV> entries{FileKYV(c.name, KYV::kValue | KYV::kPresent, FileKYV::kFile),
                                 FileKYV("kept.txt", KYV::kValue | KYV::kPresent, FileKYV::kFile)};
    Block list = Block::MakeFileListReply(0, 2, 8192, entries);
    list.WriteUInt16(44, c.count);
    source_.Answer({list});
    auto left_out = std::make_shared<LeftOutItems>();
    // The list reports the names it skips to this collector, from which the caller learns what is
    // missing although Load succeeds.
    RemoteFileList files(left_out);
    ListStatus status;
    const bool listed = files.Load(status, FilePath("C:\\Folder"));
    const std::vector<LeftOutItem> items = left_out->Take();
    if (c.malformed) {
      EXPECT_FALSE(listed) << c.name;
      EXPECT_EQ(status.GetErrorCode(), win::ERROR_INVALID_DATA) << c.name;
      // A malformed list leaves nothing behind: neither the entries that could be read before the
      // damage nor a report of items left out.
      EXPECT_TRUE(files.GetEntries().empty()) << c.name;
      EXPECT_TRUE(items.empty()) << c.name;
    } else {
      EXPECT_TRUE(listed) << c.name;
      EXPECT_EQ(status.GetErrorCode(), 0u) << c.name;
      ASSERT_EQ(files.GetEntries().size(), 1u) << c.name;
      EXPECT_EQ(files.GetEntries()[0].GetName(), "kept.txt");
      ASSERT_EQ(items.size(), 1u) << c.name;
      // The bad name is joined to the folder as it came, so the report for ".." reads
      // "C:\Folder\..".
      EXPECT_EQ(items[0].path, std::string("C:\\Folder\\") + c.name);
      EXPECT_FALSE(items[0].reported);
    }
  }
  // Value lists are stricter than file lists: one key with an unusable name refuses the whole
  // reply instead of being left out.
  std::vector<ValueKYV> keys{ValueKYV("..", KYV::kPresent)};
  source_.Answer({Block::MakeValueListReply(0, 1, 8192, keys)});
  RemoteValueList values;
  ListStatus status;
  EXPECT_FALSE(values.Load(status, ValuePath("HKEY_CURRENT_USER\\Software")));
  EXPECT_EQ(status.GetErrorCode(), win::ERROR_INVALID_DATA);
}

TEST_F(ScriptedSourceTest, ALostConnectionWakesAWaitingReader) {
  auto entry = ListedFile("slow.bin");
  ASSERT_TRUE(entry->IsValid());
  // An answer of no blocks: the request is taken and nothing follows, so the reader has to wait.
  source_.Answer({});
  ASSERT_TRUE(storage_->SeekRecord(entry));
  auto read = std::async(std::launch::async, [&] {
    char data[16];
    return storage_->Read(data, sizeof data);
  });
  // The connection is closed only after the item request has arrived, so that it is lost while an
  // answer is due and not before anything was asked.
  source_.WaitForRequests(3);  // two listings, then the item
  pair_.Serving().Close();
  ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(read.get(), 0u);
  EXPECT_EQ(storage_->GetStatus()->GetErrorCode(), win::ERROR_GRACEFUL_DISCONNECT);
}

}  // namespace

namespace {

// The files of one folder of the source, of sizes about the edges of a data block.
class RemoteFolderWalkTest : public RemoteStorageTest {
 protected:
  static constexpr char kFolder[] = "C:\\Documents and Settings\\Ann\\My Documents\\Many";
  static constexpr std::uint32_t kData = 8192 - Block::kDataBlockReserve;

  void SetUp() override {
    // Sizes just below, at and above one block of data, several whole blocks, and files of over
    // two million bytes. The empty file is included because its record still has to arrive and be
    // applied.
    const std::size_t sizes[] = {0,         1,       kData - 1, kData,        kData + 1,
                                 3 * kData, 2 << 20, 20000,     (2 << 20) + 7};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      const std::string name = "file" + std::to_string(i) + ".txt";
      std::string text = Pattern(sizes[i] + i);
      text.resize(sizes[i]);
      machine_.WriteFile(Documents() / "Many" / name, text);
    }
    RemoteStorageTest::SetUp();
  }

  // The files of the folder, in the order of the destination's catalog.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    auto folder = destination_->GetFileCatalog()->Find(FilePath(kFolder), 0, true, true);
    EXPECT_TRUE(folder->IsValid());
    for (auto child = folder->GetChildren(); child->IsValid(); child->Next())
      names.push_back(child->Get().GetName());
    return names;
  }

  // Applies the file as the file storer does: through an iterator that only visits it.
  bool Apply(const std::string& name) {
    auto folder = destination_->GetFileCatalog()->Find(FilePath(kFolder), 0, true, true);
    // Finds the entry through a filter on its name, so the iterator yields just this one child.
    // The file after it has to be worked out by the storage, not by moving this iterator.
    auto entry = folder->GetChildren(KYVFindPtr(new KYVFind(0, 0, name)));
    if (!entry->IsValid() || !destination_->SeekRecord(entry))
      return false;
    auto* record = static_cast<FileRecord*>(destination_->GetFileRecord());
    // The folder Copies is made by each test before its walk.
    return record->Apply(*destination_->GetStatus(), FilePath("C:\\Copies\\" + name),
                         FileKYV(entry->Get()));
  }

  std::string Copied(const std::string& name) const {
    return ReadFileText(machine_.c() / "Copies" / name);
  }
  std::string Original(const std::string& name) const {
    return ReadFileText(Documents() / "Many" / name);
  }
};

// Each file is asked for once the one before it has all come, so several answers follow each
// other without a wait; every file arrives whole, and a walk in order interrupts no answer.
TEST_F(RemoteFolderWalkTest, AWalkInOrderGetsEveryFileWhole) {
  LogManager::Initialize();
  Log& log = LogManager::GetInstance()->GetNetworkLog();
  log.SetPath("C:\\Logs\\network.log");
  log.SetLevel(2);
  log.SetEnabled(true);
  std::filesystem::create_directories(machine_.c() / "Copies");
  const std::vector<std::string> files = Files();
  ASSERT_EQ(files.size(), 9u);
  for (const std::string& name : files) {
    ASSERT_TRUE(Apply(name)) << name << " " << destination_->GetStatus()->GetErrorCode();
    EXPECT_TRUE(Copied(name) == Original(name)) << name;
  }
  destination_->EndRecord();
  LogManager::GetInstance()->CloseLogs();
  LogManager::Terminate();
  const std::string text = ReadFileText(machine_.c() / "Logs" / "network.log");
  // Finding nothing proves something only if the log was really written; the check after it makes
  // sure that requests were logged at all.
  EXPECT_EQ(text.find("interrupting last request"), std::string::npos) << text;
  EXPECT_NE(text.find("file/folder request: "), std::string::npos) << text;
}

// A walk that leaves the order drops the answer asked for ahead, however far it has come, and
// gets what it reads instead; the network thread is never left waiting.
TEST_F(RemoteFolderWalkTest, AWalkOutOfOrderGetsWhatItReads) {
  std::filesystem::create_directories(machine_.c() / "Copies");
  const std::vector<std::string> files = Files();
  ASSERT_EQ(files.size(), 9u);
  for (std::size_t i = 0; i + 2 < files.size(); ++i) {
    // The file after i is asked for ahead; the walk reads the one after that.
    for (const std::size_t index : {i, i + 2, i + 1}) {
      ASSERT_TRUE(Apply(files[index])) << files[index];
      EXPECT_TRUE(Copied(files[index]) == Original(files[index])) << files[index];
    }
  }
  // Closing must also let go of an answer that is still coming in; the wait below would not finish
  // if the network thread were held.
  destination_->Close();
  auto delivered = std::async(std::launch::async, [&] { pair_.Asking().WaitUntilDelivered(); });
  EXPECT_EQ(delivered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace

namespace {

// Once all of a file's data has come, the next file of its folder is asked for before the walk
// reaches it; a walk that goes elsewhere drops that answer, asks for what it reads and asks for
// nothing ahead until it goes in order again.
TEST_F(ScriptedSourceTest, TheNextFileOfAFolderIsAskedForAheadOfTheWalk) {
  const std::vector<KYVConstIteratorPtr> files = ListedFiles({"a.txt", "b.txt", "c.txt"});
  // The texts go to the requests in order, not to names: a gets "first", b "second", and c "third"
  // ahead of the walk, which is dropped unread. Then a gets "again" and b "fourth".
  for (const char* text : {"first", "second", "third", "again", "fourth"})
    source_.Answer({Data(text, false)});
  EXPECT_EQ(ReadAll(files[0]), "first");
  source_.WaitForRequests(4);  // two listings, a, then b ahead of the walk
  EXPECT_EQ(Requested(3), "b.txt");
  // Served from the answer already asked for; no second request for b goes out, as the next
  // request is the one for c.
  EXPECT_EQ(ReadAll(files[1]), "second");
  source_.WaitForRequests(5);
  EXPECT_EQ(Requested(4), "c.txt");
  EXPECT_EQ(ReadAll(files[0]), "again");
  // No wait is needed here, because ReadAll could return only after this request had been
  // answered.
  EXPECT_EQ(Requested(5), "a.txt");
  // Out of order: b is not asked for ahead, it is asked for when read.
  EXPECT_EQ(ReadAll(files[1]), "fourth");
  EXPECT_EQ(Requested(6), "b.txt");
  // The request for c has to be in before the cancel reply is queued, so that the reply goes to
  // the cancel request and not to c.
  source_.WaitForRequests(8);
  EXPECT_EQ(Requested(7), "c.txt");  // in order again
  source_.Answer({Last(Block::MakeReply(Block::kCancelReply, 0))});
  EXPECT_TRUE(storage_->Close());
  EXPECT_EQ(Requested(8), "cancel");
  // Nine in all: two listings, then a, b, c, a, b, c and the cancel request. A needless request
  // ahead would raise the count.
  EXPECT_EQ(source_.Requests().size(), 9u);
}

// The data that came before the source was lost is read; then the read ends short with the loss.
TEST_F(ScriptedSourceTest, DataQueuedBeforeALostSourceIsReadThenItsLoss) {
  auto entry = ListedFile("partial.bin");
  ASSERT_TRUE(entry->IsValid());
  // Both blocks carry the more flag, so the answer is still unfinished when the connection goes.
  source_.Answer({Data("abc", true), Data("def", true)});
  ASSERT_TRUE(storage_->SeekRecord(entry));
  char data[16];
  ASSERT_EQ(storage_->Read(data, 3), 3u);
  pair_.Serving().Close();
  // Makes sure the loss has reached the destination before the next Read, which is then offered
  // both the queued "def" and the loss and has to give the data first.
  pair_.Asking().WaitUntilDelivered();
  EXPECT_EQ(storage_->Read(data, sizeof data), 3u);
  EXPECT_EQ(std::string(data, 3), "def");
  // The short read, 3 bytes of the 16 asked for, already sets the error; the caller does not need
  // another Read to learn of the loss.
  EXPECT_EQ(storage_->GetStatus()->GetErrorCode(), win::ERROR_GRACEFUL_DISCONNECT);
}

}  // namespace
