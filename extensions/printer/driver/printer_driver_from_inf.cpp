/*
 * Looks a printer driver up in ntprint.inf, copies its files and registers it with the spooler.
 * Install drives the work and calls FindDriver first, because the later steps read the version,
 * section and file names which that search leaves in the members. The contents of the driver
 * folder are recorded before copying, so that the cleanup at the end can tell new files from those
 * that were there before. A step that fails ends the install with false.
 */
#include "extensions/printer/driver/printer_driver_from_inf.h"

#include <utility>

#include "extensions/printer/inf/inf_key.h"
#include "extensions/printer/inf/inf_section.h"
#include "extensions/printer/inf/install_files_from_inf_section.h"
#include "platform/win/file_name.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"
#include "platform/win/library.h"
#include "platform/win/machine_info.h"
#include "platform/win/registry.h"
#include "platform/win/setup_file_queue.h"
#include "platform/win/spooler.h"
#include "platform/win/system_info.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

// First word of a driver name -> manufacturer section, for makers whose sections the INF names
// differently.
constexpr std::pair<const char*, const char*> kManufacturerAliases[] = {
    {"DPC", "Dataproducts"},  {"MS", "Generic"},           {"Unity", "LaserMaster"},
    {"Windows", "Microsoft"}, {"OceColor", "Oce"},         {"OKIPAGE", "Oki"},
    {"Hermes", "Olivetti"},   {"Triumph", "Olivetti"},     {"ColorPoint", "Seiko"},
    {"Radio", "Radio_Shack"}, {"TI", "Texas_Instruments"}, {"Hewlett-Packard", "HP"},
    {"Adobe", "HP"},          {"LaserWriter", "Apple"},
};

// The full name is tried first and then up to four shorter forms, so FindModelKey makes at most
// five lookups.
constexpr int kModelWordsDropped = 4;
// Install ties these three ids to the printer driver folder, the system folder and its Color
// subfolder before it copies anything.
constexpr win::DWORD kDriverFolderId = 66000;
constexpr win::DWORD kSystemFolderId = 66002;
constexpr win::DWORD kColorFolderId = 66003;
constexpr char kSettingsRoot[] = "SOFTWARE\\Talvora Systems\\Varnell Tan";

// A folder of that name does not count as a file, nor does a path whose attributes cannot be read.
bool FileExists(const std::string& path) {
  win::DWORD attributes = win::GetFileAttributes(path.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES &&
         (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Asks for the local machine's folder in its own environment. A path too long for the buffer makes
// the call fail and so gives no folder.
std::optional<std::string> PrinterDriverFolder() {
  char folder[win::MAX_PATH] = {};
  win::DWORD needed = 0;
  if (!win::GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<win::BYTE*>(folder),
                                      sizeof folder, &needed))
    return std::nullopt;
  return std::string(folder);
}

// Empty items are kept and nothing is trimmed: "a,,b" gives "a", "" and "b", and an empty text
// gives one empty item. For the last item comma is npos, and substr cuts the oversized length at
// the end of the text.
std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos)
      return items;
    start = comma + 1;
  }
}

using GetStringOptionFunction = win::BOOL (*)(int, const char*, char*, win::DWORD*);
using GetBoolOptionFunction = win::BOOL (*)(const char*, win::BOOL*);

}  // namespace

PrinterDriverFromINF::PrinterDriverFromINF(std::string driver_name)
    : driver_name_(std::move(driver_name)),
      inf_path_(win::WindowsDirectoryPath() + "\\inf\\ntprint.inf") {}

