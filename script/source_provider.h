// Where the compiler reads script sources and their included files from.
#ifndef SCRIPT_SOURCE_PROVIDER_H_
#define SCRIPT_SOURCE_PROVIDER_H_

#include <optional>
#include <string>
#include <string_view>

namespace script {

class SourceProvider {
 public:
  virtual ~SourceProvider() = default;
  // The file's text as a text-mode read delivers it (CR LF as LF); nothing when the file
  // cannot be opened or read.
  virtual std::optional<std::string> ReadSource(const std::string& path) = 0;
};

// Reads the files of the machine through the Win32 file calls.
class MachineSourceProvider : public SourceProvider {
 public:
  std::optional<std::string> ReadSource(const std::string& path) override;
};

// CR LF pairs become LF; a lone CR stays.
std::string ToTextMode(std::string_view bytes);

}  // namespace script

#endif  // SCRIPT_SOURCE_PROVIDER_H_
