/*
 * Takes the shell's switches off the front of one shared string. Each take erases everything up to
 * the end of its value, so callers must go in the order restart path, step, folder; what remains
 * is passed on to the programs.
 */
#include "deploy/shell/shell_command_line.h"

namespace extractorshell {

namespace {

constexpr char kRestartSwitch[] = "/SFXReStart";
constexpr char kRunOnceSwitch[] = "/SFXRunOnce";
constexpr char kTempSwitch[] = "/SFXTemp";

}  // namespace

bool ShellCommandLine::IsRestarted() const {
  return text_.find(kRestartSwitch) != std::string::npos;
}

std::optional<std::string> ShellCommandLine::TakeQuoted(const char* name, bool* invalid) {
  const std::size_t at = text_.find(name);
  if (at == std::string::npos)
    return std::nullopt;
  const std::size_t open = text_.find('"', at + std::char_traits<char>::length(name));
  const std::size_t close = open == std::string::npos ? open : text_.find('"', open + 1);
  // This covers both a missing opening and a missing closing quote; the text is left untouched.
  if (close == std::string::npos) {
    *invalid = true;
    return std::nullopt;
  }
  std::string value = text_.substr(open + 1, close - open - 1);
  // From /SFXTemp "C:\T" -q the value is C:\T, and " -q" remains with its blank.
  text_.erase(0, close + 1);
  return value;
}

std::string ShellCommandLine::TakeRestartPath(bool* invalid) {
  return TakeQuoted(kRestartSwitch, invalid).value_or(std::string());
}

std::size_t ShellCommandLine::TakeRunOnceIndex() {
  const std::size_t at = text_.find(kRunOnceSwitch);
  if (at == std::string::npos)
    return 0;
  std::size_t pos = at + std::char_traits<char>::length(kRunOnceSwitch);
  std::size_t step = 0;
  for (; pos < text_.size() && text_[pos] >= '0' && text_[pos] <= '9'; ++pos)
    step = step * 10 + static_cast<std::size_t>(text_[pos] - '0');
  // "/SFXRunOnce12 /SFXTemp" yields 12; anything between the digits and the next blank is dropped.
  const std::size_t blank = text_.find(' ', pos);
  text_.erase(0, blank == std::string::npos ? text_.size() : blank);
  return step;
}

std::optional<std::string> ShellCommandLine::TakeTempFolder(bool* invalid) {
  return TakeQuoted(kTempSwitch, invalid);
}

}  // namespace extractorshell
