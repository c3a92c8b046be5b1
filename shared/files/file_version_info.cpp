#include "shared/files/file_version_info.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/res/version_node.h"
#include "platform/win/codepage.h"
#include "platform/win/date_format.h"
#include "platform/win/library.h"

namespace {

constexpr std::uint32_t kNeutralLanguage = 0x0400;

}  // namespace

std::string VersionTranslation::Text() const {
  char text[16];
  std::snprintf(text, sizeof(text), "%04x%04x", language_ & 0xFFFF, code_page_ & 0xFFFF);
  return text;
}

FileVersionInfo::FileVersionInfo(const std::string& path) : path_(path) {
  if (path_.empty()) {
    char own[260] = {};
    win::GetModuleFileName(nullptr, own, sizeof(own));
    path_ = own;
  }
  Load();
}

bool FileVersionInfo::Load() {
  resource_.reset();
  translations_.reset();
  names_.reset();
  win::DWORD handle = 0;
  win::DWORD size = win::GetFileVersionInfoSize(path_.c_str(), &handle);
  if (size == 0)
    return false;
  auto buffer = std::make_shared<std::vector<std::uint8_t>>(size + 1);
  if (!win::GetFileVersionInfo(path_.c_str(), handle, size, buffer->data()))
    return false;
  resource_ = buffer;
  void* value = nullptr;
  win::UINT length = 0;
  if (!win::VerQueryValue(buffer->data(), "\\", &value, &length) ||
      length < sizeof(win::VS_FIXEDFILEINFO))
    return false;
  std::memcpy(&fixed_, value, sizeof(fixed_));
  return true;
}

std::uint64_t FileVersionInfo::GetFixedVersion(bool product) const {
  std::uint32_t ms = product ? fixed_.dwProductVersionMS : fixed_.dwFileVersionMS;
  std::uint32_t ls = product ? fixed_.dwProductVersionLS : fixed_.dwFileVersionLS;
  return (std::uint64_t{ms} << 32) | ls;
}

