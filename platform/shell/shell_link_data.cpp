#include "platform/shell/shell_link_data.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstring>

#include "platform/win/codepage.h"

namespace win {
namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr std::array<std::uint8_t, 16> kLinkClsid = {
    0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// {20D04FE0-3AEA-1069-A2D8-08002B30309D}, the computer folder at the root of drive paths.
constexpr std::array<std::uint8_t, 16> kComputerClsid = {
    0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
constexpr std::uint32_t kStringFlags[] = {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments,
                                          kHasIconLocation};
constexpr std::uint32_t kDerivedFlags = kHasLinkTargetIDList | kHasLinkInfo | kHasName |
                                        kHasRelativePath | kHasWorkingDir | kHasArguments |
                                        kHasIconLocation | kIsUnicode;
// The environment-variable and icon environment blocks: size, signature, a target of 260 ANSI
// characters and the same target in 260 UTF-16 characters.
constexpr std::uint32_t kTargetBlockSize = 0x314;
constexpr std::size_t kTargetCharacters = 260;
constexpr std::uint32_t kVolumeIDAndLocalBasePath = 0x1;
constexpr std::uint32_t kCommonNetworkRelativeLink = 0x2;
constexpr std::uint32_t kValidDevice = 0x1;
constexpr std::uint32_t kValidNetType = 0x2;
constexpr std::uint32_t kLanmanProvider = 0x00020000;

// Bounds-checked little-endian reading; every failure leaves `ok` false.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  std::size_t position() const { return position_; }
  std::size_t remaining() const { return ok_ ? bytes_.size() - position_ : 0; }

  std::span<const std::uint8_t> Take(std::size_t count) {
    if (!ok_ || count > bytes_.size() - position_) {
      ok_ = false;
      return {};
    }
    auto part = bytes_.subspan(position_, count);
    position_ += count;
    return part;
  }
  std::uint64_t Number(std::size_t size) {
    auto part = Take(size);
    std::uint64_t value = 0;
    for (std::size_t i = part.size(); i > 0; --i)
      value = (value << 8) | part[i - 1];
    return value;
  }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Number(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Number(4)); }
  void Fail() { ok_ = false; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

std::uint32_t ReadU32At(std::span<const std::uint8_t> block, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i > 0; --i)
    value = (value << 8) | block[offset + i - 1];
  return value;
}

// A zero-terminated ANSI text at `offset` inside `block`; nothing when it runs past the block.
std::optional<std::string> TextAt(std::span<const std::uint8_t> block, std::size_t offset) {
  if (offset >= block.size())
    return std::nullopt;
  auto end = std::find(block.begin() + offset, block.end(), 0);
  if (end == block.end())
    return std::nullopt;
  return std::string(block.begin() + offset, end);
}

std::optional<ShellLinkInfo> ParseLinkInfo(std::span<const std::uint8_t> block) {
  if (block.size() < 0x1C)
    return std::nullopt;
  std::uint32_t header_size = ReadU32At(block, 4);
  if (header_size < 0x1C || header_size > block.size())
    return std::nullopt;
  std::uint32_t flags = ReadU32At(block, 8);
  ShellLinkInfo info;
  if (flags & kVolumeIDAndLocalBasePath) {
    std::uint32_t volume_offset = ReadU32At(block, 12);
    if (volume_offset > block.size() || block.size() - volume_offset < 0x10)
      return std::nullopt;
    auto volume = block.subspan(volume_offset);
    std::uint32_t volume_size = ReadU32At(volume, 0);
    if (volume_size < 0x10 || volume_size > volume.size())
      return std::nullopt;
    volume = volume.subspan(0, volume_size);
    info.has_volume = true;
    info.drive_type = ReadU32At(volume, 4);
    info.drive_serial = ReadU32At(volume, 8);
    std::uint32_t label_offset = ReadU32At(volume, 12);
    if (label_offset != 0x14) {
      auto label = TextAt(volume, label_offset);
      if (!label)
        return std::nullopt;
      info.volume_label = *label;
    }
    auto base = TextAt(block, ReadU32At(block, 16));
    if (!base)
      return std::nullopt;
    info.local_base_path = *base;
  }
  if (flags & kCommonNetworkRelativeLink) {
    std::uint32_t link_offset = ReadU32At(block, 20);
    if (link_offset > block.size() || block.size() - link_offset < 0x14)
      return std::nullopt;
    auto link = block.subspan(link_offset);
    std::uint32_t link_size = ReadU32At(link, 0);
    if (link_size < 0x14 || link_size > link.size())
      return std::nullopt;
    link = link.subspan(0, link_size);
    info.has_network = true;
    std::uint32_t link_flags = ReadU32At(link, 4);
    auto net_name = TextAt(link, ReadU32At(link, 8));
    if (!net_name)
      return std::nullopt;
    info.net_name = *net_name;
    if (link_flags & kValidDevice) {
      auto device = TextAt(link, ReadU32At(link, 12));
      if (!device)
        return std::nullopt;
      info.device_name = *device;
    }
    if (link_flags & kValidNetType)
      info.provider_type = ReadU32At(link, 16);
  }
  auto suffix = TextAt(block, ReadU32At(block, 24));
  if (!suffix)
    return std::nullopt;
  info.common_path_suffix = *suffix;
  return info;
}

// UTF-16 characters; those the ANSI code page lacks come out as '?', as the ANSI interfaces give
// them.
std::string WideBytesToAnsi(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += WideCharToAnsi(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8))).value_or('?');
  return text;
}

