// winmachine drive DIR LETTER: [options]: shows or sets what the machine knows of a drive (its
// record in drives.ini) and, with --target, the folder its dosdevices link leads to.
#include <cstdio>
#include <string>

#include "platform/machine/drive_table.h"
#include "platform/machine/machine_root.h"
#include "tools/winmachine/commands.h"

namespace winmachine {
namespace {

char DriveLetter(const std::string& text) {
  bool shape = (text.size() == 2 && text[1] == ':') || text.size() == 1;
  char letter = shape ? static_cast<char>(text[0] & ~0x20) : 0;
  if (letter < 'A' || letter > 'Z')
    throw UsageError("expected a drive letter such as D:, not \"" + text + "\"");
  return letter;
}

std::uint64_t Number(const std::string& text, int base, const char* what) {
  std::size_t used = 0;
  std::uint64_t value = 0;
  try {
    value = std::stoull(text, &used, base);
  } catch (const std::exception&) {
    used = 0;
  }
  if (text.empty() || used != text.size() || text[0] == '-')
    throw UsageError(std::string(what) + " \"" + text + "\" is not a number");
  return value;
}

void Print(const machine::DriveRecord& record) {
  std::printf("%c: %s, label \"%s\", serial %04X-%04X, file system %s", record.letter,
              std::string(machine::DriveTypeName(record.type)).c_str(),
              ToUtf8(record.label).c_str(), record.serial >> 16, record.serial & 0xFFFF,
              record.file_system.c_str());
  if (record.free_space_limit)
    std::printf(", free space at most %llu bytes",
                static_cast<unsigned long long>(*record.free_space_limit));
  std::printf("\n");
}

}  // namespace

int RunDrive(const Arguments& args) {
  if (args.size() < 2)
    throw UsageError("usage: drive DIR LETTER: [options]");
  UseMachine(args[0]);
  const auto& root = machine::CurrentRoot();
  char letter = DriveLetter(args[1]);
  auto existing = machine::FindDriveRecord(root, letter);
  machine::DriveRecord record = existing.value_or(machine::DriveRecord{});
  record.letter = letter;
  if (!existing)
    record.serial = 0x1D5E0000u | static_cast<std::uint32_t>(letter);
  std::string target;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size())
      throw UsageError("option " + option + " needs a value");
    const std::string& value = args[++i];
    if (option == "--type") {
      auto type = machine::ParseDriveTypeName(value);
      if (!type)
        throw UsageError("unknown drive type \"" + value +
                         "\" (fixed, removable, cdrom, network or ramdisk)");
      record.type = *type;
    } else if (option == "--label") {
      record.label = ToAnsi(value);
      if (record.label.size() > 32)
        throw UsageError("a volume label has at most 32 characters");
    } else if (option == "--serial") {
      std::string digits;
      for (char c : value) {
        if (c != '-')
          digits.push_back(c);
      }
      auto serial = Number(digits, 16, "serial number");
      if (serial > 0xFFFFFFFFu)
        throw UsageError("a serial number has 8 hexadecimal digits");
      record.serial = static_cast<std::uint32_t>(serial);
    } else if (option == "--fs") {
      if (value.empty() || value.find_first_of(" \n=") != std::string::npos)
        throw UsageError("malformed file system name \"" + value + "\"");
      record.file_system = value;
    } else if (option == "--free-limit") {
      if (value == "none")
        record.free_space_limit.reset();
      else
        record.free_space_limit = Number(value, 10, "free-space limit");
    } else if (option == "--target") {
      target = value;
    } else {
      throw UsageError("unknown option " + option);
    }
  }
  if (!existing && target.empty())
    throw UsageError(std::string(1, letter) + ": does not exist on this machine (give --target)");
  if (args.size() == 2) {
    Print(record);
    return 0;
  }
  if (!target.empty()) {
    std::filesystem::path folder = target;
    std::filesystem::path link_target = folder.is_absolute() ? folder : ".." / folder;
    std::filesystem::create_directories(folder.is_absolute() ? folder : root / folder);
    auto link = root / "dosdevices" / (std::string(1, static_cast<char>(letter | 0x20)) + ":");
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::create_directory_symlink(link_target, link);
  }
  machine::SetDriveRecord(root, record);
  Print(record);
  return 0;
}

}  // namespace winmachine