bool PrinterDriverFromINF::FindDriver() {
  ReadDriverVersion();
  // This comes before the manufacturer lookup, because both the section and the model line are
  // searched by the name the INF uses now.
  ApplyPreviousName();
  INFSection manufacturer(GetManufacturerSection(), inf_path_);
  if (!manufacturer.Open())
    return false;
  std::string model_value;
  if (!FindModelKey(manufacturer.name(), model_value))
    return false;
  // For version 2 the whole value is the section name. Otherwise only the part before the first
  // comma counts, so "SECT,id" gives "SECT"; without a comma find returns npos and the whole value
  // stays.
  install_section_ =
      driver_version_ == 2 ? model_value : model_value.substr(0, model_value.find(','));

  INFSection install(install_section_, inf_path_);
  if (!install.Open())
    return false;
  INFKeyIterator data_section = install.GetKey("DataSection");
  INFKeyIterator data_file = install.GetKey("DataFile");
  // Without a DataFile line the install section's own name serves as the data file.
  data_file_ = data_file.IsValid() ? data_file->value() : install_section_;

  INFSection data(data_section.IsValid() ? data_section->value() : std::string(), inf_path_);
  if (!data.Open())
    return false;
  INFKeyIterator driver_file = data.GetKey("DriverFile");
  INFKeyIterator config_file = data.GetKey("ConfigFile");
  // The driver and configuration files are required, while a missing HelpFile further down is no
  // failure.
  if (!driver_file.IsValid() || !config_file.IsValid())
    return false;
  driver_file_ = driver_file->value();
  config_file_ = config_file->value();
  INFKeyIterator help_file = data.GetKey("HelpFile");
  if (help_file.IsValid())
    help_file_ = help_file->value();
  return true;
}

// The size field tells GetVersionEx which structure it was given, so the plain one can be tried
// when the extended one is refused. If both calls fail, platform stays 0, which is not the NT
// value, and the version becomes 0.
void PrinterDriverFromINF::ReadDriverVersion() {
  win::OSVERSIONINFOEX extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  win::OSVERSIONINFO plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  win::DWORD platform = 0;
  win::DWORD major = 0;
  if (win::GetVersionEx(&extended)) {
    platform = extended.dwPlatformId;
    major = extended.dwMajorVersion;
  } else if (win::GetVersionEx(&plain)) {
    platform = plain.dwPlatformId;
    major = plain.dwMajorVersion;
  }
  if (platform != win::VER_PLATFORM_WIN32_NT)
    driver_version_ = 0;
  else
    driver_version_ = major <= 4 ? 2 : 3;
}

void PrinterDriverFromINF::ApplyPreviousName() {
  INFSection previous("Previous Names", inf_path_);
  if (!previous.Open())
    return;
  for (INFKeyIterator it(previous); it.IsValid(); ++it) {
    // The old name is the value and the current name is the key, so a match on the value takes the
    // key. The first match wins, and the comparison is exact.
    if (it->value() == driver_name_) {
      driver_name_ = it->key();
      return;
    }
  }
}

// Tries the text before the first dash, then the first word, then the alias table.
// "Hewlett-Packard LaserJet" asks for section "Hewlett", then "Hewlett-Packard", and if neither
// opens the table gives "HP". An alias is returned without a check that its section exists;
// FindDriver opens it afterwards.
std::string PrinterDriverFromINF::GetManufacturerSection() const {
  std::size_t dash = driver_name_.find('-');
  if (dash != std::string::npos) {
    INFSection before_dash(driver_name_.substr(0, dash), inf_path_);
    if (before_dash.Open())
      return before_dash.name();
  }
  std::string first_word = driver_name_.substr(0, driver_name_.find(' '));
  INFSection by_word(first_word, inf_path_);
  if (by_word.Open())
    return first_word;
  for (const auto& [word, section] : kManufacturerAliases) {
    if (first_word == word)
      return section;
  }
  return {};
}

bool PrinterDriverFromINF::FindModelKey(const std::string& manufacturer_section,
                                        std::string& model_value) {
  INFSection manufacturer(manufacturer_section, inf_path_);
  if (!manufacturer.Open())
    return false;
  std::string model = driver_name_;
  // Each round cuts the last word: "HP LaserJet 4 PS" becomes "HP LaserJet 4", then "HP LaserJet",
  // then "HP". The first form with a line in the section becomes the driver name, and when none
  // has one the name is cleared.
  for (int dropped = 0; dropped <= kModelWordsDropped; ++dropped) {
    INFKeyIterator found = manufacturer.GetKey(model);
    if (found.IsValid()) {
      driver_name_ = model;
      model_value = found->value();
      return true;
    }
    std::size_t space = model.rfind(' ');
    if (space == std::string::npos || space == 0)
      break;
    model.erase(space);
  }
  driver_name_.clear();
  return false;
}

