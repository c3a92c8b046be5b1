// The engine's install folder, found once per process: the App Paths "Path" of the program that
// runs it, else that program's folder, else the folder of the module holding this code; neither
// the system nor the Windows folder counts.
#ifndef SHARED_PATHS_INSTALL_PATH_H_
#define SHARED_PATHS_INSTALL_PATH_H_

#include <mutex>
#include <optional>
#include <string>

class InstallPath {
 public:
  static InstallPath& GetInstance();

  InstallPath(const InstallPath&) = delete;
  InstallPath& operator=(const InstallPath&) = delete;

  std::string GetPath();
  // Refuses a text that starts with "." or names no existing folder; otherwise the folder is
  // the install folder for the rest of the process.
  bool SetPath(const std::string& path);

 private:
  InstallPath() = default;

  std::mutex mutex_;
  std::optional<std::string> path_;
};

#endif  // SHARED_PATHS_INSTALL_PATH_H_
