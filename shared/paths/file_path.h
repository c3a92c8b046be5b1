// The path of a file or folder: relative, rooted, drive-relative, drive-absolute or UNC. Converts
// between those kinds against the process's current directories, resolves dot components, finds
// the names a path really has on disk, and locates the well-known folders of a user.
#ifndef SHARED_PATHS_FILE_PATH_H_
#define SHARED_PATHS_FILE_PATH_H_

#include <string>

#include "platform/win/types.h"
#include "shared/paths/path.h"

namespace Talvora {
class SystemTime;
}

class FilePath : public Path {
 public:
  enum Kind { kRelative = 0, kRooted = 1, kDriveRelative = 2, kDriveAbsolute = 3, kUNC = 4 };
  // What follows the last component: nothing, a separator, or a path that is only a root.
  enum TrailingSeparator { kNoSeparator = 0, kSeparator = 1, kRootOnly = 2 };

  FilePath() = default;
  // Forward slashes become backslashes.
  FilePath(const std::string& text);
  FilePath(const char* text) : FilePath(std::string(text ? text : "")) {}
  FilePath(const FilePath& base, const std::string& component);
  // The other path's text unchanged.
  FilePath(const Path& other) : Path(other) {}
  FilePath(const FilePath& other) = default;
  FilePath& operator=(const FilePath& other) = default;
  FilePath& operator=(const std::string& text);

  int GetDepth() const override;
  std::string GetRoot() const override;
  void SetRoot(const std::string& root) override;
  void Append(const std::string& component) override;
  std::size_t GetRootLength() const override;

  bool IsUNC() const;
  Kind GetKind() const;
  TrailingSeparator GetTrailingSeparatorState() const;
  void SetTrailingSeparator(TrailingSeparator state);
  // The part that stays when the path is made relative to its root.
  std::size_t GetRootPrefixLength() const;
  FilePath GetParent() const;

  std::string GetExtension() const;
  void SetExtension(const std::string& extension);

  // Converts to `kind` (kUNC acts like kDriveAbsolute) against the current directories.
  void SetKind(Kind kind);
  // Resolves "." and ".." components after the root prefix.
  void Normalize();
  // Replaces every component before the first wild card by its name on disk: the long name, or
  // the 8.3 name when `long_names` is false and the entry has one.
  void ConvertNames(bool long_names);
  // Creates the folder and its missing parents; drive-absolute and UNC paths only.
  bool CreateDirectory() const;
  // Below, equal to or above 0: this path converted to the other's kind and trailing state, both
  // compared lower-cased.
  int Compare(const FilePath& other) const;
  bool operator==(const FilePath& other) const { return Compare(other) == 0; }
  bool operator!=(const FilePath& other) const { return Compare(other) != 0; }
  bool operator<(const FilePath& other) const { return Compare(other) < 0; }
  bool operator<=(const FilePath& other) const { return Compare(other) <= 0; }
  bool operator>(const FilePath& other) const { return Compare(other) > 0; }
  bool operator>=(const FilePath& other) const { return Compare(other) >= 0; }

  static FilePath GetCurrentDirectory();
  // "C:" of the current directory, or "\\server\share" when it is a UNC path.
  static FilePath GetCurrentRoot();
  static FilePath GetModuleFileName(win::HMODULE module);
  static FilePath GetSystemDirectory();
  static FilePath GetWindowsDirectory();
  // The temporary folder; a folder named exactly "WINNT" at its end reads "TEMP".
  static FilePath GetTempDirectory();
  // A name that no file or folder has yet: any "#n" of the name dropped, the time stamp added,
  // then "#2", "#3" ... until the name is free.
  static FilePath MakeUniqueName(const FilePath& path, const Talvora::SystemTime& time);
  // "MM-dd-yyyy hh,mm,ss tt" in local time; empty for an extreme time.
  static std::string FormatFileTimeStamp(const Talvora::SystemTime& time);

  // Well-known folders (shell folder identifiers 0 to 39). `root` is HKEY_CURRENT_USER or the key
  // of another user's loaded hive; `profile_folder`, when not empty, that user's profile.
  static bool IsCommonFolder(int csidl);
  static FilePath GetSpecialFolder(int csidl,
                                   win::HKEY root,
                                   const std::string& profile_folder = std::string());
  static FilePath GetProgramFilesFolder();
  static FilePath GetDesktopFolder(bool common);
  static FilePath GetPersonalFolder();
  static FilePath GetProgramsFolder(bool common);
  static FilePath GetStartMenuFolder(bool common);
  static FilePath GetStartupFolder(bool common);
  // A folder value of the registry key `key_path` under `root`.
  static bool ReadFolderFromRegistry(win::HKEY root,
                                     const std::string& key_path,
                                     const std::string& value_name,
                                     const std::string& profile_folder,
                                     FilePath* folder);
  // The profile folder a loaded hive's shell folders lie in; empty when it names none.
  static FilePath GetProfileFolderFromHive(win::HKEY root);
};

#endif  // SHARED_PATHS_FILE_PATH_H_