std::string FileVersionInfo::GetVersionText(bool product) const {
  std::uint64_t version = GetFixedVersion(product);
  auto ms = static_cast<std::uint32_t>(version >> 32);
  auto ls = static_cast<std::uint32_t>(version);
  char text[64];
  if (ls != 0)
    std::snprintf(text, sizeof(text), "v%d.%d.%d.%d", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
  else
    std::snprintf(text, sizeof(text), "v%d.%d", ms >> 16, ms & 0xFFFF);
  return text;
}

void FileVersionInfo::BuildTranslations() {
  translations_.emplace();
  if (!resource_)
    return;
  void* value = nullptr;
  win::UINT length = 0;
  if (!win::VerQueryValue(resource_->data(), "\\VarFileInfo\\Translation", &value, &length))
    return;
  const auto* pairs = static_cast<const std::uint8_t*>(value);
  std::uint32_t user = win::GetUserDefaultLCID() & 0xFFFF;
  std::optional<VersionTranslation> match, neutral_first, neutral_last;
  for (win::UINT i = 0; i + 4 <= length; i += 4) {
    VersionTranslation t(pairs[i] | (pairs[i + 1] << 8), pairs[i + 2] | (pairs[i + 3] << 8));
    translations_->push_back(t);
    if (t.Language() == user)
      match = t;
    if (t.Language() == 0 && !neutral_first && !match)
      neutral_first = t;
    if (t.Language() == kNeutralLanguage)
      neutral_last = t;
  }
  if (match)
    default_translation_ = *match;
  else if (neutral_first)
    default_translation_ = *neutral_first;
  else if (neutral_last)
    default_translation_ = *neutral_last;
  else if (!translations_->empty())
    default_translation_ = translations_->front();
}

const std::vector<VersionTranslation>& FileVersionInfo::GetTranslations() {
  if (!translations_)
    BuildTranslations();
  return *translations_;
}

VersionTranslation FileVersionInfo::GetDefaultTranslation() {
  if (!translations_)
    BuildTranslations();
  return default_translation_;
}

std::vector<FileVersionInfo::Entry> FileVersionInfo::Entries(
    const VersionTranslation& translation) {
  std::vector<Entry> entries;
  if (!resource_)
    return entries;
  VersionTranslation t = translation.IsValid() ? translation : GetDefaultTranslation();
  const auto& bytes = *resource_;
  std::size_t total = std::min<std::size_t>(win::VersionWordAt(bytes.data(), 0), bytes.size());
  auto root = win::ReadVersionNode(bytes.data(), 0, total);
  if (!root)
    return entries;
  std::u16string table = win::AnsiToWide(t.Text());
  for (const auto& info : win::VersionNodeChildren(bytes.data(), *root)) {
    if (info.key != u"StringFileInfo")
      continue;
    for (const auto& string_table : win::VersionNodeChildren(bytes.data(), info)) {
      if (win::WideToAnsi(string_table.key).value_or("") != t.Text() && string_table.key != table)
        continue;
      for (const auto& value : win::VersionNodeChildren(bytes.data(), string_table)) {
        Entry entry;
        entry.name = win::WideToAnsi(value.key).value_or("?");
        entry.text = value.type == 1;
        const std::size_t count = value.value_bytes;
        if (entry.text) {
          std::u16string wide;
          for (std::size_t i = 0; i + 1 < count; i += 2) {
            char16_t c = win::VersionWordAt(bytes.data(), value.value + i);
            if (!c)
              break;
            wide.push_back(c);
          }
          std::string ansi;
          for (char16_t c : wide)
            ansi.push_back(win::WideCharToAnsi(c).value_or('?'));
          entry.bytes.assign(ansi.begin(), ansi.end());
        } else {
          entry.bytes.assign(bytes.begin() + value.value, bytes.begin() + value.value + count);
        }
        entries.push_back(std::move(entry));
      }
    }
  }
  return entries;
}

std::optional<FileVersionInfo::Entry> FileVersionInfo::Find(const std::string& name,
                                                            const VersionTranslation& t) {
  for (auto& entry : Entries(t)) {
    if (entry.name.size() == name.size() &&
        std::equal(name.begin(), name.end(), entry.name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      return entry;
  }
  return std::nullopt;
}

std::vector<std::string> FileVersionInfo::GetStringNames(const VersionTranslation& translation) {
  VersionTranslation t = translation.IsValid() ? translation : GetDefaultTranslation();
  if (!names_ || !(names_->first == t)) {
    std::vector<std::string> names;
    for (const auto& entry : Entries(t))
      names.push_back(entry.name);
    names_.emplace(t, std::move(names));
  }
  return names_->second;
}

std::string FileVersionInfo::GetStringValue(const std::string& name,
                                            const VersionTranslation& translation) {
  auto entry = Find(name, translation);
  if (!entry)
    return {};
  return std::string(entry->bytes.begin(), entry->bytes.end());
}

std::vector<std::uint8_t> FileVersionInfo::GetBinaryValue(const std::string& name,
                                                          const VersionTranslation& translation) {
  auto entry = Find(name, translation);
  return entry ? entry->bytes : std::vector<std::uint8_t>();
}

std::uint32_t FileVersionInfo::GetNumberValue(const std::string& name,
                                              const VersionTranslation& translation) {
  auto bytes = GetBinaryValue(name, translation);
  std::uint32_t number = 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 4); ++i)
    number |= std::uint32_t{bytes[i]} << (8 * i);
  return number;
}

int FileVersionInfo::GetValueType(const std::string& name, const VersionTranslation& translation) {
  auto entry = Find(name, translation);
  if (!entry)
    return kNotFound;
  if (entry->text)
    return kText;
  return entry->bytes.size() == 4 ? kNumber : kBinary;
}

bool FileVersionInfo::operator==(const FileVersionInfo& other) const {
  if (!resource_ || !other.resource_)
    return !resource_ && !other.resource_;
  // The resource's own bytes; the room behind them is scratch space of VerQueryValue.
  std::size_t size = win::VersionWordAt(resource_->data(), 0);
  return size == win::VersionWordAt(other.resource_->data(), 0) && size <= resource_->size() &&
         size <= other.resource_->size() &&
         std::equal(resource_->begin(), resource_->begin() + size, other.resource_->begin());
}
