#include "platform/machine/machine_root.h"
#include "platform/win/codepage.h"
#include "tools/winmachine/commands.h"

namespace winmachine {

void UseMachine(const std::string& dir) {
  try {
    machine::SetCurrentRoot(dir);
  } catch (const machine::MachineError& e) {
    throw UsageError(e.what());
  }
}

std::string ToAnsi(const std::string& text) {
  auto ansi = win::Utf8ToAnsi(text);
  if (!ansi)
    throw UsageError("\"" + text + "\" cannot be written in the Windows-1252 code page");
  return *ansi;
}

std::string ToUtf8(const std::string& ansi) {
  return win::AnsiToUtf8(ansi);
}

}  // namespace winmachine
