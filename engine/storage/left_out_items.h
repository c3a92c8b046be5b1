// The paths of items the other machine offered that this one could not take (a name it cannot
// map), kept until the run reports them once it has taken the rest. Shared by the lists of one
// storage, which may list on several threads.
#ifndef ENGINE_STORAGE_LEFT_OUT_ITEMS_H_
#define ENGINE_STORAGE_LEFT_OUT_ITEMS_H_

#include <mutex>
#include <string>
#include <vector>

class LeftOutItems {
 public:
  void Add(std::string path);
  // The paths added since the last call, in the order they came.
  std::vector<std::string> Take();

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

#endif  // ENGINE_STORAGE_LEFT_OUT_ITEMS_H_
