// What the tests of stored file data share: a sample machine with the options, the compression
// library and recording debug and event logs; a memory storage with its file record; real files
// written and read through the machine; and the records of files and folders.
#ifndef ENGINE_FILES_TESTS_FILE_DATA_SUPPORT_H_
#define ENGINE_FILES_TESTS_FILE_DATA_SUPPORT_H_

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/executor/executor_logs.h"
#include "engine/files/file_record.h"
#include "engine/storage/file_kyv.h"
#include "engine/testing/engine_machine_test.h"
#include "engine/testing/memory_storage.h"
#include "engine/testing/recording_log.h"
#include "platform/win/error.h"
#include "platform/win/file_time.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"
#include "platform/win/handle_table.h"
#include "platform/win/paths.h"
#include "shared/compression/pkware_compression.h"
#include "shared/files/file_helpers.h"
#include "shared/paths/file_path.h"

namespace file_data_testing {

using Bytes = std::vector<std::uint8_t>;

// Creation, last-write and last-access times of the sample records (record times 1, 0, 2).
inline constexpr std::uint64_t kCreation = 0x01D2030405060708;
inline constexpr std::uint64_t kLastWrite = 0x01D3111213141516;
inline constexpr std::uint64_t kLastAccess = 0x01D4212223242526;

inline FileKYV FileRecordOf(const std::string& name, std::uint64_t size, std::uint8_t attributes) {
  FileKYV record(name, KYV::kValue | KYV::kHasSize | KYV::kHasTimes, FileKYV::kFile, attributes,
                 name);
  record.SetSize(size);
  record.SetTime(kLastWrite, 0);
  record.SetTime(kCreation, 1);
  record.SetTime(kLastAccess, 2);
  return record;
}

inline FileKYV FolderRecordOf(const std::string& name) {
  FileKYV record(name, KYV::kHasTimes, FileKYV::kFolder, FileKYV::kDirectoryAttribute, name);
  record.SetTime(kLastWrite, 0);
  record.SetTime(kCreation, 1);
  record.SetTime(kLastAccess, 2);
  return record;
}

inline void WriteMachineFile(const std::string& path, const std::string& bytes) {
  CreateFolderPath(FilePath(path).GetParent().GetString());
  win::HANDLE file =
      win::CreateFile(path.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE) << path << " " << win::GetLastError();
  win::DWORD written = 0;
  win::WriteFile(file, bytes.data(), static_cast<win::DWORD>(bytes.size()), &written, nullptr);
  win::CloseHandle(file);
}

// The file's bytes; "<error>" when it cannot be opened.
inline std::string ReadMachineFile(const std::string& path) {
  win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                     win::OPEN_EXISTING, 0, nullptr);
  if (file == win::INVALID_HANDLE_VALUE)
    return "<" + std::to_string(win::GetLastError()) + ">";
  std::string bytes;
  char buffer[65536];
  win::DWORD read = 0;
  while (win::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
    bytes.append(buffer, read);
  win::CloseHandle(file);
  return bytes;
}

inline bool Exists(const std::string& path) {
  return win::GetFileAttributes(path.c_str()) != win::INVALID_FILE_ATTRIBUTES;
}

// Text that implode shrinks well.
inline std::string SampleText(std::size_t size) {
  std::string text;
  while (text.size() < size)
    text += "The quick brown fox jumps over the lazy dog " + std::to_string(text.size() % 97);
  text.resize(size);
  return text;
}

// Bytes that implode cannot shrink.
inline std::string NoiseBytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 0x12345678;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Another process of the machine holds a file open with the given sharing until released.
class HeldFile {
 public:
  HeldFile(const std::string& path, win::DWORD share_mode) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(release_), 0);
    child_ = fork();
    if (child_ == 0) {
      win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_READ, share_mode, nullptr,
                                         win::OPEN_EXISTING, 0, nullptr);
      char signal = file == win::INVALID_HANDLE_VALUE ? 'n' : 'y';
      (void)!write(ready[1], &signal, 1);
      (void)!read(release_[0], &signal, 1);
      _exit(0);
    }
    char signal = 0;
    EXPECT_EQ(read(ready[0], &signal, 1), 1);
    EXPECT_EQ(signal, 'y');
    close(ready[0]);
    close(ready[1]);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() { Release(); }

  void Release() {
    if (child_ <= 0)
      return;
    char signal = 'x';
    (void)!write(release_[1], &signal, 1);
    int status = 0;
    waitpid(child_, &status, 0);
    close(release_[0]);
    close(release_[1]);
    child_ = 0;
  }

 private:
  int release_[2] = {-1, -1};
  pid_t child_ = 0;
};

// The names in `folder` that match `pattern`.
inline std::vector<std::string> Names(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  win::WIN32_FIND_DATA found{};
  win::HANDLE find = win::FindFirstFile((folder + "\\" + pattern).c_str(), &found);
  if (find == win::INVALID_HANDLE_VALUE)
    return names;
  do {
    names.emplace_back(found.cFileName);
  } while (win::FindNextFile(find, &found));
  win::FindClose(find);
  return names;
}

inline bool HasEntry(const RecordingLog& log, const std::string& text, int level) {
  for (const auto& entry : log.entries()) {
    if (entry.first == text && entry.second == level)
      return true;
  }
  return false;
}

class FileDataTest : public engine_testing::EngineMachineTest {
 protected:
  void SetUp() override {
    EngineMachineTest::SetUp();
    // The process binds the compression library once, from the folder current at the first use.
    ASSERT_TRUE(win::SetCurrentDirectory("Z:" VRNL_BINARY_DIR "/bin"));
    ASSERT_TRUE(PKWareCompression::IsAvailable());
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, &debug_);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, &event_);
    ASSERT_TRUE(storage_.Create());
  }
  void TearDown() override {
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, nullptr);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, nullptr);
    EngineMachineTest::TearDown();
  }

  FileRecord& Record() { return *dynamic_cast<FileRecord*>(storage_.GetFileRecord()); }
  Status& StorageStatus() { return *storage_.GetStatus(); }

  // Stores the item at `source` alone into a new storage and opens it for applying.
  void StoreAlone(const std::string& source, const FileKYV& record) {
    ASSERT_TRUE(storage_.Create());
    ASSERT_TRUE(Record().Store(StorageStatus(), source, record)) << StorageStatus().GetErrorCode();
    ASSERT_TRUE(storage_.Reopen());
  }
  // A storage that holds `bytes` as its only item, opened for applying.
  void HoldAlone(const Bytes& bytes) {
    ASSERT_TRUE(storage_.Create());
    ASSERT_TRUE(storage_.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    ASSERT_TRUE(storage_.Reopen());
  }

  RecordingLog debug_;
  RecordingLog event_;
  MemoryStorage storage_;
};

}  // namespace file_data_testing

#endif  // ENGINE_FILES_TESTS_FILE_DATA_SUPPORT_H_
