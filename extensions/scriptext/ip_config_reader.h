// Records the network adapters of a Windows 9x machine for the script: runs the system's IP
// configuration program in batch mode and writes each adapter's values from its report into
// "KYVIP.ini" of the Windows folder, one section per adapter ("Adapter 0", "Adapter 1" ...).
#ifndef EXTENSIONS_SCRIPTEXT_IP_CONFIG_READER_H_
#define EXTENSIONS_SCRIPTEXT_IP_CONFIG_READER_H_

#include <string>

namespace extension {

class IpConfigReader {
 public:
  IpConfigReader();

  // False when the program did not start or did not end within a minute; the INI file is then
  // left as it was.
  bool Run();

 private:
  // Replaces the INI file with the report's values and deletes the report.
  void Parse(const std::string& report_path);
  void ParseLine(const std::string& line);

  std::string windows_folder_;
  std::string ini_path_;
  std::string section_;
  int adapters_ = 0;
};

}  // namespace extension

#endif  // EXTENSIONS_SCRIPTEXT_IP_CONFIG_READER_H_
