// Which folders a walk of folders goes into. A folder reached through a link (a symbolic link on
// the host, as Wine makes a user's Documents lead to the Unix user's home folder) is treated as
// Windows treats a junction met in a drive-wide walk: it is not gone into when it leads off its
// drive or back into the walk. The folder a walk begins at is always gone into, link or not, so
// that a user's shell folder that is such a link still holds that user's files.
#ifndef PLATFORM_WIN_WALK_LINKS_H_
#define PLATFORM_WIN_WALK_LINKS_H_

#include <string>
#include <string_view>

namespace win {

// Whether a walk that began at the folder `walk_root` goes into `folder`, a folder it met below
// it (both Windows paths). True for a folder that is no link. For a link, true only when the
// folder it leads to lies on the link's own drive, outside `walk_root` and outside every folder
// that holds the link; false for a link that leads nowhere.
bool IsWalkedInto(std::string_view folder, std::string_view walk_root);

// What a Windows path leads to on the host, links followed: two paths lead to the same folder
// exactly when their keys are equal. Empty for a path that leads nowhere.
std::string HostFolderKey(std::string_view folder);

}  // namespace win

#endif  // PLATFORM_WIN_WALK_LINKS_H_
