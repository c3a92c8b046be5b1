// For tests that create documents through the COM runtime: a sample machine in a temporary
// folder on which the XML parser's server library is registered, with COM initialized.
#ifndef PLATFORM_XML_TESTS_XML_PARSER_REGISTRATION_H_
#define PLATFORM_XML_TESTS_XML_PARSER_REGISTRATION_H_

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/library.h"

namespace xml_testing {

class XmlParserMachine {
 public:
  XmlParserMachine()
      : dir_(std::filesystem::temp_directory_path() / ("vrnl-xml-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir_);
    machine::CreateMachine(dir_, machine::MachineTraits{});
    machine::SetCurrentRoot(dir_);
    win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
    win::HMODULE server =
        win::LoadLibrary("Z:" VRNL_BINARY_DIR "/bin/Components/VrnlXmlParser.dll");
    auto entry = server ? reinterpret_cast<win::DllRegisterServerFunction>(
                              win::GetProcAddress(server, "DllRegisterServer"))
                        : nullptr;
    registered_ = entry && entry() >= 0;
  }
  ~XmlParserMachine() {
    win::CoUninitialize();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  XmlParserMachine(const XmlParserMachine&) = delete;
  XmlParserMachine& operator=(const XmlParserMachine&) = delete;

  bool registered() const { return registered_; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  bool registered_ = false;
};

}  // namespace xml_testing

#endif  // PLATFORM_XML_TESTS_XML_PARSER_REGISTRATION_H_
