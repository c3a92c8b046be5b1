// The display texts of files and drives: the re-casing of all-capital names, the type code of a
// drive and its title.
#ifndef ENGINE_STORAGE_FILE_TITLES_H_
#define ENGINE_STORAGE_FILE_TITLES_H_

#include <string>

class UNCPath;
class VolumeAccess;

// A text with any lower-case letter is kept; else each word keeps its first capital and its
// other letters are lowered ('_' and '\' start words): README.TXT reads Readme.txt.
std::string NameCase(const std::string& text);
// The drive type of a file entry: VolumeAccess types 1 to 5 as they are, a floppy 8, else 0.
int GetVolumeType(VolumeAccess& volume);
// "Removable Disk (A:)", "Label (C:)", a network drive's title, "Floppy (A:)" or " (X:)".
std::string GetVolumeTitle(VolumeAccess& volume);
// "Share on 'Server' (G:)" for a drive connected to a UNC path, else "(G:)".
std::string GetNetworkDriveTitle(const std::string& drive, const UNCPath& unc_path);

#endif  // ENGINE_STORAGE_FILE_TITLES_H_
