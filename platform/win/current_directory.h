// The process's current drive and the current folder of each drive, as Windows keeps them.
#ifndef PLATFORM_WIN_CURRENT_DIRECTORY_H_
#define PLATFORM_WIN_CURRENT_DIRECTORY_H_

#include <string>

namespace win {

// The full Windows path of the current folder ("C:\x"). At first use it is the host's working
// folder seen through its drive (else Z:).
std::string CurrentDirectory();

// The current folder of `drive` ('A' to 'Z'): the drive's own remembered folder, else its root.
std::string CurrentDirectoryOfDrive(char drive);

// Makes `full` (a full Windows path of an existing folder) current, and remembers it for its drive.
void SetCurrentDirectoryPath(const std::string& full);

}  // namespace win

#endif  // PLATFORM_WIN_CURRENT_DIRECTORY_H_