std::optional<ShellLinkReadPart<std::string>> ReadStringData(Reader& reader,
                                                             std::span<const std::uint8_t> bytes,
                                                             bool unicode) {
  const std::size_t start = reader.position();
  std::uint16_t count = reader.U16();
  auto part = reader.Take(unicode ? std::size_t{count} * 2 : count);
  if (!reader.ok())
    return std::nullopt;
  std::string text = unicode ? WideBytesToAnsi(part) : std::string(part.begin(), part.end());
  return ShellLinkReadPart<std::string>{std::move(text),
                                        {bytes.begin() + start, bytes.begin() + reader.position()}};
}

void Put(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

void PutU32At(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> SerializeLinkInfo(const ShellLinkInfo& info) {
  std::vector<std::uint8_t> out(0x1C, 0);
  std::uint32_t flags = 0;
  PutU32At(out, 4, 0x1C);
  if (info.has_volume) {
    flags |= kVolumeIDAndLocalBasePath;
    PutU32At(out, 12, static_cast<std::uint32_t>(out.size()));
    std::size_t volume = out.size();
    Put(out, 0, 4);
    Put(out, info.drive_type, 4);
    Put(out, info.drive_serial, 4);
    Put(out, 0x10, 4);
    PutText(out, info.volume_label);
    PutU32At(out, volume, static_cast<std::uint32_t>(out.size() - volume));
    PutU32At(out, 16, static_cast<std::uint32_t>(out.size()));
    PutText(out, info.local_base_path);
  }
  if (info.has_network) {
    flags |= kCommonNetworkRelativeLink;
    PutU32At(out, 20, static_cast<std::uint32_t>(out.size()));
    std::size_t link = out.size();
    std::uint32_t link_flags = kValidNetType | (info.device_name.empty() ? 0 : kValidDevice);
    Put(out, 0, 4);
    Put(out, link_flags, 4);
    Put(out, 0x14, 4);
    Put(out, 0, 4);
    Put(out, info.provider_type ? info.provider_type : kLanmanProvider, 4);
    PutText(out, info.net_name);
    if (!info.device_name.empty()) {
      PutU32At(out, link + 12, static_cast<std::uint32_t>(out.size() - link));
      PutText(out, info.device_name);
    }
    PutU32At(out, link, static_cast<std::uint32_t>(out.size() - link));
  }
  PutU32At(out, 24, static_cast<std::uint32_t>(out.size()));
  PutText(out, info.common_path_suffix);
  PutU32At(out, 8, flags);
  PutU32At(out, 0, static_cast<std::uint32_t>(out.size()));
  return out;
}

void PutStringData(std::vector<std::uint8_t>& out, const std::string& text, bool unicode) {
  if (!unicode) {
    std::size_t count = std::min<std::size_t>(text.size(), 0xFFFF);
    Put(out, count, 2);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count));
    return;
  }
  std::u16string wide = AnsiToWide(text);
  if (wide.size() > 0xFFFF)
    wide.resize(0xFFFF);
  Put(out, wide.size(), 2);
  for (char16_t c : wide)
    Put(out, c, 2);
}

