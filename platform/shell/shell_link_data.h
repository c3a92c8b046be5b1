// The contents of a shell link (".lnk") file in the Shell Link binary format: the 76-byte header,
// the link target ID list, the link info (volume and local base path, or network share and path
// suffix), the string data and the extra data blocks, which are kept byte for byte.
#ifndef PLATFORM_SHELL_SHELL_LINK_DATA_H_
#define PLATFORM_SHELL_SHELL_LINK_DATA_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace win {

// LinkFlags of the header.
inline constexpr std::uint32_t kHasLinkTargetIDList = 0x1;
inline constexpr std::uint32_t kHasLinkInfo = 0x2;
inline constexpr std::uint32_t kHasName = 0x4;
inline constexpr std::uint32_t kHasRelativePath = 0x8;
inline constexpr std::uint32_t kHasWorkingDir = 0x10;
inline constexpr std::uint32_t kHasArguments = 0x20;
inline constexpr std::uint32_t kHasIconLocation = 0x40;
inline constexpr std::uint32_t kIsUnicode = 0x80;
inline constexpr std::uint32_t kForceNoLinkInfo = 0x100;

struct ShellLinkInfo {
  // Volume ID and local base path.
  bool has_volume = false;
  std::uint32_t drive_type = 3;
  std::uint32_t drive_serial = 0;
  std::string volume_label;
  std::string local_base_path;
  // Common network relative link.
  bool has_network = false;
  std::string net_name;     // "\\SERVER\share"
  std::string device_name;  // "Z:" or empty
  std::uint32_t provider_type = 0;
  std::string common_path_suffix;
};

// Texts are held in the ANSI code page, as the ANSI interfaces hand them out.
struct ShellLinkData {
  std::uint32_t flags = 0;  // kHas... flags beyond the ones derived from the fields below
  std::uint32_t file_attributes = 0;
  std::uint64_t creation_time = 0;
  std::uint64_t access_time = 0;
  std::uint64_t write_time = 0;
  std::uint32_t file_size = 0;
  std::int32_t icon_index = 0;
  std::uint32_t show_command = 1;
  std::uint16_t hot_key = 0;
  // Items of the target ID list, each without its 2-byte size; none without an ID list.
  std::optional<std::vector<std::vector<std::uint8_t>>> id_list;
  std::optional<ShellLinkInfo> link_info;
  std::optional<std::string> name;
  std::optional<std::string> relative_path;
  std::optional<std::string> working_dir;
  std::optional<std::string> arguments;
  std::optional<std::string> icon_location;
  // The extra data blocks as read, terminal block excluded.
  std::vector<std::uint8_t> extra_data;
};

// Reads a whole file's bytes; nothing when they are not a well-formed shell link (a size that
// points past its block or the file, an ID list item shorter than its size field, a bad header).
std::optional<ShellLinkData> ParseShellLink(std::span<const std::uint8_t> bytes);
// The file's bytes; strings are written in UTF-16 (IsUnicode).
std::vector<std::uint8_t> SerializeShellLink(const ShellLinkData& link);

// The target's path: from the link info, else from the ID list; empty when neither names one.
std::string ShellLinkTargetPath(const ShellLinkData& link);
// Points the link at a Windows path: a fresh ID list and link info for it.
void SetShellLinkTargetPath(ShellLinkData& link, const std::string& path);
// The file system path an ID list names (computer, drive and file items), or nothing.
std::optional<std::string> IDListPath(const std::vector<std::vector<std::uint8_t>>& items);
// The ID list of a drive-absolute path ("C:\..."); nothing for other paths.
std::optional<std::vector<std::vector<std::uint8_t>>> PathIDList(const std::string& path);

}  // namespace win

#endif  // PLATFORM_SHELL_SHELL_LINK_DATA_H_
