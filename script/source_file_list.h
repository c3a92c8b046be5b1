// The numbered source files of a program: the main source first (index 1), then every included
// file in order of first appearance. Each file is kept by its full path, so that same-named files
// of different folders stay apart and each can be found again for the newer-than test; the index
// is the high byte of every source position recorded in the file.
#ifndef SCRIPT_SOURCE_FILE_LIST_H_
#define SCRIPT_SOURCE_FILE_LIST_H_

#include <cstdint>
#include <string>
#include <vector>

namespace script {

class SourceFileList {
 public:
  // The file's index; a name already listed (compared case-sensitively) keeps its index.
  int32_t Add(const std::string& path);
  // The stored path; "" for an index not in the list.
  std::string GetName(int32_t index) const;
  // The stored path when it is absolute, else the stored name joined to `folder`; "" for an
  // index not in the list or an empty name.
  std::string GetPath(int32_t index, const std::string& folder) const;
  int32_t Count() const { return static_cast<int32_t>(names_.size()); }
  void Clear() { names_.clear(); }

 private:
  std::vector<std::string> names_;
};

}  // namespace script

#endif  // SCRIPT_SOURCE_FILE_LIST_H_
