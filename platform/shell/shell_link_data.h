// The contents of a shell link (".lnk") file in the Shell Link binary format: the 76-byte header,
// the link target ID list, the link info (volume and local base path, or network share and path
// suffix), the string data and the extra data blocks, which are kept byte for byte. What was read
// and not changed is written back as it was read: Unicode texts the ANSI code page lacks, and the
// link info's Unicode paths, survive a load and a save.
#ifndef PLATFORM_SHELL_SHELL_LINK_DATA_H_
#define PLATFORM_SHELL_SHELL_LINK_DATA_H_

#include <array>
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
inline constexpr std::uint32_t kHasExpString = 0x200;
inline constexpr std::uint32_t kHasExpIcon = 0x4000;

// Signatures of the extra data blocks this layer reads or drops.
inline constexpr std::uint32_t kEnvironmentVariableBlock = 0xA0000001;
inline constexpr std::uint32_t kTrackerBlock = 0xA0000003;
inline constexpr std::uint32_t kSpecialFolderBlock = 0xA0000005;
inline constexpr std::uint32_t kIconEnvironmentBlock = 0xA0000007;
inline constexpr std::uint32_t kKnownFolderBlock = 0xA000000B;
inline constexpr std::uint32_t kVistaIDListBlock = 0xA000000C;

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

  bool operator==(const ShellLinkInfo&) const = default;
};

// A part of the file as it was read: the value handed out, and the bytes it came from.
template <class Value>
struct ShellLinkReadPart {
  Value value;
  std::vector<std::uint8_t> bytes;
};

// Texts are held in the ANSI code page, as the ANSI interfaces hand them out.
struct ShellLinkData {
  std::uint32_t flags = 0;  // flags beyond the ones derived from the fields below
  bool unicode = true;      // string data in UTF-16 (IsUnicode), else in the ANSI code page
  std::uint32_t file_attributes = 0;
  std::uint64_t creation_time = 0;
  std::uint64_t access_time = 0;
  std::uint64_t write_time = 0;
  std::uint32_t file_size = 0;
  std::int32_t icon_index = 0;
  std::uint32_t show_command = 1;
  std::uint16_t hot_key = 0;
  std::array<std::uint8_t, 10> reserved{};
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

  // The link info block as read; written again while `link_info` still holds what it gave (or,
  // with kForceNoLinkInfo, while the link has no link info of its own).
  std::optional<ShellLinkReadPart<ShellLinkInfo>> link_info_read;
  // Each string as read, in the order name, relative path, working folder, arguments, icon
  // location; written again while the string still holds the text it gave.
  std::array<std::optional<ShellLinkReadPart<std::string>>, 5> strings_read;
};

// Reads a whole file's bytes; nothing when they are not a well-formed shell link (a size that
// points past its block or the file, an ID list item shorter than its size field, a bad header).
std::optional<ShellLinkData> ParseShellLink(std::span<const std::uint8_t> bytes);
// The file's bytes; strings are written in UTF-16 (IsUnicode).
std::vector<std::uint8_t> SerializeShellLink(const ShellLinkData& link);

// The target's path: from the link info, else from the ID list; empty when neither names one.
std::string ShellLinkTargetPath(const ShellLinkData& link);
// Points the link at a Windows path: a fresh ID list and link info for it. Whatever described the
// old target goes: the link info as read, the environment-variable target and the blocks that
// track the old target or point into its ID list.
void SetShellLinkTargetPath(ShellLinkData& link, const std::string& path);
// Drops what describes the link's target besides its ID list, link info and relative path.
void ForgetTargetDescriptions(ShellLinkData& link);

// The target text (usually with %VARIABLES%) of an extra data block of `signature` that holds
// one (the environment-variable target or the icon's): its Unicode form when the ANSI code page
// holds it, else its ANSI form; nothing without such a block.
std::optional<std::string> ExtraDataTarget(const ShellLinkData& link, std::uint32_t signature);
// Replaces the block of `signature` by one holding `target` and sets `flag`; an empty target
// removes the block and clears the flag.
void SetExtraDataTarget(ShellLinkData& link,
                        std::uint32_t signature,
                        std::uint32_t flag,
                        const std::string& target);
// The file system path an ID list names (computer, drive and file items), or nothing.
std::optional<std::string> IDListPath(const std::vector<std::vector<std::uint8_t>>& items);
// The ID list of a drive-absolute path ("C:\..."); nothing for other paths.
std::optional<std::vector<std::vector<std::uint8_t>>> PathIDList(const std::string& path);

}  // namespace win

#endif  // PLATFORM_SHELL_SHELL_LINK_DATA_H_
