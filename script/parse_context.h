// One parse of one source file: the scanner over its text, the line and error counters, and
// what the parser's actions need (error reports, source positions, the global table). An
// `#include` line parses the named file at once in a nested context over the same table.
#ifndef SCRIPT_PARSE_CONTEXT_H_
#define SCRIPT_PARSE_CONTEXT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "script/tokens.h"

namespace script {

class IExecutor;
class SourceFileList;
class SourceProvider;
class Symbol;
class SymbolTable;

// What a compile uses of the script object: where errors go, the program's source file list
// and where source files are read from.
struct CompileEnvironment {
  IExecutor& executor;
  SourceFileList& sources;
  SourceProvider& provider;
};

// The scanner's fatal error: a token too long for its buffer. The compile reports it as 10.
class QuorLexFatalError {};

// Syntax error codes.
enum SyntaxError : int32_t {
  kErrorUnspecifiedSyntax = 1,
  kErrorMissingFunction = 4,
  kErrorKindMismatch = 6,
  kErrorMissingInclude = 9,
  kErrorParserInternal = 10,
  kErrorOutsideFunction = 11,
  kErrorBadDefinition = 12,
};

class ParseContext {
 public:
  // Longest token (or comment run) the scanner can hold.
  static constexpr size_t kMaxTokenLength = 4094;
  // Deepest chain of files including each other.
  static constexpr int kMaxIncludeDepth = 16;

  // Opens `source_path` when it is not empty; see IsOpen.
  ParseContext(CompileEnvironment& environment,
               SymbolTable& table,
               const std::string& source_path,
               const ParseContext* includer = nullptr);
  ParseContext(const ParseContext&) = delete;
  ParseContext& operator=(const ParseContext&) = delete;
  ~ParseContext();

  bool IsOpen() const { return source_.has_value(); }
  const std::string& GetSourcePath() const { return source_path_; }

  // The next token, kEnd at the end of input. Identifiers and texts leave their text in
  // GetTokenText (a text token with its quotes), numbers their value in GetTokenNumber.
  // Throws QuorLexFatalError.
  Token NextToken();
  const std::string& GetTokenText() const { return token_text_; }
  int32_t GetTokenNumber() const { return token_number_; }

  // Raises HandleSyntaxError with the code, the current line and the source path, and counts
  // one error.
  void ReportSyntaxError(int32_t code);
  int32_t GetLine() const { return line_; }
  int32_t GetErrorCount() const { return error_count_; }
  void AddErrors(int32_t count) { error_count_ += count; }

  int32_t GetSourceIndex();
  // The source position of a node made now: file index in the high byte, line below.
  uint32_t GetPosition();

  SymbolTable& GetTable() { return table_; }
  Symbol* FindOrAddFunction(std::string_view name);
  Symbol* FindOrAddGlobal(std::string_view name);
  CompileEnvironment& GetEnvironment() { return environment_; }

 private:
  bool AtLineStart() const { return pos_ == 0 || text()[pos_ - 1] == '\n'; }
  const std::string& text() const { return *source_; }
  // Length of an "#include" directive at the current position, 0 when there is none.
  size_t MatchInclude() const;
  void IncludeFile(std::string_view directive);
  std::string ResolveInclude(const std::string& name) const;
  bool IsOpenInChain(const std::string& path) const;
  int IncludeDepth() const;
  void CheckLength(size_t length) const;
  // Skips block-comment text up to and including "*/" or to the end of input.
  void ScanComment();

  CompileEnvironment& environment_;
  SymbolTable& table_;
  const ParseContext* includer_;
  std::string source_path_;
  std::optional<std::string> source_;
  size_t pos_ = 0;
  bool in_comment_ = false;
  int32_t line_ = 1;
  int32_t error_count_ = 0;
  int32_t source_index_ = 0;
  std::string token_text_;
  int32_t token_number_ = 0;
};

}  // namespace script

#endif  // SCRIPT_PARSE_CONTEXT_H_
