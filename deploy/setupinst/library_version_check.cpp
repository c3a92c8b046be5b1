/*
 * Compares the file version in a system library's version block with a floor. The four 16-bit
 * parts are packed into one 64-bit number, so a single comparison ranks them from the major part
 * down to the revision.
 */
#include "deploy/setupinst/library_version_check.h"

#include "shared/files/file_version_info.h"
#include "shared/paths/file_path.h"

namespace setupinst {
namespace {

std::uint64_t Version(std::uint16_t major,
                      std::uint16_t minor,
                      std::uint16_t build,
                      std::uint16_t revision) {
  // 6.0.8397.0 packs to 0x0006000020CD0000; a higher major part outweighs whatever the lower parts
  // hold.
  return (std::uint64_t{major} << 48) | (std::uint64_t{minor} << 32) |
         (std::uint64_t{build} << 16) | revision;
}

}  // namespace

bool IsLibraryUpToDate(const std::string& file_name,
                       std::uint16_t major,
                       std::uint16_t minor,
                       std::uint16_t build,
                       std::uint16_t revision) {
  FileVersionInfo info(FilePath(FilePath::GetSystemDirectory(), file_name).GetString());
  if (!info.Load())
    return false;
  return info.GetFixedVersion(false) >= Version(major, minor, build, revision);
}

bool NeededLibrariesUpToDate() {
  return IsLibraryUpToDate("msvcrt.dll", 6, 0, 8397, 0) &&
         IsLibraryUpToDate("mfc42.dll", 6, 0, 8447, 0) &&
         IsLibraryUpToDate("msxml3.dll", 8, 0, 5226, 0);
}

}  // namespace setupinst
