#include "script/symbol_file_archive.h"

#include <cstring>
#include <memory>

#include "platform/win/error.h"
#include "script/nodes/node.h"
#include "script/nodes/node_factory.h"
#include "script/source_file_list.h"

namespace script {
namespace {

constexpr char kBanner[] = "Talvora Systems Varnell Tan Script Symbol File *";
constexpr char kCredits[] = "XH XA XT XE XN *****************";
constexpr size_t kBannerSize = 48;
constexpr size_t kCreditsSize = 32;
static_assert(sizeof(kBanner) == kBannerSize + 1 && sizeof(kCredits) == kCreditsSize + 1);

constexpr char kSymbolTag[] = "Smbl";
constexpr char kTableTag[] = "SymT";
constexpr char kEntryTag[] = "STEy";
// Smallest "STEy" entry: tag, version, offset and an empty name.
constexpr int64_t kMinEntrySize = 4 + 1 + 4 + 2;
// Source positions keep a file's index in 8 bits.
constexpr uint32_t kMaxSourceFiles = 255;

void WriteChunkStart(ScriptArchive& archive, const char* tag) {
  archive.WriteBytes(tag, 4);
  archive.WriteUInt8(0);
}

void ReadChunkStart(ScriptArchive& archive, const char* tag) {
  char read[4];
  archive.ReadBytes(read, 4);
  if (std::memcmp(read, tag, 4) != 0 || archive.ReadUInt8() != 0)
    throw ArchiveException(ArchiveException::kBadFormat, &archive);
}

// Reads the definitions of a loaded table from its file, on first use.
class SymbolFileReader : public SymbolDefinitionReader {
 public:
  SymbolFileReader(const std::string& path, bool full_compile) : archive_(path) {
    archive_.SetFullCompile(full_compile);
  }
  bool LoadSymbol(SymbolTable& table, Symbol& symbol) override {
    return archive_.LoadSymbol(table, symbol);
  }
  void BeginRun() override {
    if (!held_)
      held_ = archive_.Open(FileArchive::Mode::kRead);
  }
  void EndRun() override {
    if (held_)
      archive_.Close();
    held_ = false;
  }

