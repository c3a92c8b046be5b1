// Replaces the %name% variables of a text, in place: names beginning "KYV_" (any case) by the
// engine's own values (machine name, date, time ...), others by the process's environment. A
// name without a value stays as it was; a lone "%" is dropped.
#ifndef SHARED_PROCESS_VARIABLE_STR_TRANSLATION_PROCESS_H_
#define SHARED_PROCESS_VARIABLE_STR_TRANSLATION_PROCESS_H_

#include <string>

#include "shared/process/exec_status_process.h"

class VariableStrTranslationProcess : public ExecStatusProcess {
 public:
  // The opening and the closing delimiter of a variable.
  static const std::string& GetDelimiters();
  // Runs a translation of `text` inline; whether any variable was met.
  static bool Translate(std::string& text);

  explicit VariableStrTranslationProcess(std::string& text, const StatusPtr& status = nullptr);

  bool Initialize() override;
  bool Execute() override;
  void Finish() override;

  // Whether the last run met a variable.
  bool IsTranslated() const { return translated_; }

 private:
  std::string& text_;
  bool translated_ = false;
};

#endif  // SHARED_PROCESS_VARIABLE_STR_TRANSLATION_PROCESS_H_
