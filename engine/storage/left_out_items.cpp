#include "engine/storage/left_out_items.h"

#include <utility>

void LeftOutItems::Add(std::string path, bool reported) {
  std::lock_guard lock(mutex_);
  items_.push_back({std::move(path), reported});
}

std::vector<LeftOutItem> LeftOutItems::Take() {
  std::lock_guard lock(mutex_);
  return std::exchange(items_, {});
}