// Calls `visit(offset, size, signature)` for every whole block of the extra data.
template <class Visit>
void ForEachBlock(std::span<const std::uint8_t> extra, Visit visit) {
  std::size_t at = 0;
  while (extra.size() - at >= 8) {
    std::uint32_t size = ReadU32At(extra, at);
    if (size < 8 || size > extra.size() - at)
      return;
    visit(at, size, ReadU32At(extra, at + 4));
    at += size;
  }
}

// Removes the blocks whose signature `drop` accepts.
template <class Drop>
void RemoveBlocks(ShellLinkData& link, Drop drop) {
  std::vector<std::uint8_t> kept;
  std::size_t end = 0;
  ForEachBlock(link.extra_data, [&](std::size_t at, std::uint32_t size, std::uint32_t signature) {
    if (!drop(signature))
      kept.insert(kept.end(), link.extra_data.begin() + at, link.extra_data.begin() + at + size);
    end = at + size;
  });
  kept.insert(kept.end(), link.extra_data.begin() + end, link.extra_data.end());
  link.extra_data = std::move(kept);
}

bool IsDriveAbsolute(const std::string& path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         path[2] == '\\';
}

}  // namespace

std::optional<ShellLinkData> ParseShellLink(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  if (reader.U32() != kHeaderSize)
    return std::nullopt;
  auto clsid = reader.Take(16);
  if (!reader.ok() || !std::equal(clsid.begin(), clsid.end(), kLinkClsid.begin()))
    return std::nullopt;
  ShellLinkData link;
  std::uint32_t flags = reader.U32();
  link.flags = flags & ~kDerivedFlags;
  link.unicode = (flags & kIsUnicode) != 0;
  link.file_attributes = reader.U32();
  link.creation_time = reader.Number(8);
  link.access_time = reader.Number(8);
  link.write_time = reader.Number(8);
  link.file_size = reader.U32();
  link.icon_index = static_cast<std::int32_t>(reader.U32());
  link.show_command = reader.U32();
  link.hot_key = reader.U16();
  auto reserved = reader.Take(link.reserved.size());
  if (!reader.ok())
    return std::nullopt;
  std::copy(reserved.begin(), reserved.end(), link.reserved.begin());

  if (flags & kHasLinkTargetIDList) {
    Reader list(reader.Take(reader.U16()));
    if (!reader.ok())
      return std::nullopt;
    std::vector<std::vector<std::uint8_t>> items;
    // Every item is at least its own size field long, so the walk always moves forward.
    for (;;) {
      std::uint16_t size = list.U16();
      if (!list.ok())
        return std::nullopt;
      if (size == 0)
        break;
      if (size < 2)
        return std::nullopt;
      auto item = list.Take(size - 2);
      if (!list.ok())
        return std::nullopt;
      items.emplace_back(item.begin(), item.end());
    }
    link.id_list = std::move(items);
  }
  if (flags & kHasLinkInfo) {
    std::size_t start = reader.position();
    std::uint32_t size = reader.U32();
    if (!reader.ok() || size < 4)
      return std::nullopt;
    Reader whole(bytes.subspan(start));
    auto block = whole.Take(size);
    if (!whole.ok())
      return std::nullopt;
    reader.Take(size - 4);
    auto info = ParseLinkInfo(block);
    if (!info)
      return std::nullopt;
    if (!(flags & kForceNoLinkInfo))
      link.link_info = *info;
    link.link_info_read = {std::move(*info), {block.begin(), block.end()}};
  }
  std::optional<std::string>* strings[] = {&link.name, &link.relative_path, &link.working_dir,
                                           &link.arguments, &link.icon_location};
  for (std::size_t i = 0; i < std::size(kStringFlags); ++i) {
    if (!(flags & kStringFlags[i]))
      continue;
    link.strings_read[i] = ReadStringData(reader, bytes, link.unicode);
    if (!link.strings_read[i])
      return std::nullopt;
    *strings[i] = link.strings_read[i]->value;
  }
  std::size_t extra_start = reader.position();
  while (reader.remaining() > 0) {
    std::uint32_t size = reader.U32();
    if (!reader.ok())
      return std::nullopt;
    if (size < 4)
      break;
    if (size < 8)
      return std::nullopt;
    reader.Take(size - 4);
    if (!reader.ok())
      return std::nullopt;
    link.extra_data.insert(link.extra_data.end(), bytes.begin() + extra_start,
                           bytes.begin() + reader.position());
    extra_start = reader.position();
  }
  return link;
}

