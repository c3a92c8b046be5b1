// The numbered source files of a program: the main source first (index 1), then every included
// file in order of first appearance. Only the name after the last "\" is kept; the index is
// the high byte of every source position recorded in the file.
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
  // The stored name; "" for an index not in the list.
  std::string GetName(int32_t index) const;
  int32_t Count() const { return static_cast<int32_t>(names_.size()); }
  void Clear() { names_.clear(); }

 private:
  std::vector<std::string> names_;
};

}  // namespace script

#endif  // SCRIPT_SOURCE_FILE_LIST_H_
