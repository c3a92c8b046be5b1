#include "script/script_archive.h"

#include <algorithm>

namespace script {

ScriptArchive::~ScriptArchive() = default;

void ScriptArchive::SetLoading(bool loading) {
  loading_ = loading;
  ResetClassTables();
}

void ScriptArchive::ResetClassTables() {
  written_classes_.clear();
  read_classes_.clear();
}

uint8_t ScriptArchive::ReadUInt8() {
  uint8_t value;
  Read(&value, 1);
  return value;
}

uint16_t ScriptArchive::ReadUInt16() {
  uint8_t bytes[2];
  Read(bytes, 2);
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

int32_t ScriptArchive::ReadInt32() {
  uint8_t bytes[4];
  Read(bytes, 4);
  return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                              uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
}

void ScriptArchive::WriteUInt8(uint8_t value) {
  Write(&value, 1);
}

void ScriptArchive::WriteUInt16(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  Write(bytes, 2);
}

void ScriptArchive::WriteInt32(int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
  Write(bytes, 4);
}

std::string ScriptArchive::ReadString() {
  const uint16_t length = ReadUInt16();
  std::string text(length, '\0');
  if (length)
    Read(text.data(), length);
  return text;
}

void ScriptArchive::WriteString(std::string_view text) {
  const uint16_t length = static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFFFF));
  WriteUInt16(length);
  if (length)
    Write(text.data(), length);
}

}  // namespace script
