#include "platform/win/files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/file_time.h"
#include "platform/win/find_file.h"
#include "platform/win/handle_table.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

std::string ReadHost(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

HANDLE Open(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
  return CreateFile(path, access, share, nullptr, disposition, flags, nullptr);
}

void Write(const char* path, const std::string& text) {
  HANDLE file = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << " " << GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
  CloseHandle(file);
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateDirectory("C:\\Data", nullptr)); }
  testing::TestMachine machine_;
};

TEST_F(FilesTest, DispositionsAndTheirErrors) {
  struct Case {
    DWORD disposition;
    bool exists;
    DWORD error;  // 0: succeeds with last error 0; ERROR_ALREADY_EXISTS: succeeds with it set
    bool fails;
  } cases[] = {
      {CREATE_NEW, false, 0, false},
      {CREATE_NEW, true, ERROR_FILE_EXISTS, true},
      {CREATE_ALWAYS, false, 0, false},
      {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, false},
      {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, true},
      {OPEN_EXISTING, true, 0, false},
      {OPEN_ALWAYS, false, 0, false},
      {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, false},
      {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, true},
      {TRUNCATE_EXISTING, true, 0, false},
  };
  for (const auto& c : cases) {
    DeleteFile("C:\\Data\\f.txt");
    if (c.exists)
      Write("C:\\Data\\f.txt", "old");
    HANDLE file = Open("c:\\data\\F.TXT", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    DWORD error = GetLastError();
    EXPECT_EQ(file == INVALID_HANDLE_VALUE, c.fails) << c.disposition << " " << c.exists;
    EXPECT_EQ(error, c.error) << c.disposition << " " << c.exists;
    if (file != INVALID_HANDLE_VALUE) {
      bool truncated = c.disposition == CREATE_ALWAYS || c.disposition == TRUNCATE_EXISTING;
      EXPECT_EQ(GetFileSize(file, nullptr), c.exists && !truncated ? 3u : 0u);
      CloseHandle(file);
    }
  }
  EXPECT_EQ(Open("C:\\Nope\\f.txt", GENERIC_READ, 0, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Open("C:\\Data", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, ReadWriteSeekAndTruncate) {
  HANDLE file = Open("C:\\Data\\rw.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(file, "abcdefgh", 8, &done, nullptr));
  EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_END), 5u);
  char buffer[8] = {};
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "fgh");
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(SetFilePointer(file, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(file, 2, &high, FILE_BEGIN), 2u);
  ASSERT_TRUE(SetEndOfFile(file));
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(size.QuadPart, 2);
  CloseHandle(file);
  EXPECT_EQ(ReadHost(machine_.c() / "Data" / "rw.bin"), "ab");

  HANDLE reader = Open("C:\\Data\\rw.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);
  EXPECT_FALSE(ReadFile(reader, buffer, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FilesTest, ShareModesAcrossThreads) {
  HANDLE first = Open("C:\\Data\\s.txt", GENERIC_READ, FILE_SHARE_READ, CREATE_NEW);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  std::thread other([] {
    HANDLE reader = Open("C:\\Data\\s.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    EXPECT_EQ(Open("C:\\Data\\s.txt", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Reading while denying the write the first handle does not hold is fine.
    HANDLE exclusive_reader = Open("C:\\Data\\s.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(exclusive_reader, INVALID_HANDLE_VALUE);
    CloseHandle(exclusive_reader);
    EXPECT_EQ(Open("C:\\Data\\s.txt", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(DeleteFile("C:\\Data\\s.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  });
  other.join();
  CloseHandle(first);
  HANDLE writer = Open("C:\\Data\\s.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  CloseHandle(writer);
  EXPECT_TRUE(DeleteFile("C:\\Data\\s.txt"));
}

TEST_F(FilesTest, ShareModesAcrossProcesses) {
  Write("C:\\Data\\p.txt", "payload");
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE file = Open("C:\\Data\\p.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    char signal = file == INVALID_HANDLE_VALUE ? 'n' : 'y';
    (void)!write(ready[1], &signal, 1);
    (void)!read(done[0], &signal, 1);
    _exit(0);
  }
  char signal = 0;
  ASSERT_EQ(read(ready[0], &signal, 1), 1);
  EXPECT_EQ(signal, 'y');
  EXPECT_EQ(
      Open("C:\\Data\\p.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
      INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFile("C:\\Data\\p.txt", "C:\\Data\\q.txt"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  (void)!write(done[1], &signal, 1);
  int status = 0;
  waitpid(child, &status, 0);
  HANDLE after = Open("C:\\Data\\p.txt", GENERIC_READ, 0, OPEN_EXISTING);
  EXPECT_NE(after, INVALID_HANDLE_VALUE);
  CloseHandle(after);
  for (int fd : {ready[0], ready[1], done[0], done[1]})
    close(fd);
}

std::string Read(const char* path) {
  HANDLE file = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE)
    return "<" + std::to_string(GetLastError()) + ">";
  char buffer[64] = {};
  DWORD read = 0;
  ReadFile(file, buffer, sizeof buffer, &read, nullptr);
  CloseHandle(file);
  return std::string(buffer, read);
}

TEST_F(FilesTest, NamedStreamsAreKeptBesideTheirFileAndGoWithIt) {
  Write("C:\\Data\\f.txt", "main");
  Write("C:\\Data\\f.txt:Zone", "zone");
  EXPECT_EQ(Read("C:\\Data\\f.txt"), "main");
  EXPECT_EQ(Read("C:\\Data\\F.TXT:zone:$DATA"), "zone");
  WIN32_FIND_DATA found{};
  HANDLE find = FindFirstFile("C:\\Data\\*", &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::vector<std::string> listed;
  do {
    if (found.cFileName[0] != '.')
      listed.emplace_back(found.cFileName);
  } while (FindNextFile(find, &found));
  FindClose(find);
  EXPECT_EQ(listed, std::vector<std::string>{"f.txt"});

  ASSERT_TRUE(MoveFile("C:\\Data\\f.txt", "C:\\Data\\g.txt"));
  EXPECT_EQ(Read("C:\\Data\\g.txt:Zone"), "zone");
  EXPECT_EQ(Read("C:\\Data\\f.txt:Zone"), "<2>");
  ASSERT_TRUE(DeleteFile("C:\\Data\\g.txt:Zone"));
  EXPECT_EQ(Read("C:\\Data\\g.txt"), "main");
  EXPECT_EQ(Read("C:\\Data\\g.txt:Zone"), "<2>");

  Write("C:\\Data\\g.txt:Zone", "again");
  ASSERT_TRUE(DeleteFile("C:\\Data\\g.txt"));
  Write("C:\\Data\\g.txt", "new");
  EXPECT_EQ(Read("C:\\Data\\g.txt:Zone"), "<2>");

  // A stream of a missing file makes the file; a stream name Windows refuses is refused.
  Write("C:\\Data\\made.txt:Zone", "z");
  EXPECT_EQ(Read("C:\\Data\\made.txt"), "");
  EXPECT_EQ(Open("C:\\Data\\made.txt:a*b", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(FilesTest, AttributesTimesAndShortNamesSurviveCopyRenameAndReload) {
  ASSERT_TRUE(CreateDirectory("C:\\Program Files", nullptr));
  Write("C:\\Program Files\\Long Report Name.text", "report");
  const char* original = "C:\\Program Files\\Long Report Name.text";
  ASSERT_TRUE(SetFileAttributes(original, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  HANDLE file = Open(original, GENERIC_WRITE, 0, OPEN_EXISTING);
  FILETIME created = MakeFileTime(125000000000000000ULL);  // in 1997
  FILETIME written = MakeFileTime(126000000000000000ULL);
  ASSERT_TRUE(SetFileTime(file, &created, nullptr, &written));
  CloseHandle(file);

  WIN32_FIND_DATA data{};
  HANDLE find = FindFirstFile("C:\\PROGRA~1\\LONGRE~1.TEX", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  EXPECT_STREQ(data.cFileName, "Long Report Name.text");
  EXPECT_STREQ(data.cAlternateFileName, "LONGRE~1.TEX");
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(FileTimeValue(data.ftCreationTime), FileTimeValue(created));

  ASSERT_TRUE(MoveFile(original, "C:\\Data\\Long Report Name.text"));
  EXPECT_EQ(GetFileAttributes("C:\\Data\\long report name.text"),
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  find = FindFirstFile("C:\\Data\\Long*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  EXPECT_STREQ(data.cAlternateFileName, "LONGRE~1.TEX");
  EXPECT_EQ(FileTimeValue(data.ftCreationTime), FileTimeValue(created));
  EXPECT_EQ(FileTimeValue(data.ftLastWriteTime), FileTimeValue(written));

  // A folder moves with the records of what it holds.
  ASSERT_TRUE(MoveFile("C:\\Data", "C:\\Moved"));
  EXPECT_EQ(GetFileAttributes("C:\\Moved\\Long Report Name.text"),
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

  ASSERT_TRUE(CopyFile("C:\\Moved\\Long Report Name.text", "C:\\Moved\\Copy Of Report.text", TRUE));
  EXPECT_FALSE(
      CopyFile("C:\\Moved\\Long Report Name.text", "C:\\Moved\\Copy Of Report.text", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  WIN32_FILE_ATTRIBUTE_DATA copy{};
  ASSERT_TRUE(GetFileAttributesEx("C:\\Moved\\Copy Of Report.text", GetFileExInfoStandard, &copy));
  EXPECT_EQ(copy.dwFileAttributes,
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(FileTimeValue(copy.ftLastWriteTime), FileTimeValue(written));
  EXPECT_NE(FileTimeValue(copy.ftCreationTime), FileTimeValue(created));
  EXPECT_EQ(copy.nFileSizeLow, 6u);

  // Another process of the machine (here: a reload of the records) sees the same.
  pid_t child = fork();
  if (child == 0) {
    bool same = GetFileAttributes("C:\\Moved\\LONGRE~1.TEX") ==
                (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    _exit(same ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Runs `body` in a child process of the same machine; its exit status.
int InChildProcess(const std::function<bool()>& body) {
  pid_t child = fork();
  if (child == 0)
    _exit(body() ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A process keeps the records it read; a change another process makes in between, however soon
// after and of whatever size, is seen at the next call, and the other way round.
TEST_F(FilesTest, RecordsChangedByAnotherProcessAreSeenAtOnce) {
  Write("C:\\Data\\a.txt", "a");
  Write("C:\\Data\\b.txt", "b");
  ASSERT_EQ(GetFileAttributes("C:\\Data\\a.txt"), FILE_ATTRIBUTE_ARCHIVE);
  const DWORD kinds[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                         FILE_ATTRIBUTE_ARCHIVE};
  for (int round = 0; round < 12; ++round) {
    const DWORD theirs = kinds[round % 4];
    ASSERT_EQ(InChildProcess([&] { return SetFileAttributes("C:\\Data\\a.txt", theirs) != 0; }), 0);
    EXPECT_EQ(GetFileAttributes("C:\\Data\\a.txt"), theirs) << round;
    const DWORD ours = kinds[(round + 1) % 4];
    ASSERT_TRUE(SetFileAttributes("C:\\Data\\b.txt", ours));
    EXPECT_EQ(InChildProcess([&] { return GetFileAttributes("C:\\Data\\b.txt") == ours; }), 0)
        << round;
  }
  // An entry the other process made, and one it removed.
  ASSERT_EQ(InChildProcess([] {
              HANDLE made = CreateFile("C:\\Data\\c.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_HIDDEN, nullptr);
              CloseHandle(made);
              return made != INVALID_HANDLE_VALUE && DeleteFile("C:\\Data\\a.txt");
            }),
            0);
  EXPECT_EQ(GetFileAttributes("C:\\Data\\c.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributes("C:\\Data\\a.txt"), INVALID_FILE_ATTRIBUTES);
}

// A folder reached through a link has the records of the folder the link leads to, however the
// link is written and however deep it leads.
TEST_F(FilesTest, AFolderThroughALinkKeepsTheRecordsOfTheFolderItLeadsTo) {
  const auto data = machine_.c() / "Data";
  std::filesystem::create_directories(data / "Real" / "Deep");
  std::filesystem::create_directory_symlink("Real", data / "Near");
  std::filesystem::create_directory_symlink(data / "Real" / "Deep", data / "Far");
  Write("C:\\Data\\Real\\a.txt", "a");
  Write("C:\\Data\\Real\\Deep\\b.txt", "b");
  ASSERT_TRUE(SetFileAttributes("C:\\Data\\Near\\a.txt", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributes("C:\\Data\\Far\\b.txt", FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(GetFileAttributes("C:\\Data\\Real\\a.txt"), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributes("C:\\Data\\Near\\Deep\\b.txt"), FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(GetFileAttributes("C:\\Data\\Real\\Deep\\b.txt"), FILE_ATTRIBUTE_SYSTEM);
  // The link now leads elsewhere: the entries there have records of their own.
  std::filesystem::create_directories(data / "Other");
  std::ofstream(data / "Other" / "a.txt");
  std::filesystem::remove(data / "Near");
  std::filesystem::create_directory_symlink("Other", data / "Near");
  EXPECT_EQ(GetFileAttributes("C:\\Data\\Near\\a.txt"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributes("C:\\Data\\Real\\a.txt"), FILE_ATTRIBUTE_HIDDEN);
}

// The records of a folder live in a mirror of it under the machine's state folder: by its place
// in the machine root, or by its host path when it lies outside, so that a copied root keeps them.
TEST_F(FilesTest, RecordsLiveInAMirrorOfTheirFolder) {
  const auto meta = machine_.root() / ".vrnl" / "meta";
  Write("C:\\Data\\a.txt", "a");
  ASSERT_TRUE(SetFileAttributes("C:\\Data\\a.txt", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(std::filesystem::exists(meta / "root" / "drive_c" / "Data" / ":entries"));
  ASSERT_TRUE(SetFileAttributes("C:\\Data", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(std::filesystem::exists(meta / "root" / "drive_c" / ":entries"));

  std::string pattern = (std::filesystem::temp_directory_path() / "vrnl-outside-XXXXXX").string();
  const std::filesystem::path outside = std::filesystem::canonical(mkdtemp(pattern.data()));
  std::ofstream(outside / "b.txt") << "b";
  const std::string windows = "Z:" + outside.string() + "/b.txt";
  ASSERT_TRUE(SetFileAttributes(windows.c_str(), FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(GetFileAttributes(windows.c_str()), FILE_ATTRIBUTE_SYSTEM);
  EXPECT_TRUE(std::filesystem::exists(meta / "host" / outside.relative_path() / ":entries"));
  std::filesystem::remove_all(outside);
}

// A change adds its lines to the folder's record file. A line a writer killed mid-line left
// unfinished counts for nothing, and the next change writes the file anew; many changes of a
// few entries keep the file about as long as their records.
TEST_F(FilesTest, RecordFilesKeepWholeLinesOnlyAndStaySmall) {
  Write("C:\\Data\\a.txt", "a");
  Write("C:\\Data\\b.txt", "b");
  ASSERT_TRUE(SetFileAttributes("C:\\Data\\b.txt", FILE_ATTRIBUTE_HIDDEN));
  const auto records =
      machine_.root() / ".vrnl" / "meta" / "root" / "drive_c" / "Data" / ":entries";
  ASSERT_TRUE(std::filesystem::exists(records));
  // What a writer killed mid-line leaves: a line that would otherwise read as a record.
  std::ofstream(records, std::ios::app) << "b.txt\t4\t116444736000000000\tB~9.TXT";
  EXPECT_EQ(GetFileAttributes("C:\\Data\\b.txt"), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(
      InChildProcess([] { return GetFileAttributes("C:\\Data\\b.txt") == FILE_ATTRIBUTE_HIDDEN; }),
      0);
  ASSERT_TRUE(SetFileAttributes("C:\\Data\\a.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(ReadHost(records).ends_with('\n'));
  EXPECT_EQ(InChildProcess([] {
              return GetFileAttributes("C:\\Data\\a.txt") == FILE_ATTRIBUTE_READONLY &&
                     GetFileAttributes("C:\\Data\\b.txt") == FILE_ATTRIBUTE_HIDDEN;
            }),
            0);

  const DWORD kinds[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_ARCHIVE};
  for (int round = 0; round < 300; ++round) {
    const DWORD kind = kinds[round % 3];
    if (round % 50 == 0)
      ASSERT_EQ(InChildProcess([&] { return SetFileAttributes("C:\\Data\\b.txt", kind) != 0; }), 0);
    else
      ASSERT_TRUE(SetFileAttributes("C:\\Data\\b.txt", kind));
    ASSERT_EQ(GetFileAttributes("C:\\Data\\b.txt"), kind) << round;
  }
  const std::string text = ReadHost(records);
  EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 70);
  EXPECT_EQ(InChildProcess([] {
              return GetFileAttributes("C:\\Data\\a.txt") == FILE_ATTRIBUTE_READONLY &&
                     GetFileAttributes("C:\\Data\\b.txt") == FILE_ATTRIBUTE_ARCHIVE;
            }),
            0);
}

TEST_F(FilesTest, AlikeNamesTakeTheNextFreeShortNameAndAFreedOneIsTakenAgain) {
  const auto short_name = [](const std::string& path) {
    WIN32_FIND_DATA data{};
    HANDLE find = FindFirstFile(path.c_str(), &data);
    EXPECT_NE(find, INVALID_HANDLE_VALUE) << path;
    FindClose(find);
    return std::string(data.cAlternateFileName);
  };
  const auto document = [](int n) { return "C:\\Data\\Document " + std::to_string(n) + ".txt"; };
  // A host file named as the third candidate keeps it from the files named after it.
  std::ofstream(machine_.c() / "Data" / "DOCUME~3.TXT");
  for (int n = 1; n <= 11; ++n)
    Write(document(n).c_str(), "");
  const struct {
    int document;
    const char* short_name;
  } made[] = {{1, "DOCUME~1.TXT"}, {2, "DOCUME~2.TXT"}, {3, "DOCUME~4.TXT"},
              {8, "DOCUME~9.TXT"}, {9, "DOCUM~10.TXT"}, {11, "DOCUM~12.TXT"}};
  for (const auto& m : made)
    EXPECT_EQ(short_name(document(m.document)), m.short_name) << m.document;

  ASSERT_TRUE(DeleteFile(document(2).c_str()));
  Write(document(12).c_str(), "");
  EXPECT_EQ(short_name(document(12)), "DOCUME~2.TXT");
  Write(document(13).c_str(), "");
  EXPECT_EQ(short_name(document(13)), "DOCUM~13.TXT");

  // Files the machine has no records of yet get theirs at the first look-up by short name.
  for (const char* name : {"Picture A.jpeg", "Picture B.jpeg", "Picture C.jpeg"})
    std::ofstream(machine_.c() / "Data" / name);
  EXPECT_EQ(GetFileAttributes("C:\\Data\\PICTUR~3.JPE"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(short_name("C:\\Data\\Picture C.jpeg"), "PICTUR~3.JPE");
}

TEST_F(FilesTest, FindPatternsMatchLongAndShortNames) {
  for (const char* name : {"abc", "a.txt", "B.TXT", "axc", "abcd", "Program Files"})
    Write((std::string("C:\\Data\\") + name).c_str(), "");
  auto names = [](const char* pattern) {
    std::vector<std::string> found;
    WIN32_FIND_DATA data{};
    HANDLE find = FindFirstFile(pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
      return found;
    do
      found.push_back(data.cFileName);
    while (FindNextFile(find, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(find);
    return found;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names("C:\\Data\\*.txt"), (Names{"a.txt", "B.TXT"}));
  EXPECT_EQ(names("c:\\data\\a?c"), (Names{"abc", "axc"}));
  EXPECT_EQ(names("C:\\Data\\PROGRA~*"), (Names{"Program Files"}));
  EXPECT_EQ(names("C:\\Data\\*"),
            (Names{".", "..", "a.txt", "abc", "abcd", "axc", "B.TXT", "Program Files"}));
  EXPECT_TRUE(names("C:\\Data\\*.doc").empty());
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(names("C:\\Missing\\*").empty());
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, ReadOnlyFilesAndFolderErrors) {
  Write("C:\\Data\\ro.txt", "keep");
  ASSERT_TRUE(SetFileAttributes("C:\\Data\\ro.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Open("C:\\Data\\ro.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFile("C:\\Data\\ro.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributes("C:\\Data\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributes("C:\\Data\\ro.txt"), FILE_ATTRIBUTE_NORMAL);

  EXPECT_FALSE(CreateDirectory("C:\\Data", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectory("C:\\No\\Such", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(RemoveDirectory("C:\\Data"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(RemoveDirectory("C:\\Data\\ro.txt"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_EQ(GetFileAttributes("C:\\Data\\gone.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFile("C:\\Data\\ro.txt", "C:\\Data\\RO.TXT.bak\\x"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  Write("C:\\Data\\other.txt", "");
  EXPECT_FALSE(MoveFile("C:\\Data\\ro.txt", "C:\\Data\\other.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileEx("C:\\Data\\ro.txt", "C:\\Data\\other.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadHost(machine_.c() / "Data" / "other.txt"), "keep");
  // Changing only the case renames the entry.
  EXPECT_TRUE(MoveFile("C:\\Data\\other.txt", "C:\\Data\\Other.TXT"));
  EXPECT_TRUE(std::filesystem::exists(machine_.c() / "Data" / "Other.TXT"));
}

}  // namespace
}  // namespace win
