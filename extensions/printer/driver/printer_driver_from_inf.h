// A printer driver as the system printer INF ("inf\ntprint.inf" of the Windows folder) describes
// it: the manufacturer's model line, its install section and the driver's files.
#ifndef EXTENSIONS_PRINTER_DRIVER_PRINTER_DRIVER_FROM_INF_H_
#define EXTENSIONS_PRINTER_DRIVER_PRINTER_DRIVER_FROM_INF_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/win/types.h"

class PrinterDriverFromINF {
 public:
  explicit PrinterDriverFromINF(std::string driver_name);

  // Finds the model and fills the section and file names. The driver name becomes the one the
  // INF lists (a newer name, or the model without trailing words it does not know).
  bool FindDriver();
  // Finds the driver, copies its files from the first source that has them (the cabinet path of
  // the options, the Windows setup source, the system's "drivers" folder, "\i386" on the system
  // drive) and adds it to the spooler. The files this install copied into the printer driver
  // folder are removed once the spooler has its own copies.
  bool Install();

  const std::string& driver_name() const { return driver_name_; }
  const std::string& install_section() const { return install_section_; }
  const std::string& data_file() const { return data_file_; }
  const std::string& driver_file() const { return driver_file_; }
  const std::string& config_file() const { return config_file_; }
  const std::string& help_file() const { return help_file_; }
  const std::string& inf_path() const { return inf_path_; }
  const std::string& cab_path() const { return cab_path_; }
  bool prompts_suppressed() const { return prompts_suppressed_; }
  // 0 on Windows 9x, 2 on NT 4, 3 from Windows 2000 on.
  win::DWORD driver_version() const { return driver_version_; }

 private:
  void ReadDriverVersion();
  void ApplyPreviousName();
  // The section of the driver name's manufacturer; empty when there is none.
  std::string GetManufacturerSection() const;
  bool FindModelKey(const std::string& manufacturer_section, std::string& model_value);
  void RecordDriverFolder(const std::string& folder);
  void ReadCabOptions();
  // The install section's files present in the driver folder, as a list of names each ended by
  // a NUL; nothing when a file-list section is missing.
  std::optional<std::string> CollectDependentFiles(const std::string& folder) const;
  void RemoveNewFiles(const std::string& folder, const std::vector<std::string>& copied) const;

  std::string driver_name_;
  std::string install_section_;
  std::string data_file_;
  std::string driver_file_;
  std::string config_file_;
  std::string help_file_;
  std::string inf_path_;
  win::DWORD driver_version_ = 0;
  std::string cab_path_;
  bool prompts_suppressed_ = true;
  std::vector<std::string> files_before_;  // names in the printer driver folder before copying
};

#endif  // EXTENSIONS_PRINTER_DRIVER_PRINTER_DRIVER_FROM_INF_H_
