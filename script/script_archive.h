// The archive that compiled scripts are written to and read from: little-endian numbers,
// counted ANSI strings, and the per-chunk class tables of the node factory.
#ifndef SCRIPT_SCRIPT_ARCHIVE_H_
#define SCRIPT_SCRIPT_ARCHIVE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace script {

class Node;
class ScriptArchive;
class SymbolTable;

class ArchiveException {
 public:
  enum Code : int32_t {
    kFileCallFailed = 1,
    kEndOfFile = 3,
    kDiskFull = 4,  // also: too many classes in one chunk
    kNotOpen = 5,
    kUnknownClass = 7,
    kBadFormat = 8,  // wrong tag, version, header or schema
    kBadSymbolKind = 9,
  };

  explicit ArchiveException(int32_t code,
                            const ScriptArchive* archive = nullptr,
                            win::DWORD win32_error = 0)
      : code_(code), archive_(archive), win32_error_(win32_error) {}

  int32_t GetCode() const { return code_; }
  const ScriptArchive* GetArchive() const { return archive_; }
  win::DWORD GetWin32Error() const { return win32_error_; }

 private:
  int32_t code_;
  const ScriptArchive* archive_;
  win::DWORD win32_error_;
};

using NodeCreator = std::unique_ptr<Node> (*)();

class ScriptArchive {
 public:
  ScriptArchive() = default;
  ScriptArchive(const ScriptArchive&) = delete;
  ScriptArchive& operator=(const ScriptArchive&) = delete;
  virtual ~ScriptArchive();

  // Reads exactly `count` bytes or throws.
  virtual void Read(void* buffer, uint32_t count) = 0;
  // Writes all bytes or throws.
  virtual void Write(const void* buffer, uint32_t count) = 0;
  // Origin 0 begin, 1 current, 2 end. Resets the class tables.
  virtual int64_t Seek(int64_t distance, int origin) = 0;

  bool IsLoading() const { return loading_; }
  void SetLoading(bool loading);
  void ResetClassTables();

  // Nodes carry source positions only in archives of a full compile.
  bool IsFullCompile() const { return full_compile_; }
  void SetFullCompile(bool full_compile) { full_compile_ = full_compile; }

  // The table that names read from the archive resolve in.
  SymbolTable* GetTable() const { return table_; }
  void SetTable(SymbolTable* table) { table_ = table; }

  void ReadBytes(void* buffer, uint32_t count) { Read(buffer, count); }
  void WriteBytes(const void* buffer, uint32_t count) { Write(buffer, count); }
  uint8_t ReadUInt8();
  uint16_t ReadUInt16();
  int32_t ReadInt32();
  uint32_t ReadUInt32() { return static_cast<uint32_t>(ReadInt32()); }
  void WriteUInt8(uint8_t value);
  void WriteUInt16(uint16_t value);
  void WriteInt32(int32_t value);
  void WriteUInt32(uint32_t value) { WriteInt32(static_cast<int32_t>(value)); }
  // A 16-bit byte count, then the bytes. A text of 65536 bytes or more keeps its first 65535.
  std::string ReadString();
  void WriteString(std::string_view text);

  // Class tables of the node factory, valid from one seek to the next.
  std::map<std::string, uint16_t, std::less<>>& GetWrittenClasses() { return written_classes_; }
  std::vector<NodeCreator>& GetReadClasses() { return read_classes_; }
  uint16_t GetCurrentSchema() const { return current_schema_; }
  void SetCurrentSchema(uint16_t schema) { current_schema_ = schema; }

 private:
  bool loading_ = false;
  bool full_compile_ = false;
  SymbolTable* table_ = nullptr;
  std::map<std::string, uint16_t, std::less<>> written_classes_;
  std::vector<NodeCreator> read_classes_;
  uint16_t current_schema_ = 0;
};

}  // namespace script

#endif  // SCRIPT_SCRIPT_ARCHIVE_H_
