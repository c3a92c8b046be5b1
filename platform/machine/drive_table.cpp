#include "platform/machine/drive_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/machine/atomic_file.h"
#include "platform/machine/codepage.h"
#include "platform/machine/file_lock.h"
#include "platform/machine/machine_root.h"

namespace machine {
namespace {

struct TypeName {
  DriveType type;
  std::string_view name;
};

constexpr std::array<TypeName, 5> kTypeNames = {{
    {DriveType::kRemovable, "removable"},
    {DriveType::kFixed, "fixed"},
    {DriveType::kRemote, "network"},
    {DriveType::kCdRom, "cdrom"},
    {DriveType::kRamDisk, "ramdisk"},
}};

char UpperLetter(char letter) {
  return (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

template <class Number>
bool ParseNumber(std::string_view text, int base, Number* out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out, base);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Held while the table is read, changed and written again.
std::filesystem::path TableLockPath(const std::filesystem::path& root) {
  return StateFolder(root) / "drives.lock";
}

}  // namespace

std::string_view DriveTypeName(DriveType type) {
  for (const auto& row : kTypeNames) {
    if (row.type == type)
      return row.name;
  }
  return "fixed";
}

std::optional<DriveType> ParseDriveTypeName(std::string_view name) {
  for (const auto& row : kTypeNames) {
    if (row.name == name)
      return row.type;
  }
  return std::nullopt;
}

std::filesystem::path DriveTablePath(const std::filesystem::path& root) {
  return StateFolder(root) / "drives.ini";
}

namespace {

// What tells one content of the table file from another: the file is only ever replaced whole,
// by a rename, so a change gives it another inode, and an edit in place changes its times.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;

  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> StampOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0)
    return std::nullopt;
  auto nanoseconds = [](const timespec& time) {
    return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
  };
  return FileStamp{info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim),
                   nanoseconds(info.st_ctim)};
}

std::vector<DriveRecord> ParseDriveTable(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<DriveRecord> records;
  if (!in)
    return records;
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& message) {
    throw MachineError(file.string() + ":" + std::to_string(number) + ": " + message);
  };
  while (std::getline(in, line)) {
    ++number;
    auto text = Trim(line);
    if (text.empty() || text.front() == ';')
      continue;
    if (text.front() == '[') {
      char letter = text.size() == 4 ? UpperLetter(text[1]) : 0;
      if (letter < 'A' || letter > 'Z' || text[2] != ':' || text[3] != ']')
        fail("expected a drive such as [C:]");
      records.push_back(DriveRecord{letter, DriveType::kFixed, {}, 0, {}, std::nullopt});
      continue;
    }
    auto equals = text.find('=');
    if (records.empty() || equals == std::string_view::npos)
      fail("expected Name=value within a drive's section");
    auto name = Trim(text.substr(0, equals));
    auto value = Trim(text.substr(equals + 1));
    DriveRecord& record = records.back();
    if (name == "Type") {
      auto type = ParseDriveTypeName(value);
      if (!type)
        fail("unknown drive type \"" + std::string(value) + "\"");
      record.type = *type;
    } else if (name == "Label") {
      auto ansi = Utf8ToAnsi(value);
      if (!ansi)
        fail("the label cannot be written in the ANSI code page");
      record.label = *ansi;
    } else if (name == "Serial") {
      std::string digits;
      for (char c : value) {
        if (c != '-')
          digits.push_back(c);
      }
      if (!ParseNumber(digits, 16, &record.serial))
        fail("the serial number must be 8 hexadecimal digits");
    } else if (name == "FileSystem") {
      record.file_system = std::string(value);
    } else if (name == "FreeSpaceLimit") {
      std::uint64_t limit = 0;
      if (!ParseNumber(value, 10, &limit))
        fail("the free-space limit must be a number of bytes");
      record.free_space_limit = limit;
    } else {
      fail("unknown setting \"" + std::string(name) + "\"");
    }
  }
  std::sort(records.begin(), records.end(),
            [](const auto& a, const auto& b) { return a.letter < b.letter; });
  return records;
}

// Whether the folder a drive's link leads to lies inside the machine root. Wine's Z: leads to
// the host's whole file system: without a record it counts as a network drive, so that walks of
// the local drives stay on the machine. A link that leads nowhere counts as inside.
bool LiesInside(const std::filesystem::path& link, const std::filesystem::path& root) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::canonical(link, ec);
  if (ec)
    return true;
  const std::filesystem::path base = std::filesystem::canonical(root, ec);
  if (ec)
    return true;
  return std::mismatch(base.begin(), base.end(), folder.begin(), folder.end()).first == base.end();
}

