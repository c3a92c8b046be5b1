#include "script/parse_context.h"

#include <limits>

#include "script/executor.h"
#include "script/script_parser.h"
#include "script/script_value.h"
#include "script/source_file_list.h"
#include "script/source_provider.h"
#include "script/symbol_table.h"

namespace script {
namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr std::string_view kIncludeWord = "#include";

}  // namespace

ParseContext::ParseContext(CompileEnvironment& environment,
                           SymbolTable& table,
                           const std::string& source_path,
                           const ParseContext* includer)
    : environment_(environment), table_(table), includer_(includer), source_path_(source_path) {
  if (!source_path_.empty())
    source_ = environment_.provider.ReadSource(source_path_);
  if (source_)
    source_index_ = environment_.sources.Add(source_path_);
}

ParseContext::~ParseContext() = default;

void ParseContext::ReportSyntaxError(int32_t code) {
  environment_.executor.HandleSyntaxError(code, line_, source_path_);
  ++error_count_;
}

int32_t ParseContext::GetSourceIndex() {
  if (!source_index_)
    source_index_ = environment_.sources.Add(source_path_);
  return source_index_;
}

uint32_t ParseContext::GetPosition() {
  return static_cast<uint32_t>(GetSourceIndex()) << 24 | (static_cast<uint32_t>(line_) & 0xFFFFFF);
}

Symbol* ParseContext::FindOrAddFunction(std::string_view name) {
  return table_.FindOrAddFunction(name);
}

Symbol* ParseContext::FindOrAddGlobal(std::string_view name) {
  return table_.FindOrAdd(name, true);
}

void ParseContext::CheckLength(size_t length) const {
  if (length > kMaxTokenLength)
    throw QuorLexFatalError();
}

void ParseContext::ScanComment() {
  const std::string& s = text();
  while (pos_ < s.size()) {
    if (s[pos_] == '*' && pos_ + 1 < s.size() && s[pos_ + 1] == '/') {
      pos_ += 2;
      in_comment_ = false;
      return;
    }
    if (s[pos_] == '\n') {
      ++line_;
      ++pos_;
      continue;
    }
    if (s[pos_] == '*') {
      ++pos_;
      continue;
    }
    const size_t start = pos_;
    while (pos_ < s.size() && s[pos_] != '*' && s[pos_] != '\n')
      ++pos_;
    CheckLength(pos_ - start);
  }
}

size_t ParseContext::MatchInclude() const {
  const std::string& s = text();
  if (!AtLineStart() || s.compare(pos_, kIncludeWord.size(), kIncludeWord) != 0)
    return 0;
  size_t i = pos_ + kIncludeWord.size();
  const size_t blanks = i;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
    ++i;
  if (i == blanks || i >= s.size() || s[i] != '"')
    return 0;
  for (++i; i < s.size() && s[i] != '\n'; ++i) {
    if (s[i] == '"')
      return i + 1 - pos_;
  }
  return 0;
}