std::vector<std::uint8_t> SerializeShellLink(const ShellLinkData& link) {
  std::uint32_t flags = (link.flags & ~kDerivedFlags) | (link.unicode ? kIsUnicode : 0);
  if (link.id_list)
    flags |= kHasLinkTargetIDList;
  std::optional<std::vector<std::uint8_t>> info;
  if (link.link_info) {
    info = link.link_info_read && link.link_info_read->value == *link.link_info
               ? link.link_info_read->bytes
               : SerializeLinkInfo(*link.link_info);
  } else if (link.link_info_read && (link.flags & kForceNoLinkInfo)) {
    info = link.link_info_read->bytes;
  }
  if (info)
    flags |= kHasLinkInfo;
  const std::optional<std::string>* strings[] = {&link.name, &link.relative_path, &link.working_dir,
                                                 &link.arguments, &link.icon_location};
  for (std::size_t i = 0; i < std::size(kStringFlags); ++i) {
    if (*strings[i])
      flags |= kStringFlags[i];
  }
  std::vector<std::uint8_t> out;
  out.reserve(kHeaderSize);
  Put(out, kHeaderSize, 4);
  out.insert(out.end(), kLinkClsid.begin(), kLinkClsid.end());
  Put(out, flags, 4);
  Put(out, link.file_attributes, 4);
  Put(out, link.creation_time, 8);
  Put(out, link.access_time, 8);
  Put(out, link.write_time, 8);
  Put(out, link.file_size, 4);
  Put(out, static_cast<std::uint32_t>(link.icon_index), 4);
  Put(out, link.show_command, 4);
  Put(out, link.hot_key, 2);
  out.insert(out.end(), link.reserved.begin(), link.reserved.end());
  if (link.id_list) {
    std::vector<std::uint8_t> list;
    for (const auto& item : *link.id_list) {
      Put(list, item.size() + 2, 2);
      list.insert(list.end(), item.begin(), item.end());
    }
    Put(list, 0, 2);
    Put(out, list.size(), 2);
    out.insert(out.end(), list.begin(), list.end());
  }
  if (info)
    out.insert(out.end(), info->begin(), info->end());
  for (std::size_t i = 0; i < std::size(strings); ++i) {
    if (!*strings[i])
      continue;
    const auto& read = link.strings_read[i];
    if (read && read->value == **strings[i])
      out.insert(out.end(), read->bytes.begin(), read->bytes.end());
    else
      PutStringData(out, **strings[i], link.unicode);
  }
  out.insert(out.end(), link.extra_data.begin(), link.extra_data.end());
  Put(out, 0, 4);
  return out;
}

std::optional<std::string> IDListPath(const std::vector<std::vector<std::uint8_t>>& items) {
  if (items.size() < 2)
    return std::nullopt;
  const auto& root = items[0];
  if (root.size() < 18 || root[0] != 0x1F ||
      !std::equal(kComputerClsid.begin(), kComputerClsid.end(), root.begin() + 2))
    return std::nullopt;
  const auto& drive = items[1];
  if (drive.size() < 4 || (drive[0] & 0x70) != 0x20)
    return std::nullopt;
  auto drive_text = TextAt(drive, 1);
  if (!drive_text || !IsDriveAbsolute(*drive_text))
    return std::nullopt;
  std::string path = drive_text->substr(0, 3);
  for (std::size_t i = 2; i < items.size(); ++i) {
    const auto& item = items[i];
    if (item.size() < 13 || (item[0] & 0x70) != 0x30)
      return std::nullopt;
    auto name = TextAt(item, 12);
    if (!name || name->empty())
      return std::nullopt;
    if (path.back() != '\\')
      path += '\\';
    path += *name;
  }
  return path;
}

std::optional<std::vector<std::vector<std::uint8_t>>> PathIDList(const std::string& path) {
  if (!IsDriveAbsolute(path))
    return std::nullopt;
  std::vector<std::vector<std::uint8_t>> items;
  std::vector<std::uint8_t> root = {0x1F, 0x50};
  root.insert(root.end(), kComputerClsid.begin(), kComputerClsid.end());
  items.push_back(std::move(root));
  std::vector<std::uint8_t> drive = {0x2F};
  PutText(drive, path.substr(0, 3));
  drive.resize(23, 0);
  items.push_back(std::move(drive));
  std::size_t start = 3;
  while (start < path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos)
      end = path.size();
    if (end > start) {
      bool last = end == path.size();
      // Type (folder 0x31, file 0x32), size, date and time, attributes, then the name.
      std::vector<std::uint8_t> item = {static_cast<std::uint8_t>(last ? 0x32 : 0x31), 0};
      Put(item, 0, 4);
      Put(item, 0, 4);
      Put(item, last ? 0x20 : 0x10, 2);
      PutText(item, path.substr(start, end - start));
      if (item.size() % 2)
        item.push_back(0);
      items.push_back(std::move(item));
    }
    start = end + 1;
  }
  return items;
}

