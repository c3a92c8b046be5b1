/*
 * Translates a text in one pass from left to right, copying plain stretches and looked-up values
 * into a separate output that replaces the text at the end. The static Translate runs the whole
 * process inline through AutoRunProcess and returns whether a pair was met.
 */
#include "shared/process/variable_str_translation_process.h"

#include "shared/errors/string_utility.h"
#include "shared/paths/environment_value.h"
#include "shared/process/auto_run_process.h"

namespace {

constexpr char kDelimiter = '%';

std::string ValueOf(const std::string& name) {
  // A name shorter than four characters is compared whole and so goes to the process's
  // environment.
  const bool engine_value = StringUtility::ToUpper(name.substr(0, 4)) == "KYV_";
  return EnvironmentValue((engine_value ? "HKEK\\" : "HKEP\\") + name).GetString();
}

}  // namespace

const std::string& VariableStrTranslationProcess::GetDelimiters() {
  static const std::string delimiters(1, kDelimiter);
  return delimiters;
}

bool VariableStrTranslationProcess::Translate(std::string& text) {
  VariableStrTranslationProcess process(text);
  AutoRunProcess run(process);
  return process.IsTranslated();
}

VariableStrTranslationProcess::VariableStrTranslationProcess(std::string& text,
                                                             const StatusPtr& status)
    : ExecStatusProcess(3, status), text_(text) {}

bool VariableStrTranslationProcess::Initialize() {
  return ExecStatusProcess::Initialize();
}

bool VariableStrTranslationProcess::Execute() {
  ExecStatusProcess::Execute();
  std::string output;
  translated_ = false;
  // Just after the last delimiter dealt with.
  std::size_t next = 0;
  for (std::size_t open; (open = text_.find(kDelimiter, next)) != std::string::npos;) {
    output.append(text_, next, open - next);
    const std::size_t close = text_.find(kDelimiter, open + 1);
    if (close == std::string::npos) {
      // The text before the delimiter is already copied, so stepping over it drops just that
      // character: "50% off" becomes "50 off".
      next = open + 1;
      break;
    }
    const std::string name = text_.substr(open + 1, close - open - 1);
    const std::string value = ValueOf(name);
    // Values go straight to the output and are not searched again, so a "%" inside a value starts
    // no variable.
    output += value.empty() ? kDelimiter + name + kDelimiter : value;
    translated_ = true;
    next = close + 1;
  }
  output.append(text_, next, std::string::npos);
  text_ = std::move(output);
  succeeded_ = true;
  return true;
}

void VariableStrTranslationProcess::Finish() {
  ExecStatusProcess::Finish();
}
