// What the connecting side of a remote installation offers: the folder of its setup program,
// the program's name and command line, and every file below that folder.
#ifndef DEPLOY_REMOTESETUP_PROTOCOL_DYNAMIC_INSTALL_INFORMATION_H_
#define DEPLOY_REMOTESETUP_PROTOCOL_DYNAMIC_INSTALL_INFORMATION_H_

#include <string>
#include <vector>

namespace mfc {
class CArchive;
}  // namespace mfc

class DynamicInstallInformation {
 public:
  DynamicInstallInformation() = default;
  // For the setup program `launch_file` (a full path): the root is its folder, the launch file
  // its name, and the files are every file below the root, a subfolder's where it is met.
  DynamicInstallInformation(const std::string& launch_file, const std::string& command_line);

  // Root, launch file and command line as archive texts, a 32-bit file count, then the paths.
  void Serialize(mfc::CArchive& archive);

  const std::string& GetRoot() const { return root_; }
  const std::string& GetLaunchFile() const { return launch_file_; }
  const std::string& GetCommandLine() const { return command_line_; }
  const std::vector<std::string>& GetFiles() const { return files_; }
  // True when `path` is one of the listed files (compared as Windows compares paths).
  bool IsListed(const std::string& path) const;

  void SetRoot(const std::string& root) { root_ = root; }
  void SetLaunchFile(const std::string& launch_file) { launch_file_ = launch_file; }
  void SetCommandLine(const std::string& command_line) { command_line_ = command_line; }
  void SetFiles(std::vector<std::string> files) { files_ = std::move(files); }

 private:
  void CollectFiles(const std::string& folder);

  std::string root_;
  std::string launch_file_;
  std::string command_line_;
  std::vector<std::string> files_;
};

#endif  // DEPLOY_REMOTESETUP_PROTOCOL_DYNAMIC_INSTALL_INFORMATION_H_
