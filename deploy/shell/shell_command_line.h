// The extractor shell's own switches, cut out of the command line Windows hands it.
#ifndef DEPLOY_SHELL_SHELL_COMMAND_LINE_H_
#define DEPLOY_SHELL_SHELL_COMMAND_LINE_H_

#include <cstddef>
#include <optional>
#include <string>

namespace extractorshell {

// The command line as it is parsed: each switch taken leaves only the text after its value.
class ShellCommandLine {
 public:
  explicit ShellCommandLine(std::string text) : text_(std::move(text)) {}

  // Whether "/SFXReStart" is present: this process is the copy started from removable media.
  bool IsRestarted() const;

  // The quoted path after "/SFXReStart"; empty, with `invalid` set, when a quote is missing.
  std::string TakeRestartPath(bool* invalid);

  // The decimal step after "/SFXRunOnce"; 0 without the switch.
  std::size_t TakeRunOnceIndex();

  // The quoted folder after "/SFXTemp"; nothing without the switch, and nothing with `invalid`
  // set when a quote is missing.
  std::optional<std::string> TakeTempFolder(bool* invalid);

  // What is left to hand on to the programs.
  const std::string& passed_on() const { return text_; }

 private:
  std::optional<std::string> TakeQuoted(const char* name, bool* invalid);

  std::string text_;
};

}  // namespace extractorshell

#endif  // DEPLOY_SHELL_SHELL_COMMAND_LINE_H_
