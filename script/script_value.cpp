#include "script/script_value.h"

#include <algorithm>
#include <limits>

#include "script/script_archive.h"

namespace script {
namespace {

constexpr char kValueTag[] = "NVlu";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

unsigned char UpperAnsi(unsigned char c) {
  if (c >= 'a' && c <= 'z')
    return c - ('a' - 'A');
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
    return c - 0x20;
  switch (c) {
    case 0x9A:  // s caron
      return 0x8A;
    case 0x9C:  // oe ligature
      return 0x8C;
    case 0x9E:  // z caron
      return 0x8E;
    case 0xFF:  // y diaeresis
      return 0x9F;
    default:
      return c;
  }
}

}  // namespace

int32_t ParseDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i]))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kLimit)
      magnitude = kLimit;
  }
  if (negative)
    return static_cast<int32_t>(-magnitude);
  return static_cast<int32_t>(std::min<int64_t>(magnitude, kLimit - 1));
}

std::string AnsiToUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    c = static_cast<char>(UpperAnsi(static_cast<unsigned char>(c)));
  return upper;
}

ScriptValue ScriptValue::Integer(int32_t value) {
  ScriptValue result;
  result.representation_ = kIntegerOnly;
  result.integer_ = value;
  return result;
}

ScriptValue ScriptValue::String(std::string_view text) {
  ScriptValue result;
  result.representation_ = kTextOnly;
  result.text_ = std::string(text);
  return result;
}

int32_t ScriptValue::GetInteger() {
  if (representation_ == kTextOnly) {
    integer_ = ParseDecimal(text_);
    representation_ = kBoth;
  }
  return integer_;
}

const std::string& ScriptValue::GetString() {
  if (representation_ == kIntegerOnly) {
    text_ = std::to_string(integer_);
    representation_ = kBoth;
  }
  return text_;
}

bool ScriptValue::Equals(ScriptValue& other) {
  if (this == &other)
    return true;
  if (representation_ != kTextOnly)
    return integer_ == other.GetInteger();
  return AnsiToUpper(text_) == AnsiToUpper(other.GetString());
}

ScriptValue ScriptValue::Concatenate(ScriptValue& left, ScriptValue& right) {
  if (left.GetString().empty())
    return right;
  if (right.GetString().empty())
    return left;
  return String(left.GetString() + right.GetString());
}

void ScriptValue::Dump(std::string& listing, const std::string& prefix) {
  listing += prefix;
  listing += GetString();
  listing += '\n';
}

void ScriptValue::Serialize(ScriptArchive& archive) {
  if (!archive.IsLoading()) {
    archive.WriteBytes(kValueTag, 4);
    archive.WriteUInt8(0);
    archive.WriteUInt8(static_cast<uint8_t>(representation_));
    if (representation_ == kIntegerOnly)
      archive.WriteInt32(integer_);
    else
      archive.WriteString(GetString());
    return;
  }
  char tag[4];
  archive.ReadBytes(tag, 4);
  if (std::string_view(tag, 4) != kValueTag || archive.ReadUInt8() != 0)
    throw ArchiveException(ArchiveException::kBadFormat);
  const uint8_t kind = archive.ReadUInt8();
  if (kind > kBoth)
    throw ArchiveException(ArchiveException::kBadSymbolKind);
  *this = kind == kIntegerOnly ? Integer(archive.ReadInt32()) : String(archive.ReadString());
}

}  // namespace script
