/*
 * Makes the display texts of names and drives from plain strings, volume data and the engine's
 * loaded strings. GetVolumeTitle picks a form by volume type and hands network drives to
 * GetNetworkDriveTitle. Labels, servers and shares pass through NameCase, and two small formatters
 * put the values into the format texts.
 */
#include "engine/storage/file_titles.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "engine/storage/engine_strings.h"
#include "shared/files/volume_access.h"
#include "shared/paths/unc_path.h"

namespace {

// Knows only %c and %%; any other % is copied as it stands, so a loaded text cannot ask for
// arguments that were not passed.
std::string FormatWithDrive(const std::string& format, char drive) {
  std::string text;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'c') {
      text += drive;
      ++i;
    } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      text += '%';
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

// Replaces the named fields in one pass, so a value that itself holds a field name stays as it is.
std::string FillFields(const std::string& format,
                       std::initializer_list<std::pair<const char*, std::string>> fields) {
  std::string text;
  for (std::size_t i = 0; i < format.size();) {
    bool replaced = false;
    for (const auto& [name, value] : fields) {
      // The compare is limited to what is left of the format, so a field name cut short at the end
      // is copied as plain text.
      if (format.compare(i, std::strlen(name), name) == 0) {
        text += value;
        i += std::strlen(name);
        replaced = true;
        break;
      }
    }
    if (!replaced)
      text += format[i++];
  }
  return text;
}

}  // namespace

std::string NameCase(const std::string& text) {
  // Only A to Z are changed, and digits, dots and spaces do not end a word: MY_OLD FILE.TXT
  // becomes My_Old file.txt.
  for (char c : text) {
    if (c >= 'a' && c <= 'z')
      return text;
  }
  std::string cased = text;
  bool in_word = false;
  for (char& c : cased) {
    if (c >= 'A' && c <= 'Z') {
      if (in_word)
        c = static_cast<char>(c - 'A' + 'a');
      in_word = true;
    } else if (c == '_' || c == '\\') {
      in_word = false;
    }
  }
  return cased;
}

int GetVolumeType(VolumeAccess& volume) {
  int type = volume.Type();
  if (type >= VolumeAccess::kRemovable && type <= VolumeAccess::kRamDisk)
    return type;
  // These numbers are FileKYV's kFloppyDrive and kNoType and must stay equal to them.
  return type == VolumeAccess::kFloppy ? 8 : 0;
}

std::string GetVolumeTitle(VolumeAccess& volume) {
  std::string root = volume.Root();
  char drive = root.empty() ? ' ' : root[0];
  switch (volume.Type()) {
    case VolumeAccess::kRemovable:
      return FormatWithDrive(LoadEngineString(kRemovableDiskTitleString), drive);
    case VolumeAccess::kFixed:
    case VolumeAccess::kCdRom:
    case VolumeAccess::kRamDisk:
      return NameCase(volume.GetLabel()) + FormatWithDrive(" (%c:)", drive);
    case VolumeAccess::kRemote:
      return GetNetworkDriveTitle(std::string(1, drive) + ":\\", volume.GetUNCPath());
    case VolumeAccess::kFloppy:
      return FormatWithDrive(LoadEngineString(kFloppyTitleString), drive);
    default:
      return FormatWithDrive(" (%c:)", drive);
  }
}

std::string GetNetworkDriveTitle(const std::string& drive, const UNCPath& unc_path) {
  if (!unc_path.IsUNC()) {
    std::string title(1, '(');
    title.append(drive, 0, 2);
    return title + ')';
  }
  return FillFields(LoadEngineString(kNetworkDriveTitleString),
                    {{"%MACHINE_NAME%", NameCase(unc_path.GetServer())},
                     {"%SHARE_NAME%", NameCase(unc_path.GetShare())},
                     {"%DRIVE%", drive.substr(0, 1)}});
}