std::string ShellLinkTargetPath(const ShellLinkData& link) {
  if (link.link_info) {
    const ShellLinkInfo& info = *link.link_info;
    if (info.has_volume)
      return info.local_base_path + info.common_path_suffix;
    if (info.has_network) {
      if (info.common_path_suffix.empty())
        return info.net_name;
      return info.net_name + "\\" + info.common_path_suffix;
    }
  }
  if (link.id_list) {
    if (auto path = IDListPath(*link.id_list))
      return *path;
  }
  return {};
}

void ForgetTargetDescriptions(ShellLinkData& link) {
  link.link_info_read.reset();
  RemoveBlocks(link, [](std::uint32_t signature) {
    return signature == kEnvironmentVariableBlock || signature == kTrackerBlock ||
           signature == kSpecialFolderBlock || signature == kKnownFolderBlock ||
           signature == kVistaIDListBlock;
  });
  link.flags &= ~kHasExpString;
}

std::optional<std::string> ExtraDataTarget(const ShellLinkData& link, std::uint32_t signature) {
  std::optional<std::string> target;
  std::span<const std::uint8_t> extra(link.extra_data);
  ForEachBlock(extra, [&](std::size_t at, std::uint32_t size, std::uint32_t found) {
    if (target || found != signature || size < kTargetBlockSize)
      return;
    auto ansi = extra.subspan(at + 8, kTargetCharacters);
    auto wide_bytes = extra.subspan(at + 8 + kTargetCharacters, kTargetCharacters * 2);
    std::u16string wide;
    for (std::size_t i = 0; i + 1 < wide_bytes.size(); i += 2) {
      char16_t c = static_cast<char16_t>(wide_bytes[i] | (wide_bytes[i + 1] << 8));
      if (c == 0)
        break;
      wide.push_back(c);
    }
    auto from_wide = WideToAnsi(wide);
    if (!wide.empty() && from_wide)
      target = std::move(*from_wide);
    else
      target = std::string(ansi.begin(), std::find(ansi.begin(), ansi.end(), 0));
  });
  if (target && target->empty())
    return std::nullopt;
  return target;
}

void SetExtraDataTarget(ShellLinkData& link,
                        std::uint32_t signature,
                        std::uint32_t flag,
                        const std::string& target) {
  RemoveBlocks(link, [&](std::uint32_t found) { return found == signature; });
  if (target.empty()) {
    link.flags &= ~flag;
    return;
  }
  std::vector<std::uint8_t> block;
  Put(block, kTargetBlockSize, 4);
  Put(block, signature, 4);
  std::string ansi = target.substr(0, kTargetCharacters - 1);
  block.insert(block.end(), ansi.begin(), ansi.end());
  block.resize(8 + kTargetCharacters, 0);
  std::u16string wide = AnsiToWide(target).substr(0, kTargetCharacters - 1);
  for (char16_t c : wide)
    Put(block, c, 2);
  block.resize(kTargetBlockSize, 0);
  link.extra_data.insert(link.extra_data.end(), block.begin(), block.end());
  link.flags |= flag;
}

void SetShellLinkTargetPath(ShellLinkData& link, const std::string& path) {
  ForgetTargetDescriptions(link);
  link.flags &= ~kForceNoLinkInfo;
  link.id_list = PathIDList(path);
  link.link_info.reset();
  if (IsDriveAbsolute(path)) {
    ShellLinkInfo info;
    info.has_volume = true;
    info.local_base_path = path;
    link.link_info = std::move(info);
    return;
  }
  if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    std::size_t server_end = path.find('\\', 2);
    std::size_t share_end =
        server_end == std::string::npos ? std::string::npos : path.find('\\', server_end + 1);
    ShellLinkInfo info;
    info.has_network = true;
    info.net_name = path.substr(0, share_end);
    if (share_end != std::string::npos)
      info.common_path_suffix = path.substr(share_end + 1);
    link.link_info = std::move(info);
    return;
  }
  link.relative_path = path;
}

}  // namespace win
