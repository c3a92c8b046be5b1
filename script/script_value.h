// The one value type of the script language, also the result of every evaluation: an integer
// form, a text form (ANSI) or both, and the completion state of the evaluation that made it.
#ifndef SCRIPT_SCRIPT_VALUE_H_
#define SCRIPT_SCRIPT_VALUE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace script {

class ScriptArchive;

enum class CompletionState : int32_t {
  kNormal = 0,
  kBreak = 1,
  kReturn = 2,
  kError = 3,
  kCancelled = 4,
};

class ScriptValue {
 public:
  enum Representation : int32_t { kIntegerOnly = 0, kTextOnly = 1, kBoth = 2 };

  // The empty value: reads as 0 and as "".
  explicit ScriptValue(CompletionState completion = CompletionState::kNormal)
      : completion_(completion) {}

  static ScriptValue Boolean(bool value) { return Integer(value ? 1 : 0); }
  static ScriptValue Integer(int32_t value);
  static ScriptValue String(std::string_view text);

  CompletionState GetCompletion() const { return completion_; }
  void SetCompletion(CompletionState completion) { completion_ = completion; }
  bool IsNormal() const { return completion_ == CompletionState::kNormal; }
  Representation GetRepresentation() const { return representation_; }

  // Both keep what they compute, so reading a value may add a form to it.
  int32_t GetInteger();
  const std::string& GetString();
  bool IsTrue() { return GetInteger() != 0; }

  // The left value decides: an integer comparison when it has an integer form, otherwise a
  // case-insensitive comparison of the texts.
  bool Equals(ScriptValue& other);

  // An empty side gives a copy of the other side; otherwise a new text of both.
  static ScriptValue Concatenate(ScriptValue& left, ScriptValue& right);

  void Dump(std::string& listing, const std::string& prefix);
  // The "NVlu" chunk; throws ArchiveException 8 or 9 on a damaged chunk.
  void Serialize(ScriptArchive& archive);

 private:
  CompletionState completion_;
  Representation representation_ = kBoth;
  int32_t integer_ = 0;
  std::string text_;
};

// Argument and assignment values, appended at the end and taken from the end.
using ScriptValueList = std::vector<ScriptValue>;

// Parses leading white space, an optional sign and decimal digits; no digits give 0, and a
// number beyond the 32-bit range saturates at its limit.
int32_t ParseDecimal(std::string_view text);

// Upper-cases a text of the ANSI code page (Windows-1252) as the system's casing does.
std::string AnsiToUpper(std::string_view text);

}  // namespace script

#endif  // SCRIPT_SCRIPT_VALUE_H_