Token ParseContext::NextToken() {
  if (!source_)
    return Token::kEnd;
  const std::string& s = text();
  for (;;) {
    if (in_comment_) {
      ScanComment();
      if (in_comment_)
        return Token::kEnd;
      continue;
    }
    if (pos_ >= s.size())
      return Token::kEnd;
    const char c = s[pos_];
    const char next = pos_ + 1 < s.size() ? s[pos_ + 1] : '\0';
    if (c == '/' && next == '*') {
      pos_ += 2;
      in_comment_ = true;
      continue;
    }
    if (c == '/' && next == '/') {
      const size_t end = s.find('\n', pos_);
      if (end != std::string::npos) {
        CheckLength(end + 1 - pos_);
        pos_ = end + 1;
        ++line_;
        continue;
      }
    }
    if (c == '#') {
      if (const size_t length = MatchInclude()) {
        CheckLength(length);
        const std::string directive = s.substr(pos_, length);
        pos_ += length;
        IncludeFile(directive);
        continue;
      }
    }
    if (IsLetter(c)) {
      const size_t start = pos_;
      while (pos_ < s.size() && (IsLetter(s[pos_]) || IsDigit(s[pos_])))
        ++pos_;
      CheckLength(pos_ - start);
      token_text_.assign(s, start, pos_ - start);
      return FindKeyword(token_text_);
    }
    if (c == '"') {
      size_t end = pos_ + 1;
      while (end < s.size() && s[end] != '"' && s[end] != '\n')
        ++end;
      if (end < s.size()) {
        CheckLength(end + 1 - pos_);
        token_text_.assign(s, pos_, end + 1 - pos_);
        pos_ = end + 1;
        return Token::kString;
      }
    }
    if (IsDigit(c)) {
      const size_t start = pos_;
      int64_t value = 0;
      while (pos_ < s.size() && IsDigit(s[pos_])) {
        value =
            std::min<int64_t>(value * 10 + (s[pos_] - '0'), std::numeric_limits<int32_t>::max());
        ++pos_;
      }
      CheckLength(pos_ - start);
      token_number_ = static_cast<int32_t>(value);
      return Token::kNumber;
    }
    ++pos_;
    switch (c) {
      case '(':
        return Token::kLeftParen;
      case ')':
        return Token::kRightParen;
      case '+':
        return Token::kPlus;
      case ',':
        return Token::kComma;
      case ';':
        return Token::kSemicolon;
      case '{':
        return Token::kLeftBrace;
      case '}':
        return Token::kRightBrace;
      case '=':
        if (next == '=') {
          ++pos_;
          return Token::kEqual;
        }
        return Token::kAssign;
      case '!':
        if (next == '=') {
          ++pos_;
          return Token::kNotEqual;
        }
        break;
      case ' ':
      case '\t':
        continue;
      case '\n':
        ++line_;
        continue;
      default:
        break;
    }
    ReportSyntaxError(kErrorUnspecifiedSyntax);
  }
}

std::string ParseContext::ResolveInclude(const std::string& name) const {
  if (name.compare(0, 2, "\\\\") == 0 || (name.size() > 1 && name[1] == ':'))
    return name;
  if (name[0] == '\\') {
    if (source_path_.size() > 1 && source_path_[1] == ':')
      return source_path_.substr(0, 2) + name;
    return name;
  }
  const size_t slash = source_path_.rfind('\\');
  return slash == std::string::npos ? name : source_path_.substr(0, slash + 1) + name;
}

bool ParseContext::IsOpenInChain(const std::string& path) const {
  const std::string wanted = AnsiToUpper(path);
  for (const ParseContext* context = this; context; context = context->includer_) {
    if (AnsiToUpper(context->source_path_) == wanted)
      return true;
  }
  return false;
}

int ParseContext::IncludeDepth() const {
  int depth = 0;
  for (const ParseContext* context = includer_; context; context = context->includer_)
    ++depth;
  return depth;
}

void ParseContext::IncludeFile(std::string_view directive) {
  const size_t open = directive.find('"');
  const size_t close = directive.find('"', open + 1);
  const std::string name(directive.substr(open + 1, close - open - 1));
  if (name.empty()) {
    ReportSyntaxError(kErrorMissingInclude);
    return;
  }
  const std::string path = ResolveInclude(name);
  // A file that includes itself, directly or through others, would nest without end.
  if (IsOpenInChain(path) || IncludeDepth() >= kMaxIncludeDepth) {
    ReportSyntaxError(kErrorMissingInclude);
    return;
  }
  ParseContext nested(environment_, table_, path, this);
  if (!nested.IsOpen()) {
    ReportSyntaxError(kErrorMissingInclude);
    return;
  }
  const bool accepted = ParseSource(nested);
  if (accepted && nested.GetErrorCount() == 0)
    return;
  AddErrors(nested.GetErrorCount() ? nested.GetErrorCount() : 1);
  ReportSyntaxError(kErrorMissingInclude);
}

}  // namespace script
