#include "shared/paths/confined_path.h"

bool IsConfinedRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '\\' || path.front() == '/' ||
      path.find(':') != std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t stop = path.find_first_of("\\/", start);
    if (stop == std::string_view::npos)
      stop = path.size();
    if (path.substr(start, stop - start) == "..")
      return false;
    start = stop + 1;
  }
  return true;
}
