// The remote storage and its protocol over a loopback pair of connections: the source's storage
// serves the live machine of the test, the destination's storage lists and reads it.
#include "engine/storage/remote_storage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/file_record.h"
#include "engine/network/connection.h"
#include "engine/network/testing/protocol_pair.h"
#include "engine/storage/exclusion_list.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/local_file_list.h"
#include "engine/storage/local_value_list.h"
#include "engine/storage/remote_lists.h"
#include "engine/storage/remote_storage_command_block.h"
#include "engine/storage/remote_storage_parameters.h"
#include "engine/storage/remote_storage_protocol.h"
#include "engine/storage/tests/file_test_support.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_record.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"
#include "shared/logs/log_manager.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_value.h"

namespace {

using Block = RemoteStorageCommandBlock;

machine::MachineTraits Source() {
  machine::MachineTraits traits;
  traits.computer = "SOURCE-PC";
  traits.user = "Ann";
  return traits;
}

constexpr char kVendorKey[] = "HKEY_CURRENT_USER\\Software\\Sample Vendor";
constexpr char kDocuments[] = "C:\\Documents and Settings\\Ann\\My Documents";

// Keeps copies of the blocks that reach a subscription of the test.
class Recorder : public ICommandBlockCallBack {
 public:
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
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return ended_; });
    return blocks_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<std::uint8_t>> blocks_;
  bool ended_ = false;
};

std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RemoteStorageTest : public ::testing::Test {
 protected:
  RemoteStorageTest() : machine_(Source()), pair_(8192) {}

  void SetUp() override {
    ASSERT_TRUE(resources_.IsLoaded());
    SetValue(std::string(kVendorKey) + "\\Editor\\Settings", RegistryValue("Courier New", "Font", win::REG_SZ));
    SetValue(std::string(kVendorKey) + "\\Editor\\Settings", RegistryValue(win::DWORD{12}, "FontSize"));
    SetValue(std::string(kVendorKey) + "\\Spreadsheet", RegistryValue(win::DWORD{10}, "AutoSave"));
    machine_.WriteFile(Documents() / "report.txt", "Quarterly report, draft 3.\r\n");
    machine_.WriteFile(Documents() / "budget.csv", "item,amount\r\n");
    std::filesystem::create_directories(Documents() / "Empty");
    pair_.UseServing();
    source_ = std::make_unique<RemoteStorage>(RemoteStorageParameters(RemoteStorageParameters::kSource));
    ASSERT_TRUE(source_->Create());
    pair_.UseAsking();
    destination_ = std::make_unique<RemoteStorage>(
        RemoteStorageParameters(RemoteStorageParameters::kDestination));
    ASSERT_TRUE(destination_->Open());
  }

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
    ASSERT_TRUE(key.Open(win::KEY_WRITE) || key.Create());
    ASSERT_TRUE(key.SetValue(value));
  }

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
    recorders_.emplace_back(recorder);
    CallbackAddress address = pair_.Asking().Subscribe(recorder, kRemoteStorageBlock, true);
    request.SetReplyAddress(address);
    EXPECT_TRUE(pair_.Asking().SendCommandBlock(request));
    auto answer = recorder->WaitForAnswer();
    pair_.Asking().CancelCallback(address);
    return answer;
  }

  win::testing::TestMachine machine_;
  EngineResources resources_;
  ProtocolPair pair_;
  std::unique_ptr<RemoteStorage> source_;
  std::unique_ptr<RemoteStorage> destination_;
  std::vector<std::unique_ptr<Recorder>> recorders_;
};

TEST(RemoteStorageCommandBlockTest, RequestBytes) {
  Block cancel;
  EXPECT_EQ(cancel.GetSize(), 170);
  EXPECT_EQ(cancel.ReadUInt32(0), 5u);
  EXPECT_EQ(cancel.ReadUInt32(4), 0u);
  EXPECT_EQ(cancel.GetBuffer()[32], 2);
  EXPECT_EQ(cancel.GetBuffer()[33], 0);

  const std::string folder = "C:\\Documents and Settings";
  Block files = Block::MakeFileListRequest(folder);
  EXPECT_EQ(files.GetSize(), static_cast<std::int32_t>(folder.size()) + 170);
  EXPECT_EQ(files.GetBuffer()[32], 4);
  EXPECT_EQ(files.GetBuffer()[33], 1);
  EXPECT_EQ(files.GetBuffer()[34], folder.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(files.GetBuffer()) + 35, folder.size()),
            folder);

  struct Case {
    const char* path;
    int kind;
  } cases[] = {{"HKEY_CURRENT_USER\\Software", 0},
               {"C:\\WINDOWS\\win.ini\\[Desktop]", 2},
               {"HKEY_ENVIRONMENT_USER", 3}};
  for (const Case& c : cases) {
    Block values = Block::MakeValueListRequest(c.path, Block::ItemKindOf(ValuePath(c.path)));
    EXPECT_EQ(values.GetSize(), static_cast<std::int32_t>(std::strlen(c.path)) + 170) << c.path;
    EXPECT_EQ(values.GetBuffer()[32], 5);
    EXPECT_EQ(values.GetBuffer()[33], c.kind) << c.path;
    std::string read;
    ASSERT_TRUE(values.ReadPath(read));
    EXPECT_EQ(read, c.path);
  }
}

