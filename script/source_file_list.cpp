#include "script/source_file_list.h"

#include <algorithm>

#include "script/script_paths.h"

namespace script {

int32_t SourceFileList::Add(const std::string& path) {
  auto it = std::find(names_.begin(), names_.end(), path);
  if (it == names_.end())
    it = names_.insert(names_.end(), path);
  return static_cast<int32_t>(it - names_.begin()) + 1;
}

std::string SourceFileList::GetName(int32_t index) const {
  if (index < 1 || index > Count())
    return std::string();
  return names_[static_cast<size_t>(index - 1)];
}

std::string SourceFileList::GetPath(int32_t index, const std::string& folder) const {
  const std::string name = GetName(index);
  if (name.empty() || IsAbsoluteScriptPath(name))
    return name;
  return JoinScriptPath(folder, name);
}

}  // namespace script