 private:
  SymbolFileArchive archive_;
  bool held_ = false;
};

}  // namespace

void SymbolFileArchive::WriteHeader(uint32_t table_position, uint32_t flags) {
  uint8_t header[kHeaderSize] = {};
  std::memcpy(header, kBanner, kBannerSize);
  std::memcpy(header + 96, kCredits, kCreditsSize);
  Write(header, 48);
  WriteUInt32(kVersion);
  WriteUInt32(flags);
  WriteUInt32(table_position);
  Write(header + 60, kHeaderSize - 60);
}

uint32_t SymbolFileArchive::ReadHeader() {
  uint8_t header[kHeaderSize];
  Read(header, kHeaderSize);
  auto word = [&](size_t at) {
    return uint32_t{header[at]} | uint32_t{header[at + 1]} << 8 | uint32_t{header[at + 2]} << 16 |
           uint32_t{header[at + 3]} << 24;
  };
  const uint32_t table_position = word(56);
  if (std::memcmp(header, kBanner, kBannerSize) != 0 || word(48) != kVersion ||
      table_position == 0) {
    throw ArchiveException(ArchiveException::kBadFormat, this);
  }
  const uint32_t flags = word(52);
  SetFullCompile(flags & kFullCompileFlag);
  source_list_ = flags & kSourceListFlag;
  return table_position;
}

void SymbolFileArchive::WriteSymbol(Symbol& symbol) {
  const SymbolState state = symbol.GetState();
  WriteChunkStart(*this, kSymbolTag);
  WriteUInt8(static_cast<uint8_t>(state));
  WriteString(symbol.GetName());
  switch (state) {
    case SymbolState::kInvalid:
    case SymbolState::kUndefined:
      break;
    case SymbolState::kFunction:
      NodeFactory::WriteObject(*this, symbol.GetBody().get());
      WriteUInt8(static_cast<uint8_t>(symbol.GetFunctionKind()));
      break;
    case SymbolState::kVariable:
      symbol.GetValue()->Serialize(*this);
      break;
    case SymbolState::kUnloaded:
      throw ArchiveException(ArchiveException::kBadSymbolKind, this);
  }
}

bool SymbolFileArchive::SaveTable(SymbolTable& table,
                                  const SourceFileList& sources,
                                  bool full_compile) {
  FileArchiveOpenScope open(*this, Mode::kWrite);
  if (!open.IsOpen()) {
    Record(ArchiveException(ArchiveException::kFileCallFailed, this, win::GetLastError()));
    return false;
  }
  try {
    SetFullCompile(full_compile);
    SetTable(&table);
    WriteHeader(0, 0);
    table.ForEachEntry([&](int32_t, SymbolTableEntry& entry) {
      entry.offset = static_cast<uint32_t>(Seek(0, 1));
      WriteSymbol(*entry.symbol);
    });
    const uint32_t table_position = static_cast<uint32_t>(Seek(0, 1));
    WriteChunkStart(*this, kTableTag);
    WriteString(table.GetName());
    WriteInt32(table.Count());
    table.ForEachEntry([&](int32_t, SymbolTableEntry& entry) {
      WriteChunkStart(*this, kEntryTag);
      WriteUInt32(entry.offset);
      WriteString(entry.symbol->GetName());
    });
    WriteUInt32(static_cast<uint32_t>(sources.Count()));
    for (int32_t index = 1; index <= sources.Count(); ++index)
      WriteString(sources.GetName(index));
    if (full_compile)
      table.SetFullCompiled(true);
    Seek(0, 0);
    WriteHeader(table_position, kSourceListFlag | (full_compile ? kFullCompileFlag : 0));
    Flush();
  } catch (const ArchiveException& error) {
    Record(error);
    Close();
    DeleteFile();
    return false;
  }
  return true;
}

SymbolTablePtr SymbolFileArchive::LoadTable(SourceFileList& sources) {
  FileArchiveOpenScope open(*this, Mode::kRead);
  if (!open.IsOpen()) {
    Record(ArchiveException(ArchiveException::kFileCallFailed, this, win::GetLastError()));
    return nullptr;
  }
  try {
    const int64_t length = GetLength();
    const uint32_t table_position = ReadHeader();
    if (table_position < kHeaderSize || table_position >= length)
      throw ArchiveException(ArchiveException::kBadFormat, this);
    Seek(table_position, 0);
    ReadChunkStart(*this, kTableTag);
    const std::string name = ReadString();
    SymbolTablePtr table(new SymbolTable(name, nullptr, SymbolTable::kGlobalBuckets));
    SetTable(table.get());
    const int32_t count = ReadInt32();
    if (count < 0 || count > (length - Seek(0, 1)) / kMinEntrySize)
      throw ArchiveException(ArchiveException::kBadFormat, this);
    for (int32_t i = 0; i < count; ++i) {
      ReadChunkStart(*this, kEntryTag);
      const uint32_t offset = ReadUInt32();
      const std::string symbol_name = ReadString();
      // Definitions lie between the header and the index; a name is listed once.
      if (offset < kHeaderSize || offset >= table_position || table->Find(symbol_name, false))
        throw ArchiveException(ArchiveException::kBadFormat, this);
      ReferenceCounterPtr<Symbol> symbol(new Symbol());
      symbol->SetName(symbol_name, SymbolState::kInvalid);
      symbol->MakeUnloaded(offset);
      table->Link(symbol.get(), offset);
    }
    if (source_list_) {
      const uint32_t file_count = ReadUInt32();
      if (file_count > kMaxSourceFiles)
        throw ArchiveException(ArchiveException::kBadFormat, this);
      SourceFileList files;
      for (uint32_t i = 0; i < file_count; ++i)
        files.Add(ReadString());
      if (files.Count() != static_cast<int32_t>(file_count))
        throw ArchiveException(ArchiveException::kBadFormat, this);
      sources = files;
    }
    table->SetDefinitionReader(std::make_unique<SymbolFileReader>(GetPath(), IsFullCompile()));
    table->SetFullCompiled(IsFullCompile());
    SetTable(nullptr);
    return table;
  } catch (const ArchiveException& error) {
    Record(error);
    SetTable(nullptr);
    return nullptr;
  }
}

void SymbolFileArchive::ReadSymbol(Symbol& symbol) {
  ReadChunkStart(*this, kSymbolTag);
  const uint8_t kind = ReadUInt8();
  if (kind != 0 && kind != 1 && kind != 3 && kind != 4)
    throw ArchiveException(ArchiveException::kBadSymbolKind, this);
  if (ReadString() != symbol.GetName())
    throw ArchiveException(ArchiveException::kBadFormat, this);
  const auto state = static_cast<SymbolState>(kind);
  if (state == SymbolState::kFunction) {
    std::shared_ptr<Node> body = NodeFactory::ReadObject(*this);
    const uint8_t function_kind = ReadUInt8();
    if (function_kind > static_cast<uint8_t>(FunctionKind::kValidate))
      throw ArchiveException(ArchiveException::kBadFormat, this);
    symbol.MakeFunction(std::move(body), static_cast<FunctionKind>(function_kind));
  } else if (state == SymbolState::kVariable) {
    ScriptValue value;
    value.Serialize(*this);
    symbol.Assign(value);
  } else {
    symbol.MakeEmpty(state);
  }
}

bool SymbolFileArchive::LoadSymbol(SymbolTable& table, Symbol& symbol) {
  FileArchiveOpenScope open(*this, Mode::kRead);
  if (!open.IsOpen()) {
    Record(ArchiveException(ArchiveException::kFileCallFailed, this, win::GetLastError()));
    return false;
  }
  SetTable(&table);
  try {
    Seek(symbol.GetOffset(), 0);
    ReadSymbol(symbol);
  } catch (const ArchiveException& error) {
    Record(error);
    SetTable(nullptr);
    return false;
  }
  SetTable(nullptr);
  return true;
}

}  // namespace script
