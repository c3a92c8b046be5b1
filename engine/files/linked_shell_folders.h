// The walks of the live machine's drives and the user's shell folders that are links. A folder
// reached through a link that leads off its drive or back into the walk is not gone into, as
// Windows treats a junction in a walk of a drive. The logged-on user's shell folders (My
// Documents, Desktop, My Music ...) are the exception: Wine links them to the Unix user's home
// folder, and they are still that user's folders. Each folder they lead to is walked once, in the
// place of the first shell folder that leads there, and never again through another path.
#ifndef ENGINE_FILES_LINKED_SHELL_FOLDERS_H_
#define ENGINE_FILES_LINKED_SHELL_FOLDERS_H_

#include <string>
#include <vector>

class LinkedShellFolders {
 public:
  // Reads the logged-on user's shell folders from the machine.
  LinkedShellFolders();

  // Whether a walk that began at the folder `walk_root` goes into `folder`, a folder it met below
  // it (Windows paths).
  bool Enters(const std::string& folder, const std::string& walk_root) const;

 private:
  struct Folder {
    std::string path;      // the shell folder, a Windows path
    std::string host_key;  // what it leads to
  };
  std::vector<Folder> folders_;
};

#endif  // ENGINE_FILES_LINKED_SHELL_FOLDERS_H_