// The table file of a machine root, worked out once for the root a thread used last.
const std::filesystem::path& TableFileOf(const std::filesystem::path& root) {
  thread_local std::filesystem::path last_root;
  thread_local std::filesystem::path last_file;
  if (last_file.empty() || root.native() != last_root.native()) {
    last_file = DriveTablePath(root);
    last_root = root;
  }
  return last_file;
}

// Calls `use` with the records of the table, under the lock of the parsed tables. Every file
// operation asks for the table (free space, serial numbers): it is read again only when the file
// changed.
template <class Use>
auto WithDriveTable(const std::filesystem::path& root, const Use& use) {
  struct Parsed {
    FileStamp stamp;
    std::vector<DriveRecord> records;
  };
  static std::mutex mutex;
  static std::map<std::filesystem::path, Parsed> parsed;
  const std::filesystem::path& file = TableFileOf(root);
  const std::optional<FileStamp> stamp = StampOf(file);
  std::lock_guard lock(mutex);
  if (!stamp) {
    parsed.erase(file);
    return use(ParseDriveTable(file));
  }
  auto found = parsed.find(file);
  if (found == parsed.end() || !(found->second.stamp == *stamp))
    found = parsed.insert_or_assign(file, Parsed{*stamp, ParseDriveTable(file)}).first;
  return use(found->second.records);
}

}  // namespace

std::vector<DriveRecord> LoadDriveTable(const std::filesystem::path& root) {
  return WithDriveTable(root, [](const std::vector<DriveRecord>& records) { return records; });
}

void SaveDriveTable(const std::filesystem::path& root, const std::vector<DriveRecord>& records) {
  auto sorted = records;
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.letter < b.letter; });
  std::ostringstream out;
  for (const auto& record : sorted) {
    char serial[16];
    std::snprintf(serial, sizeof serial, "%08X", record.serial);
    out << '[' << UpperLetter(record.letter) << ":]\n"
        << "Type=" << DriveTypeName(record.type) << '\n'
        << "Label=" << AnsiToUtf8(record.label) << '\n'
        << "Serial=" << serial << '\n'
        << "FileSystem=" << record.file_system << '\n';
    if (record.free_space_limit)
      out << "FreeSpaceLimit=" << *record.free_space_limit << '\n';
    out << '\n';
  }
  auto file = DriveTablePath(root);
  if (!WriteFileAtomically(file, out.str()))
    throw MachineError("cannot write " + file.string() + ": " + std::strerror(errno));
}

std::optional<DriveRecord> FindDriveRecord(const std::filesystem::path& root, char letter) {
  letter = UpperLetter(letter);
  auto kept = WithDriveTable(root, [&](const std::vector<DriveRecord>& records) {
    for (const auto& record : records) {
      if (record.letter == letter)
        return std::optional<DriveRecord>(record);
    }
    return std::optional<DriveRecord>();
  });
  if (kept)
    return kept;
  std::error_code ec;
  std::string link = std::string(1, static_cast<char>(letter - 'A' + 'a')) + ":";
  if (!std::filesystem::is_symlink(root / "dosdevices" / link, ec))
    return std::nullopt;
  DriveRecord record;
  record.letter = letter;
  record.serial = 0x1D5E0000u | static_cast<std::uint32_t>(letter);
  if (!LiesInside(root / "dosdevices" / link, root))
    record.type = DriveType::kRemote;
  return record;
}

void SetDriveRecord(const std::filesystem::path& root, const DriveRecord& record) {
  FileLock lock(TableLockPath(root));
  FileLockGuard guard(lock, true);
  auto records = LoadDriveTable(root);
  DriveRecord stored = record;
  stored.letter = UpperLetter(record.letter);
  auto it = std::find_if(records.begin(), records.end(),
                         [&](const auto& r) { return r.letter == stored.letter; });
  if (it != records.end())
    *it = stored;
  else
    records.push_back(stored);
  SaveDriveTable(root, records);
}

void RemoveDriveRecord(const std::filesystem::path& root, char letter) {
  FileLock lock(TableLockPath(root));
  FileLockGuard guard(lock, true);
  auto records = LoadDriveTable(root);
  letter = UpperLetter(letter);
  if (std::erase_if(records, [&](const DriveRecord& r) { return r.letter == letter; }))
    SaveDriveTable(root, records);
}

}  // namespace machine
