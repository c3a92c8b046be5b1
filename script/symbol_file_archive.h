// The compiled symbol file of a program: a 128-byte header, one self-contained "Smbl" chunk per
// symbol, the "SymT" index of the symbols with the offset of each definition, and the program's
// source files. Loading reads the index only; each definition is read on its symbol's first use.
#ifndef SCRIPT_SYMBOL_FILE_ARCHIVE_H_
#define SCRIPT_SYMBOL_FILE_ARCHIVE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "script/file_archive.h"
#include "script/symbol_table.h"

namespace script {

class SourceFileList;

class SymbolFileArchive : public FileArchive {
 public:
  static constexpr uint32_t kHeaderSize = 128;
  static constexpr uint32_t kVersion = 0x00030002;
  static constexpr uint32_t kFullCompileFlag = 0x1;
  static constexpr uint32_t kSourceListFlag = 0x2;

  explicit SymbolFileArchive(std::string path) : FileArchive(std::move(path)) {}

  // Writes the table and the source files; a failed save deletes the partial file.
  bool SaveTable(SymbolTable& table, const SourceFileList& sources, bool full_compile);
  // The table with every symbol unloaded, reading its definitions later from this file; the
  // source file list is refilled when the file carries one. Nothing on any error.
  SymbolTablePtr LoadTable(SourceFileList& sources);
  // Reads one definition into the symbol; it stays unloaded when that fails.
  bool LoadSymbol(SymbolTable& table, Symbol& symbol);

  void WriteHeader(uint32_t table_position, uint32_t flags);
  // The table position; the flags go to the archive. Throws code 8 on a bad header.
  uint32_t ReadHeader();

  bool HasSourceList() const { return source_list_; }
  const std::optional<ArchiveException>& GetLastError() const { return last_error_; }

 private:
  void WriteSymbol(Symbol& symbol);
  void ReadSymbol(Symbol& symbol);
  void Record(const ArchiveException& error) { last_error_ = error; }

  bool source_list_ = false;
  std::optional<ArchiveException> last_error_;
};

}  // namespace script

#endif  // SCRIPT_SYMBOL_FILE_ARCHIVE_H_