bool PrinterDriverFromINF::Install() {
  if (!FindDriver())
    return false;
  INFSection install_section(install_section_, inf_path_);
  if (!install_section.Open())
    return false;
  InstallFilesFromINFSection files(install_section);
  auto driver_folder = PrinterDriverFolder();
  if (!driver_folder)
    return false;
  // Must run before any copying, or the files copied here would look as if they had been there
  // before and RemoveNewFiles would keep them.
  RecordDriverFolder(*driver_folder);
  const std::string system = win::SystemDirectoryPath();
  if (!files.SetDirectoryId(kDriverFolderId, *driver_folder) ||
      !files.SetDirectoryId(kSystemFolderId, system) ||
      !files.SetDirectoryId(kColorFolderId, system + "\\Color"))
    return false;
  // Must run before the source list is built, since the list takes copies of cab_path_ and
  // prompts_suppressed_.
  ReadCabOptions();

  const win::UINT flags = win::SP_COPY_FORCE_NOOVERWRITE | win::SP_COPY_SOURCE_ABSOLUTE;
  // Read before the loop, because set_source_root replaces it.
  const std::string setup_source = files.source_root();
  // The flag says whether prompts are suppressed. The first three sources are tried silently, and
  // only the last follows the user's option. The first two characters of the system path are the
  // drive, so "C:\WINDOWS\system32" leads to "C:\i386".
  const std::pair<std::string, bool> sources[] = {
      {cab_path_, true},
      {setup_source, true},
      {system + "\\drivers", true},
      {system.substr(0, 2) + "\\i386", prompts_suppressed_},
  };
  bool copied = false;
  for (const auto& [root, suppress] : sources) {
    files.set_source_root(root);
    if (files.Install(suppress, flags)) {
      copied = true;
      break;
    }
  }
  if (!copied)
    return false;

  // Has to follow the copying, since only files already present in the driver folder are listed.
  auto dependent_files = CollectDependentFiles(*driver_folder);
  if (!dependent_files)
    return false;
  std::string environment = "Windows NT x86";
  std::string data_type = "RAW";
  // The structure holds bare pointers into the local strings and the members, so these must stay
  // alive and unchanged until AddPrinterDriver returns. The level 3 passed there must match this
  // structure.
  win::DRIVER_INFO_3 info{};
  info.cVersion = driver_version_;
  info.pName = driver_name_.data();
  info.pEnvironment = environment.data();
  info.pDriverPath = driver_file_.data();
  info.pDataFile = data_file_.data();
  info.pConfigFile = config_file_.data();
  info.pHelpFile = help_file_.data();
  info.pDependentFiles = dependent_files->data();
  info.pDefaultDataType = data_type.data();
  if (!win::AddPrinterDriver(nullptr, 3, reinterpret_cast<win::BYTE*>(&info)))
    return false;
  // AddPrinterDriver takes the files from this folder, so they can go only after it has succeeded.
  RemoveNewFiles(*driver_folder, files.copied_files());
  return true;
}

