#include "platform/win/library.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/machine/machine_root.h"
#include "platform/win/current_directory.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/path_resolver.h"

namespace fs = std::filesystem;

namespace win {
namespace {

struct Module {
  std::string windows_path;
  fs::path host;  // empty for built-in modules
  void* library = nullptr;
  int references = 0;
  bool pinned = false;  // never unloaded (the program, built-in and found-by-address modules)
  bool loaded = true;
  std::unordered_map<std::string, FARPROC> exports;  // built-in modules, by name
};

struct ModuleTable {
  std::mutex mutex;
  std::vector<std::unique_ptr<Module>> modules;  // records are kept for stale handles' sake
};

ModuleTable& Modules() {
  static auto* table = new ModuleTable;
  return *table;
}

HMODULE AsHandle(Module* module) {
  return reinterpret_cast<HMODULE>(module);
}

Module* Find(HMODULE handle) {
  for (auto& module : Modules().modules) {
    if (AsHandle(module.get()) == handle && module->loaded)
      return module.get();
  }
  return nullptr;
}

std::string_view BaseName(std::string_view path) {
  auto slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool HasFolder(std::string_view name) {
  return name.find_first_of("\\/:") != std::string_view::npos;
}

// The name with Windows's default extension: "X" means "X.dll"; "X." means "X".
std::string WithExtension(std::string_view name) {
  std::string text(name);
  if (!text.empty() && text.back() == '.') {
    text.pop_back();
    return text;
  }
  if (BaseName(text).find('.') == std::string_view::npos)
    text += ".dll";
  return text;
}

std::string ReplaceExtension(std::string_view name, std::string_view extension) {
  auto dot = name.rfind('.');
  auto slash = name.find_last_of("\\/");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::string(name) + std::string(extension);
  return std::string(name.substr(0, dot)) + std::string(extension);
}

std::string WindowsPathOf(const fs::path& host, std::string_view extension) {
  std::optional<std::string> windows;
  try {
    windows = HostToWindowsPath(host);
  } catch (const machine::MachineError&) {
  }
  std::string text = windows ? *windows : "Z:" + host.string();
  if (!windows) {
    for (char& c : text)
      c = c == '/' ? '\\' : c;
  }
  return ReplaceExtension(text, extension);
}

fs::path ProgramHostPath() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec);
}

// The Windows path CreateProcess started this program by, taken from the environment when the
// library loads and removed from it, so that host programs this one starts do not inherit it.
const std::string& ImageFromParent() {
  static const std::string image = [] {
    const char* value = std::getenv("VRNL_IMAGE");
    std::string text = value ? value : "";
    unsetenv("VRNL_IMAGE");
    return text;
  }();
  return image;
}

const bool image_taken = !ImageFromParent().empty();

Module* ProgramModule() {
  static Module* program = [] {
    auto module = std::make_unique<Module>();
    module->host = ProgramHostPath();
    if (!ImageFromParent().empty())
      module->windows_path = ImageFromParent();
    else
      module->windows_path = WindowsPathOf(
          module->host, module->host.has_extension() ? module->host.extension().string() : ".exe");
    module->library = dlopen(nullptr, RTLD_NOW);
    module->pinned = true;
    Module* raw = module.get();
    Modules().modules.push_back(std::move(module));
    return raw;
  }();
  return program;
}

// The host library a file name leads to in `folder`: "X.so" beside the asked-for "X.dll".
// Sets `error` when nothing usable is there.
std::optional<fs::path> FindInFolder(const fs::path& folder, std::string_view base, DWORD* error) {
  std::string library = ReplaceExtension(base, ".so");
  if (auto name = FindHostName(folder, library))
    return folder / *name;
  if (auto name = FindHostName(folder, base)) {
    if (IsHostBinary(folder / *name))
      return folder / *name;
    *error = ERROR_BAD_EXE_FORMAT;
  }
  return std::nullopt;
}

// Host folders searched for a bare name: the program's folder and its components, this layer's
// own folder, then the current folder.
std::vector<fs::path> SearchFolders() {
  fs::path program = ProgramHostPath().parent_path();
  std::vector<fs::path> folders = {program, program / "Components", PlatformLibraryFolder()};
  try {
    if (auto current = ResolvePath(CurrentDirectory()); current && current->exists)
      folders.push_back(current->host);
  } catch (const machine::MachineError&) {
  }
  return folders;
}

Module* LoadHost(const fs::path& found, std::string windows_path, DWORD* error) {
  std::error_code ec;
  fs::path host = fs::canonical(found, ec);
  if (ec)
    host = found;
  for (auto& module : Modules().modules) {
    if (module->loaded && module->host == host) {
      ++module->references;
      return module.get();
    }
  }
  void* library = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    *error = IsHostBinary(host) ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT;
    return nullptr;
  }
  auto module = std::make_unique<Module>();
  module->windows_path = std::move(windows_path);
  module->host = host;
  module->library = library;
  module->references = 1;
  Module* raw = module.get();
  Modules().modules.push_back(std::move(module));
  return raw;
}

