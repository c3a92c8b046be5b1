// The checksum of a whole file, as the script state compares script files with it.
#ifndef ENGINE_FILES_FILE_CHECK_SUM_H_
#define ENGINE_FILES_FILE_CHECK_SUM_H_

#include <cstdint>
#include <string>

// Maps the file read-only and sums it from seed 0; false, with `sum` untouched, when the file
// cannot be opened or mapped (an empty file cannot be mapped).
bool ComputeFileCheckSum(const std::string& file_name, std::uint32_t& sum);

#endif  // ENGINE_FILES_FILE_CHECK_SUM_H_
