// The special folders a shortcut scan walks, each with the origin its shortcuts get and the depth
// that decides how their menu folders are found, and the Start Menu and Startup roots of the set.
#ifndef SERVERS_SHORTCUTMAP_SPECIAL_FOLDER_SET_H_
#define SERVERS_SHORTCUTMAP_SPECIAL_FOLDER_SET_H_

#include <string>
#include <vector>

#include "shared/paths/file_path.h"

class SpecialFolderSet {
 public:
  // A Start Menu's depth: its root, then Programs, then the groups.
  static constexpr int kStartMenuDepth = 2;
  static constexpr int kFlat = -1;

  struct Folder {
    FilePath path;
    int origin;
    int depth;
  };

  // The all-users Start Menu, Startup and desktop folders.
  static SpecialFolderSet ForAllUsers();
  // The Start Menu, Startup and desktop folders of the user whose registry root path is given,
  // where they are not the all-users ones, and the user's Quick Launch folder.
  static SpecialFolderSet ForUser(const std::string& user_root);

  // Nothing for an empty folder or one already in the set (equal as paths).
  void Add(const FilePath& folder, int origin, int depth);
  // Both kept in their long names on disk.
  void SetRoots(const FilePath& start_menu, const FilePath& startup);

  const std::vector<Folder>& GetFolders() const { return folders_; }
  const FilePath& GetStartMenuRoot() const { return start_menu_root_; }
  const FilePath& GetStartupRoot() const { return startup_root_; }

 private:
  std::vector<Folder> folders_;
  FilePath start_menu_root_;
  FilePath startup_root_;
};

// The path in its long names on disk; an empty path stays empty.
FilePath LongNamesOf(FilePath path);

#endif  // SERVERS_SHORTCUTMAP_SPECIAL_FOLDER_SET_H_