void PrinterDriverFromINF::RecordDriverFolder(const std::string& folder) {
  files_before_.clear();
  win::WIN32_FIND_DATA found{};
  win::HANDLE search = win::FindFirstFile((folder + "\\*").c_str(), &found);
  if (search == win::INVALID_HANDLE_VALUE)
    return;
  // FindFirstFile has already delivered the first entry, so it is handled before FindNextFile
  // overwrites it.
  do {
    if ((found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0)
      files_before_.push_back(found.cFileName);
  } while (win::FindNextFile(search, &found));
  win::FindClose(search);
}

// Prefers the option library beside the running program. Once that library loads, the registry is
// not consulted, even if one of its functions is missing.
void PrinterDriverFromINF::ReadCabOptions() {
  char program[win::MAX_PATH] = {};
  std::string program_path(program, win::GetModuleFileName(nullptr, program, sizeof program));
  // Keeps the path up to and including the last backslash: "C:\App\tool.exe" gives "C:\App\"
  // before the library name is added.
  std::string library =
      program_path.substr(0, program_path.find_last_of('\\') + 1) + "KyvOptionAccess.dll";
  if (win::HMODULE options =
          win::LoadLibraryEx(library.c_str(), nullptr, win::LOAD_WITH_ALTERED_SEARCH_PATH)) {
    if (auto get_string = reinterpret_cast<GetStringOptionFunction>(
            win::GetProcAddress(options, "GetStringOption"))) {
      char path[win::MAX_PATH] = {};
      win::DWORD size = win::MAX_PATH;
      get_string(0, "Cab File Path", path, &size);
      // Ends the text within the buffer whatever the function wrote; the zero fill above gives an
      // empty path if it wrote nothing.
      path[win::MAX_PATH - 1] = '\0';
      cab_path_ = path;
    }
    if (auto get_bool = reinterpret_cast<GetBoolOptionFunction>(
            win::GetProcAddress(options, "GetBoolOption"))) {
      // Starts from the current setting, so a function that leaves the variable alone changes
      // nothing.
      win::BOOL suppressed = prompts_suppressed_;
      get_bool("Don't Prompt Cab Files", &suppressed);
      prompts_suppressed_ = suppressed != 0;
    }
    win::FreeLibrary(options);
    return;
  }
  // The newest installed version's settings of the current user.
  RegistryKey versions(std::string("HKLM\\") + kSettingsRoot);
  if (!versions.Open(win::KEY_READ))
    return;
  std::string newest;
  for (auto it = versions.BeginSubKeys(); it != versions.EndSubKeys(); ++it) {
    std::string name = it->GetName();
    if (newest.empty() || win::FoldName(name) > win::FoldName(newest))
      newest = name;
  }
  if (newest.empty())
    return;
  // The version name found under HKLM is looked up again under HKCU. If this user has no such
  // Settings key, both options keep the values they had.
  RegistryKey settings(std::string("HKCU\\") + kSettingsRoot + "\\" + newest + "\\Settings");
  if (!settings.Open(win::KEY_READ))
    return;
  auto prompt = settings.FindValue("Don't prompt cab files");
  if (prompt != settings.EndValues() && prompt->GetType() == win::REG_DWORD)
    prompts_suppressed_ = prompt->GetBool();
  auto cab = settings.FindValue("Cab File Path");
  if (cab != settings.EndValues())
    cab_path_ = cab->GetString();
}

// Each CopyFiles item is either "@name", a single file, or the name of a section that lists files.
// No CopyFiles line is not an error and gives an empty list.
std::optional<std::string> PrinterDriverFromINF::CollectDependentFiles(
    const std::string& folder) const {
  INFSection install(install_section_, inf_path_);
  if (!install.Open())
    return std::nullopt;
  INFKeyIterator copy_files = install.GetKey("CopyFiles");
  std::string list;
  auto add = [&](const std::string& name) {
    if (!name.empty() && FileExists(folder + "\\" + name)) {
      list += name;
      list += '\0';
    }
  };
  if (copy_files.IsValid()) {
    for (const std::string& item : SplitAtCommas(copy_files->value())) {
      if (!item.empty() && item[0] == '@') {
        add(item.substr(1));
        continue;
      }
      INFSection file_list(item, inf_path_);
      if (!file_list.Open())
        return std::nullopt;
      INFKeyIterator line(file_list);
      // Only the first line is examined; if its key contains ",,," the whole section is passed
      // over.
      if (line.IsValid() && line->key().find(",,,") != std::string::npos)
        continue;
      for (; line.IsValid(); ++line)
        add(line->key());
    }
  }
  // The extra NUL closes the list, so two files give "a.dll", NUL, "b.dll", NUL, NUL.
  list += '\0';
  return list;
}

void PrinterDriverFromINF::RemoveNewFiles(const std::string& folder,
                                          const std::vector<std::string>& copied) const {
  const std::string prefix = win::FoldName(folder + "\\");
  for (const std::string& path : copied) {
    std::string folded = win::FoldName(path);
    // Keeps only files directly in the folder, the level RecordDriverFolder saw: for "C:\drv" the
    // path "C:\drv\a.dll" goes on, while "C:\drv\3\a.dll" is skipped.
    if (folded.rfind(prefix, 0) != 0 || folded.find('\\', prefix.size()) != std::string::npos)
      continue;
    // The prefix length comes from the folded text but cuts the original path, which relies on
    // FoldName keeping the length.
    const std::string name = path.substr(prefix.size());
    bool was_there = false;
    for (const std::string& before : files_before_)
      was_there = was_there || win::NamesEqual(before, name);
    if (!was_there)
      win::DeleteFile(path.c_str());
  }
}
