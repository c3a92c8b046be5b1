// What a recorded command's Undo throws when the undo was cancelled: the undo of its option ends
// there with error 1223.
#ifndef ENGINE_STORAGE_UNDO_MANAGER_H_
#define ENGINE_STORAGE_UNDO_MANAGER_H_

class UndoManager {
 public:
  class UndoCancelled {};
};

#endif  // ENGINE_STORAGE_UNDO_MANAGER_H_