Module* FindLoadedByName(std::string_view name) {
  bool by_path = HasFolder(name);
  for (auto& module : Modules().modules) {
    if (!module->loaded)
      continue;
    std::string_view candidate = module->windows_path;
    if (by_path ? NamesEqual(candidate, name) : NamesEqual(BaseName(candidate), name))
      return module.get();
  }
  return nullptr;
}

Module* Load(std::string_view requested, DWORD* error) {
  std::string name = WithExtension(requested);
  if (!HasFolder(name)) {
    if (Module* module = FindLoadedByName(name)) {
      ++module->references;
      return module;
    }
    for (const auto& folder : SearchFolders()) {
      if (auto found = FindInFolder(folder, name, error))
        return LoadHost(*found, WindowsPathOf(*found, ".dll"), error);
    }
    return nullptr;
  }
  std::optional<ResolvedPath> resolved;
  try {
    resolved = ResolvePath(name);
  } catch (const machine::MachineError&) {
  }
  if (!resolved || !resolved->parent_exists)
    return nullptr;
  // A file that exists is looked for by its host name, so that its 8.3 name reaches it too.
  const std::string base = resolved->exists && !resolved->is_directory
                               ? resolved->host.filename().string()
                               : std::string(BaseName(name));
  auto found = FindInFolder(resolved->host.parent_path(), base, error);
  if (!found)
    return nullptr;
  return LoadHost(*found, ReplaceExtension(resolved->windows.Text(), ".dll"), error);
}

}  // namespace

HMODULE LoadLibraryEx(const char* file_name, HANDLE, DWORD) {
  if (!file_name || !*file_name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard lock(Modules().mutex);
  ProgramModule();
  DWORD error = ERROR_MOD_NOT_FOUND;
  Module* module = Load(file_name, &error);
  if (!module) {
    SetLastError(error);
    return nullptr;
  }
  return AsHandle(module);
}

std::optional<std::string> LibraryFilePath(const char* file_name) {
  if (!file_name || !HasFolder(file_name))
    return std::nullopt;
  const std::string name = WithExtension(file_name);
  std::optional<ResolvedPath> resolved;
  try {
    resolved = ResolvePath(name);
  } catch (const machine::MachineError&) {
  }
  if (!resolved || !resolved->parent_exists)
    return std::nullopt;
  DWORD error = ERROR_MOD_NOT_FOUND;
  auto found = FindInFolder(resolved->host.parent_path(), BaseName(name), &error);
  if (!found)
    return std::nullopt;
  std::string folder = resolved->windows.Text();
  folder.erase(folder.find_last_of('\\') + 1);
  return folder + found->filename().string();
}

std::string LibraryFileName(std::string_view file_name) {
  return ReplaceExtension(BaseName(WithExtension(file_name)), ".so");
}

HMODULE LoadLibrary(const char* file_name) {
  return LoadLibraryEx(file_name, nullptr, 0);
}

FARPROC GetProcAddress(HMODULE handle, const char* proc_name) {
  std::lock_guard lock(Modules().mutex);
  Module* module = handle ? Find(handle) : ProgramModule();
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!proc_name || reinterpret_cast<ULONG_PTR>(proc_name) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  FARPROC proc = nullptr;
  if (module->library) {
    proc = reinterpret_cast<FARPROC>(dlsym(module->library, proc_name));
  } else if (auto it = module->exports.find(proc_name); it != module->exports.end()) {
    proc = it->second;
  }
  if (!proc)
    SetLastError(ERROR_PROC_NOT_FOUND);
  return proc;
}

BOOL FreeLibrary(HMODULE handle) {
  std::lock_guard lock(Modules().mutex);
  Module* module = Find(handle);
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!module->pinned && --module->references <= 0) {
    dlclose(module->library);
    module->library = nullptr;
    module->loaded = false;
  }
  return TRUE;
}

