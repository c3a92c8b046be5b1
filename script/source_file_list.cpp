#include "script/source_file_list.h"

#include <algorithm>

namespace script {

int32_t SourceFileList::Add(const std::string& path) {
  const size_t slash = path.rfind('\\');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto it = std::find(names_.begin(), names_.end(), name);
  if (it == names_.end())
    it = names_.insert(names_.end(), name);
  return static_cast<int32_t>(it - names_.begin()) + 1;
}

std::string SourceFileList::GetName(int32_t index) const {
  if (index < 1 || index > Count())
    return std::string();
  return names_[static_cast<size_t>(index - 1)];
}

}  // namespace script
