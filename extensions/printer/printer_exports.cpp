// KYVPrinter's script functions. Each leaves its outcome in "Successful Install" below the
// migrating user's key; InstallNetworkPrinter has the entry form of the system's DLL runner.
#include <string>

#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"
#include "extensions/printer/install/printer_installation.h"
#include "platform/win/library.h"
#include "platform/win/types.h"

namespace {

constexpr char kOutcomeKey[] = "Software\\Talvora Systems\\Varnell Tan\\KYVPrinter";

void WriteOutcome(const std::string& outcome) {
  extension::WriteRegistryValue(kOutcomeKey, "Successful Install", outcome);
}

std::string ProgramFolder() {
  char program[win::MAX_PATH] = {};
  const std::string path(program, win::GetModuleFileName(nullptr, program, sizeof program));
  return path.substr(0, path.find_last_of('\\'));
}

}  // namespace

KYV_SCRIPT_EXPORT int InstallPrinter(const char* argument) {
  const std::string outcome = printer_install::InstallPrinter(argument ? argument : "");
  WriteOutcome(outcome);
  return outcome == printer_install::kFailed ? 0 : 1;
}

// The DLL runner calls its entries as functions without a result: the outcome is the written one.
KYV_SCRIPT_EXPORT void InstallNetworkPrinter(win::HWND, win::HINSTANCE, char* argument, int) {
  WriteOutcome(printer_install::InstallNetworkPrinter(argument ? argument : ""));
}

KYV_SCRIPT_EXPORT int CopyToTemp(const char*) {
  printer_install::CopyLibraryToTemp(ProgramFolder());
  return 0;
}