HMODULE GetModuleHandle(const char* module_name) {
  std::lock_guard lock(Modules().mutex);
  Module* program = ProgramModule();
  if (!module_name)
    return AsHandle(program);
  if (Module* module = FindLoadedByName(WithExtension(module_name)))
    return AsHandle(module);
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL GetModuleHandleEx(DWORD flags, const char* module_name, HMODULE* result) {
  if (!result) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *result = nullptr;
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)) {
    HMODULE module = GetModuleHandle(module_name);
    if (!module)
      return FALSE;
    *result = module;
    return TRUE;
  }
  Dl_info info{};
  if (!dladdr(module_name, &info) || !info.dli_fname) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  std::error_code ec;
  fs::path host = fs::canonical(info.dli_fname, ec);
  std::lock_guard lock(Modules().mutex);
  Module* program = ProgramModule();
  if (host == fs::canonical(program->host, ec)) {
    *result = AsHandle(program);
    return TRUE;
  }
  for (auto& module : Modules().modules) {
    if (module->loaded && module->host == host) {
      *result = AsHandle(module.get());
      return TRUE;
    }
  }
  auto module = std::make_unique<Module>();
  module->host = host;
  module->windows_path = WindowsPathOf(host, ".dll");
  module->library = dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD);
  module->pinned = true;
  *result = AsHandle(module.get());
  Modules().modules.push_back(std::move(module));
  return TRUE;
}

DWORD GetModuleFileName(HMODULE handle, char* file_name, DWORD size) {
  std::string path;
  {
    std::lock_guard lock(Modules().mutex);
    Module* module = handle ? Find(handle) : ProgramModule();
    if (!module) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = module->windows_path;
  }
  if (!file_name || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= size) {
    std::memcpy(file_name, path.data(), size - 1);
    file_name[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(file_name, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

void AddSystemExport(std::string_view module_name, std::string_view name, FARPROC proc) {
  std::lock_guard lock(Modules().mutex);
  Module* module = FindLoadedByName(module_name);
  if (!module) {
    auto made = std::make_unique<Module>();
    made->windows_path = "C:\\WINDOWS\\system32\\" + std::string(module_name);
    made->pinned = true;
    module = made.get();
    Modules().modules.push_back(std::move(made));
  }
  module->exports[std::string(name)] = proc;
}

fs::path PlatformLibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&PlatformLibraryFolder), &info) && info.dli_fname)
    return fs::path(info.dli_fname).parent_path();
  return {};
}

bool IsHostBinary(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  return in.gcount() == 4 && std::memcmp(magic,
                                         "\x7f"
                                         "ELF",
                                         4) == 0;
}

fs::path HostModulePath(HMODULE handle) {
  std::lock_guard lock(Modules().mutex);
  Module* module = handle ? Find(handle) : ProgramModule();
  return module ? module->host : fs::path();
}

void* HostLibraryHandle(HMODULE handle) {
  std::lock_guard lock(Modules().mutex);
  Module* module = handle ? Find(handle) : ProgramModule();
  return module ? module->library : nullptr;
}

}  // namespace win
