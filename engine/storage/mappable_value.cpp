/*
 * Rewrites the drive paths found inside raw value data. Create picks a class by registry type and
 * calls its MapPaths, which first looks for a drive path and leaves the bytes untouched when there
 * is none. Otherwise the data is split at its zeros, each text goes through MapText, and the texts
 * are written back with their zeros, so the size may change. Texts are mapped in the ANSI code
 * page; binary data in UTF-16 is converted to it and back.
 */
#include "engine/storage/mappable_value.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/accounts/path_map.h"
#include "platform/win/codepage.h"
#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/registry_value.h"

namespace {

// The letters of the ANSI code page.
bool IsLetter(char c) {
  // Where char is signed, bytes above 0x7F are negative and would fail the range tests, so the
  // comparison is made on the unsigned byte.
  const auto byte = static_cast<unsigned char>(c);
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'))
    return true;
  switch (byte) {
    case 0x83:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    case 0xAA:
    case 0xB5:
    case 0xBA:
      return true;
    default:
      return byte >= 0xC0 && byte != 0xD7 && byte != 0xF7;
  }
}

bool IsDriveStart(const std::string& text, std::size_t at) {
  // The length is tested first, which keeps all three reads within the text: "C:\" is just long
  // enough, "C:" is not.
  return at + 2 < text.size() && IsLetter(text[at]) &&
         (text[at + 1] == ':' || text[at + 1] == '?') && text[at + 2] == '\\';
}

// The drive letter at `at` ends the word "FILE".
bool EndsFileWord(const std::string& text, std::size_t at) {
  // In "file:\\server" the E at position 3 looks like a drive letter; the four characters from
  // position 0 spell the word, whatever their case, so this is no drive.
  return at >= 3 && StringUtility::CompareNoCase(text.substr(at - 3, 4), "FILE") == 0;
}

}  // namespace

MappableValue::MappableValue(const RegistryValue& value)
    : MappableValue(value.GetData(), value.GetSize(), value.GetType(), value.GetName()) {}

MappableValue::MappableValue(const void* data,
                             std::uint32_t size,
                             std::uint32_t type,
                             std::string name)
    : name_(std::move(name)), type_(type) {
  SetData(data, size);
}

std::unique_ptr<MappableValue> MappableValue::Create(const RegistryValue& value,
                                                     PathMap& map,
                                                     const std::string& delimiters,
                                                     bool short_path) {
  return Create(value.GetData(), value.GetSize(), value.GetType(), value.GetName(), map, delimiters,
                short_path);
}

std::unique_ptr<MappableValue> MappableValue::Create(const void* data,
                                                     std::uint32_t size,
                                                     std::uint32_t type,
                                                     const std::string& name,
                                                     PathMap& map,
                                                     const std::string& delimiters,
                                                     bool short_path) {
  std::unique_ptr<MappableValue> value;
  switch (type) {
    case win::REG_SZ:
    case win::REG_EXPAND_SZ:
      value = std::make_unique<StringValue>(data, size, type, name);
      break;
    case win::REG_MULTI_SZ:
      value = std::make_unique<MultiStringValue>(data, size, type, name);
      break;
    case win::REG_BINARY:
      value = std::make_unique<BinaryValue>(data, size, type, name);
      break;
    default:
      // Any other type gets the base class, whose MapPaths does nothing, so its bytes are kept as
      // they came.
      value = std::make_unique<MappableValue>(data, size, type, name);
      break;
  }
  value->MapPaths(map, delimiters, short_path);
  return value;
}

bool MappableValue::HoldsDrivePath(const std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (IsDriveStart(text, at))
      return true;
  }
  return false;
}

void MappableValue::MapText(std::string& text,
                            PathMap& map,
                            const std::string& delimiters,
                            bool short_path) {
  // All starts are found in the original text before anything is mapped, since a mapped segment
  // may change length and shift the positions after it. For "a;C:\x;D:\y" the starts are 2 and 7:
  // "a;" is copied as it is, then "C:\x;" and "D:\y" are handled one by one.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (IsDriveStart(text, at))
      starts.push_back(at);
  }
  if (starts.empty())
    return;
  std::string result = text.substr(0, starts.front());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    std::string segment = text.substr(starts[i], end - starts[i]);
    const bool question = segment[1] == '?';
    // The path map is given the usual ":" form, so "C?\x" is looked up as "C:\x".
    if (question)
      segment[1] = ':';
    // The test looks at the original text, because the word lies mostly before the start of this
    // segment.
    if (!EndsFileWord(text, starts[i]))
      segment = map.MapPathsInText(segment, delimiters, short_path);
    // The "?" is put back only if the mapped segment still has a colon in second place; a result
    // of another shape is left alone.
    if (question && segment.size() > 1 && segment[1] == ':')
      segment[1] = '?';
    result += segment;
  }
  // A mapping that would leave nothing keeps the original text.
  if (!result.empty())
    text = std::move(result);
}

void MappableValue::SetData(const void* data, std::uint32_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Null data counts as empty whatever size is given, so a value without data can be built.
  data_.assign(bytes, bytes + (bytes ? size : 0));
}

void MappableValue::Append(const void* data, std::uint32_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  data_.insert(data_.end(), bytes, bytes + size);
}

void MappableValue::Clear() {
  std::fill(data_.begin(), data_.end(), 0);
  data_.clear();
}

