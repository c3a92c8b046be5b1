// Whether a system library is recent enough for the suite.
#ifndef DEPLOY_SETUPINST_LIBRARY_VERSION_CHECK_H_
#define DEPLOY_SETUPINST_LIBRARY_VERSION_CHECK_H_

#include <cstdint>
#include <string>

namespace setupinst {

// True when `file_name` in the system folder has a version block whose file version is at least
// `major`.`minor`.`build`.`revision`; a missing file or block is not recent enough.
bool IsLibraryUpToDate(const std::string& file_name,
                       std::uint16_t major,
                       std::uint16_t minor,
                       std::uint16_t build,
                       std::uint16_t revision);

// The three libraries of the suite's floors, checked in order up to the first that fails.
bool NeededLibrariesUpToDate();

}  // namespace setupinst

#endif  // DEPLOY_SETUPINST_LIBRARY_VERSION_CHECK_H_
