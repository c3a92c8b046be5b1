// An undo file opened for undoing: its options loaded into a recorder of its own, served by a
// private executor that belongs to no migration. Closing the file is destroying the object.
#ifndef ENGINE_REQUEST_TREE_LOADED_UNDO_FILE_H_
#define ENGINE_REQUEST_TREE_LOADED_UNDO_FILE_H_

#include <memory>
#include <string>

class ExecutorThread;
class UndoRecorder;

class LoadedUndoFile {
 public:
  // Opens and loads the file; a file that cannot be read leaves the recorder without options.
  explicit LoadedUndoFile(const std::string& path);
  LoadedUndoFile(const LoadedUndoFile&) = delete;
  LoadedUndoFile& operator=(const LoadedUndoFile&) = delete;
  ~LoadedUndoFile();

  UndoRecorder& GetRecorder() const { return *recorder_; }

 private:
  std::unique_ptr<ExecutorThread> executor_;
  // Destroyed before the executor it is served by.
  std::unique_ptr<UndoRecorder> recorder_;
};

// `path`, or when it is empty the undo file written last (option "Last undo Log").
std::string UndoPathOrLast(const std::string& path);

#endif  // ENGINE_REQUEST_TREE_LOADED_UNDO_FILE_H_
