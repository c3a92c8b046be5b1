// kyvapprove: approves the scripts of script folders of the machine root it runs on
// (VRNL_MACHINE) for the engine programs of its own folder, as a set-up program approves the
// scripts it installs. Usage: kyvapprove FOLDER... (Windows paths). Exit status: 0 when every
// file of every folder was approved, 1 otherwise.
#include <cstdio>
#include <string>

#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"
#include "platform/win/types.h"
#include "shared/process/kyv_security_clients.h"

namespace {

// Approves every file of `folder`; false when one is refused or the folder cannot be read.
bool ApproveFolder(SecurityScriptChecksum& checksum, const std::string& folder) {
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '\\')
    prefix += '\\';
  if (checksum.SetScriptPath(prefix) != win::S_OK)
    return false;
  win::WIN32_FIND_DATA found{};
  win::HANDLE find = win::FindFirstFile((prefix + "*").c_str(), &found);
  if (find == win::INVALID_HANDLE_VALUE)
    return false;
  bool all = true;
  do {
    if (found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)
      continue;
    const std::string name = found.cFileName;
    const bool approved = checksum.AddScript(name) == win::S_OK;
    std::printf("%s %s%s\n", approved ? "approved" : "refused ", prefix.c_str(), name.c_str());
    all = all && approved;
  } while (win::FindNextFile(find, &found));
  win::FindClose(find);
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: kyvapprove FOLDER...\n");
    return 1;
  }
  try {
    machine::CurrentRoot();
  } catch (const machine::MachineError& error) {
    std::printf("kyvapprove: %s\n", error.what());
    return 1;
  }
  if (win::FAILED(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED)))
    return 1;
  bool all = true;
  {
    SecurityScriptChecksum checksum;
    if (!checksum.IsCreated()) {
      std::printf("kyvapprove: the security component is not registered on this machine\n");
      all = false;
    }
    for (int i = 1; all && i < argc; ++i)
      all = ApproveFolder(checksum, argv[i]);
  }
  win::CoUninitialize();
  return all ? 0 : 1;
}
