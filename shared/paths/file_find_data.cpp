#include "shared/paths/file_find_data.h"

#include <cstring>

std::string FileFindData::GetFullPath() const {
  return folder_ + "\\" + std::string(cFileName, strnlen(cFileName, sizeof cFileName));
}
