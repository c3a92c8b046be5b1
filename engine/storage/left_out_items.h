// The items a run could not take from what was stored or offered (a name this machine cannot
// map, stored data that is invalid), kept until the run reports them once it has applied the
// rest. Shared by a storage and its lists, which may add on several threads.
#ifndef ENGINE_STORAGE_LEFT_OUT_ITEMS_H_
#define ENGINE_STORAGE_LEFT_OUT_ITEMS_H_

#include <mutex>
#include <string>
#include <vector>

struct LeftOutItem {
  std::string path;
  bool reported;  // already in the event log with its reason
};

class LeftOutItems {
 public:
  void Add(std::string path, bool reported);
  // The items added since the last call, in the order they came.
  std::vector<LeftOutItem> Take();

 private:
  std::mutex mutex_;
  std::vector<LeftOutItem> items_;
};

#endif  // ENGINE_STORAGE_LEFT_OUT_ITEMS_H_
