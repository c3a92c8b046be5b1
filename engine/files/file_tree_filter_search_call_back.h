// The receiver of a filter search: told of each file or folder that the search's filters
// select, on the search's worker thread.
#ifndef ENGINE_FILES_FILE_TREE_FILTER_SEARCH_CALL_BACK_H_
#define ENGINE_FILES_FILE_TREE_FILTER_SEARCH_CALL_BACK_H_

#include <string>

class FileKYV;

class FileTreeFilterSearchCallBack {
 public:
  FileTreeFilterSearchCallBack() = default;
  FileTreeFilterSearchCallBack(const FileTreeFilterSearchCallBack&) = delete;
  FileTreeFilterSearchCallBack& operator=(const FileTreeFilterSearchCallBack&) = delete;
  virtual ~FileTreeFilterSearchCallBack() = default;

  // `folder` holds the file (a bare drive comes with its "\"); the record carries its name.
  virtual void OnFileFound(const std::string& folder, const FileKYV& record) = 0;
};

#endif  // ENGINE_FILES_FILE_TREE_FILTER_SEARCH_CALL_BACK_H_