TEST(RemoteStorageCommandBlockTest, ReplyBytes) {
  Block cancel = Block::MakeReply(Block::kCancelReply, 0);
  EXPECT_EQ(cancel.GetSize(), 51);
  EXPECT_EQ(cancel.ReadUInt32(4), 1u);
  EXPECT_EQ(cancel.ReadUInt32(32), 3u);
  EXPECT_EQ(cancel.ReadUInt32(36), 0u);

  const std::uint8_t data[] = {1, 2, 3, 4, 5, 6, 7};
  Block reply = Block::MakeDataReply(2, data, sizeof data);
  EXPECT_EQ(reply.GetSize(), 7 + 51);
  EXPECT_EQ(reply.ReadUInt32(32), 4u);
  EXPECT_EQ(reply.ReadUInt32(36), 2u);
  EXPECT_EQ(reply.ReadUInt32(40), 7u);
  EXPECT_EQ(std::memcmp(reply.GetBuffer() + 44, data, sizeof data), 0);

  // Entries are packed until fewer than 512 bytes are free; the block is always the largest.
  std::vector<ValueKYV> entries;
  for (int i = 0; i < 1000; ++i)
    entries.emplace_back("Value" + std::to_string(i), KYV::kValue | KYV::kPresent);
  Block list = Block::MakeValueListReply(0, 1000, 8192, entries);
  EXPECT_EQ(list.GetSize(), 8192);
  EXPECT_EQ(list.ReadUInt32(32), 6u);
  EXPECT_EQ(list.ReadUInt32(40), 1000u);
  const std::uint16_t count = list.GetEntryCount();
  EXPECT_EQ(entries.size(), 1000u - count);
  std::vector<ValueKYV> read;
  ASSERT_TRUE(list.ReadValueEntries(read));
  ASSERT_EQ(read.size(), count);
  EXPECT_EQ(read.front().GetName(), "Value0");
  mfc::CMemFile file;
  {
    mfc::CArchive archive(&file, mfc::CArchive::store);
    for (ValueKYV& entry : read)
      entry.Serialize(archive);
  }
  const auto used = static_cast<std::int64_t>(file.GetLength()) + 46;
  EXPECT_GE(8192 - used, 512);
  EXPECT_LT(8192 - used - static_cast<std::int64_t>(file.GetLength() / count), 512 + 16);
}

TEST(RemoteStorageCommandBlockTest, MalformedRepliesAreRefused) {
  Block data = Block::MakeDataReply(0, nullptr, 0);
  data.WriteUInt32(40, 9);  // past the block
  const std::uint8_t* bytes = nullptr;
  std::uint32_t length = 0;
  EXPECT_FALSE(data.GetData(&bytes, &length));

  std::vector<FileKYV> entries{FileKYV("a.txt", KYV::kValue | KYV::kPresent, FileKYV::kFile)};
  Block list = Block::MakeFileListReply(0, 1, 600, entries);
  list.WriteUInt16(44, 2000);  // more entries than the block holds
  std::vector<FileKYV> read;
  EXPECT_FALSE(list.ReadFileEntries(read));
  EXPECT_LT(read.size(), 2000u);
}

TEST_F(RemoteStorageTest, CatalogsExpandTheSourceOnePerRequest) {
  ValueCatalogPtr values = destination_->GetValueCatalog();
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
  ASSERT_TRUE(local.Load(status, ValuePath(kVendorKey)));
  std::map<std::string, std::uint32_t> expected;
  for (const ValueKYV& entry : local.GetEntries())
    expected[entry.GetName()] = 0;
  ASSERT_EQ(names.size(), expected.size());
  for (const auto& [name, flags] : expected)
    EXPECT_TRUE(names.count(name)) << name;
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
  const FilePath copy("C:\\copy-of-report.txt");
  ASSERT_TRUE(record->Apply(*destination_->GetStatus(), copy, FileKYV(report->Get())))
      << destination_->GetStatus()->GetErrorCode();
  EXPECT_EQ(ReadFileText(machine_.c() / "copy-of-report.txt"), "Quarterly report, draft 3.\r\n");
}

}  // namespace
