/*
 * Maps a file for reading, while others may still hold it open for reading or writing, sums its
 * bytes, and turns a mapping exception into a false result.
 */
#include "engine/files/file_check_sum.h"

#include "shared/crypto/check_sum.h"
#include "shared/files/memory_file.h"

bool ComputeFileCheckSum(const std::string& file_name, std::uint32_t& sum) {
  try {
    MemoryFile file(file_name.c_str(), win::GENERIC_READ, nullptr, win::FILE_ATTRIBUTE_NORMAL,
                    win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, win::OPEN_EXISTING, nullptr, 0, 0,
                    0, 0, 0);
    sum = CheckSum::Compute(file.GetAddress(), static_cast<std::size_t>(file.GetSize()), 0);
    return true;
  } catch (const MemoryFileException&) {
    return false;
  }
}
