// Feeds arbitrary bytes to the reading of a shortcut map as KYV files and the shortcut map
// protocol carry it: "ScMp" maps of "ScMg" mappings with nested child maps. The map objects come
// from the real shortcut map server on a sample machine made once.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/settings/shortcut_map.h"
#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "platform/win/library.h"
#include "shared/errors/com_exception.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("shortcut_map_fuzz_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  machine::CreateMachine(dir, machine::MachineTraits{});
  machine::SetCurrentRoot(dir);
  win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
  const std::string path = std::string("Z:") + VRNL_COMPONENTS_DIR + "/KYVShortcutMap.dll";
  win::HMODULE module = win::LoadLibrary(path.c_str());
  auto register_server = module ? reinterpret_cast<win::DllRegisterServerFunction>(
                                      win::GetProcAddress(module, "DllRegisterServer"))
                                : nullptr;
  if (!register_server || register_server() != win::S_OK)
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<win::BYTE> bytes(data, data + size);
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  ShortcutMapPtr map(new ShortcutMap(true));
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    map->Serialize(archive);
  } catch (const mfc::CException&) {
  }
  return 0;
}
