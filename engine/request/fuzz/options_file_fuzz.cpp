// Reads arbitrary text as the options file the engine is given (/O): the options component of the
// machine loads it, and the engine's options manager takes its values, the password settings
// included. No text may crash either, and every value read stays readable.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/library.h"
#include "platform/win/path_resolver.h"
#include "platform/win/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr char kOptionsFile[] = "C:\\Other\\Options.xml";

bool Register(const std::string& windows_path) {
  win::HMODULE module = win::LoadLibrary(windows_path.c_str());
  auto entry = module ? reinterpret_cast<win::DllRegisterServerFunction>(
                            win::GetProcAddress(module, "DllRegisterServer"))
                      : nullptr;
  return entry && entry() == win::S_OK;
}

// A machine with the XML parser and the options component registered, the component from a copy
// of its own (its defaults file lies beside it), and the program folder in App Paths.
fs::path MakeMachine() {
  std::string pattern = (fs::temp_directory_path() / "vrnl-options-fuzz-XXXXXX").string();
  const fs::path holder = mkdtemp(pattern.data());
  const fs::path root = holder / "machine";
  machine::CreateMachine(root, machine::MachineTraits());
  machine::SetCurrentRoot(root);
  win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
  fs::create_directories(root / "drive_c" / "Other");
  fs::create_directories(root / "drive_c" / "Program Files" / "Varnell Tan");
  fs::copy_file(VRNL_BINARY_DIR "/bin/Components/KYVXMLAccess.so", holder / "KYVXMLAccess.so");
  const auto server = win::HostToWindowsPath(holder / "KYVXMLAccess.dll");
  if (!Register("Z:" VRNL_BINARY_DIR "/bin/Components/VrnlXmlParser.dll") || !server ||
      !Register(*server))
    __builtin_trap();
  win::HKEY key = nullptr;
  win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE,
                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VarnellTan.exe", 0,
                      nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key,
                      nullptr);
  const std::string folder = "C:\\Program Files\\Varnell Tan";
  win::RegSetValueEx(key, "Path", 0, win::REG_SZ,
                     reinterpret_cast<const win::BYTE*>(folder.c_str()),
                     static_cast<win::DWORD>(folder.size() + 1));
  win::RegCloseKey(key);
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path root = MakeMachine();
  std::ofstream(root / "drive_c" / "Other" / "Options.xml", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  OptionsManager::SetOptionsFile(kOptionsFile);
  if (!OptionsManager::Initialize())
    return 0;
  OptionsManager& options = *OptionsManager::GetInstance();
  for (const ValueProperty& option : options.GetCachedOptions())
    option.GetText();
  options.GetIntOption("UDP Port");
  options.GetIntOption("TCP Port");
  options.GetBoolOption(option_names::kUndoLogEnabled);
  options.GetStringOption(option_names::kUndoLogPath);
  options.GetConnectionPassword().GetPlainLength();
  OptionsManager::Uninitialize();
  OptionsManager::SetOptionsFile(std::string());
  return 0;
}