RegistryValue MappableValue::ToRegistryValue() const {
  return RegistryValue(type_, GetData(), GetSize(), name_);
}

std::vector<std::string> MappableValue::AnsiTexts() const {
  std::vector<std::string> texts;
  const char* bytes = reinterpret_cast<const char*>(data_.data());
  // The bytes of "a", zero, "b", zero, zero give "a", "b" and an empty text; data that does not
  // end in a zero gives its tail as the last text, and empty data gives none.
  for (std::size_t at = 0; at < data_.size();) {
    const void* zero = std::memchr(bytes + at, 0, data_.size() - at);
    const std::size_t end = zero ? static_cast<const char*>(zero) - bytes : data_.size();
    texts.emplace_back(bytes + at, end - at);
    at = end + 1;
  }
  return texts;
}

void MappableValue::MapAnsiTexts(PathMap& map, const std::string& delimiters, bool short_path) {
  // The texts are copied out before the data is cleared, as they are the only source for
  // rebuilding it. Empty texts are written back as a single zero, which keeps the closing zero of
  // a multi-string list.
  const std::vector<std::string> texts = AnsiTexts();
  Clear();
  for (std::string text : texts) {
    MapText(text, map, delimiters, short_path);
    Append(text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
  }
}

bool StringValue::HasMappablePaths() {
  const std::vector<std::string> texts = AnsiTexts();
  // Only the text before the first zero counts; a path after it is not looked at.
  return !texts.empty() && HoldsDrivePath(texts.front());
}

void StringValue::MapPaths(PathMap& map, const std::string& delimiters, bool short_path) {
  if (!HasMappablePaths())
    return;
  std::string text = AnsiTexts().front();
  MapText(text, map, delimiters, short_path);
  // The new data is the mapped text and one zero, so a missing terminator is added and bytes after
  // the first zero are dropped. This happens only when a path was found.
  SetData(text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
}

bool MultiStringValue::HasMappablePaths() {
  for (const std::string& text : AnsiTexts()) {
    if (HoldsDrivePath(text))
      return true;
  }
  return false;
}

void MultiStringValue::MapPaths(PathMap& map, const std::string& delimiters, bool short_path) {
  if (!HasMappablePaths())
    return;
  MapAnsiTexts(map, delimiters, short_path);
}

std::vector<std::u16string> BinaryValue::WideTexts() const {
  // Padded as the reading needs it: a lone last byte is the low half of a final unit.
  std::vector<std::uint8_t> bytes(GetData(), GetData() + GetSize());
  // Two zero bytes are added after rounding up to an even size, so the last text always meets a
  // zero unit: 5 bytes become 8, and 4 become 6.
  bytes.resize(bytes.size() + bytes.size() % 2 + 2, 0);
  std::vector<std::u16string> texts;
  std::u16string text;
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    // The low byte comes first: 0x41, 0x00 is the unit 0x0041.
    const auto unit = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
    if (unit != 0) {
      text.push_back(unit);
      continue;
    }
    texts.push_back(std::move(text));
    text.clear();
    // Stops once the real data is used up, so that the padding does not add an empty text. Four
    // bytes holding "A" and its zero give "A" alone, and the two bytes of an unended "A" give the
    // same.
    if (at + 2 >= GetSize())
      break;
  }
  return texts;
}

bool BinaryValue::HasMappablePaths() {
  // Starts afresh on each call, because MapPaths relies on this method to set the form for the
  // data as it now stands.
  wide_ = false;
  // UTF-16 is tried first. An ANSI "C:\" does not pass for it, since its first two bytes pair up
  // as the unit 0x3A43, and a UTF-16 path is not seen in the ANSI pass, as a zero byte parts its
  // letter from the colon.
  for (const std::u16string& text : WideTexts()) {
    const std::optional<std::string> ansi = win::WideToAnsi(text);
    if (ansi && HoldsDrivePath(*ansi)) {
      wide_ = true;
      return true;
    }
  }
  for (const std::string& text : AnsiTexts()) {
    if (HoldsDrivePath(text))
      return true;
  }
  return false;
}

void BinaryValue::MapPaths(PathMap& map, const std::string& delimiters, bool short_path) {
  if (!HasMappablePaths())
    return;
  if (!wide_) {
    const std::uint32_t size = GetSize();
    // Noted before the rebuild, which ends every text with a zero whether or not the original data
    // did.
    const bool terminated = size > 0 && GetData()[size - 1] == 0;
    MapAnsiTexts(map, delimiters, short_path);
    if (!terminated)
      SetData(GetData(), GetSize() - 1);
    return;
  }
  const std::vector<std::u16string> texts = WideTexts();
  const std::uint32_t size = GetSize();
  // A terminator here is a whole zero unit, so both of the last two bytes are tested.
  const bool terminated = size >= 2 && GetData()[size - 1] == 0 && GetData()[size - 2] == 0;
  Clear();
  for (const std::u16string& text : texts) {
    std::u16string mapped = text;
    // Text that cannot be converted skips the mapping and is written back unit for unit, in its
    // old place among the others.
    if (std::optional<std::string> ansi = win::WideToAnsi(text)) {
      MapText(*ansi, map, delimiters, short_path);
      mapped = win::AnsiToWide(*ansi);
    }
    mapped.push_back(u'\0');
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : mapped) {
      // Low byte first, the order in which WideTexts reads the units.
      bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    Append(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  if (!terminated && GetSize() >= 2)
    SetData(GetData(), GetSize() - 2);
}
