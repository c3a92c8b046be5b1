#include "extensions/printer/driver/printer_driver_from_inf.h"

#include <utility>

#include "extensions/printer/inf/inf_key.h"
#include "extensions/printer/inf/inf_section.h"
#include "platform/win/machine_info.h"
#include "platform/win/system_info.h"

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

constexpr int kModelWordsDropped = 4;

}  // namespace

PrinterDriverFromINF::PrinterDriverFromINF(std::string driver_name)
    : driver_name_(std::move(driver_name)),
      inf_path_(win::WindowsDirectoryPath() + "\\inf\\ntprint.inf") {}

bool PrinterDriverFromINF::FindDriver() {
  ReadDriverVersion();
  ApplyPreviousName();
  INFSection manufacturer(GetManufacturerSection(), inf_path_);
  if (!manufacturer.Open())
    return false;
  std::string model_value;
  if (!FindModelKey(manufacturer.name(), model_value))
    return false;
  install_section_ =
      driver_version_ == 2 ? model_value : model_value.substr(0, model_value.find(','));

  INFSection install(install_section_, inf_path_);
  if (!install.Open())
    return false;
  INFKeyIterator data_section = install.GetKey("DataSection");
  INFKeyIterator data_file = install.GetKey("DataFile");
  data_file_ = data_file.IsValid() ? data_file->value() : install_section_;

  INFSection data(data_section.IsValid() ? data_section->value() : std::string(), inf_path_);
  if (!data.Open())
    return false;
  INFKeyIterator driver_file = data.GetKey("DriverFile");
  INFKeyIterator config_file = data.GetKey("ConfigFile");
  if (!driver_file.IsValid() || !config_file.IsValid())
    return false;
  driver_file_ = driver_file->value();
  config_file_ = config_file->value();
  INFKeyIterator help_file = data.GetKey("HelpFile");
  if (help_file.IsValid())
    help_file_ = help_file->value();
  return true;
}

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
    if (it->value() == driver_name_) {
      driver_name_ = it->key();
      return;
    }
  }
}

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
