// Where the waiting side of a remote installation stores what it receives, and which of the
// paths the connecting side lists it accepts: nothing may land outside the receive folder.
#ifndef DEPLOY_REMOTESETUP_PROTOCOL_RECEIVE_PATHS_H_
#define DEPLOY_REMOTESETUP_PROTOCOL_RECEIVE_PATHS_H_

#include <optional>
#include <string>

// The temporary folder's "Tethra".
std::string GetReceiveFolder();
// The local path of the listed file `listed` of the client folder `root`: the part after the
// root and its "\" below `receive_folder`. None when the root is empty, the path does not
// continue the root with "\", what follows holds a drive, a ':' or a ".." component, or the local
// path is too long for Windows to open (MAX_PATH characters or more).
std::optional<std::string> GetReceivePath(const std::string& root,
                                          const std::string& listed,
                                          const std::string& receive_folder);
// The setup program to start: none when `launch_file` is absolute, leaves the folder or makes a
// path of MAX_PATH characters or more.
std::optional<std::string> GetLaunchPath(const std::string& receive_folder,
                                         const std::string& launch_file);

#endif  // DEPLOY_REMOTESETUP_PROTOCOL_RECEIVE_PATHS_H_
