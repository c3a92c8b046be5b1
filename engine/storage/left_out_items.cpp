#include "engine/storage/left_out_items.h"

#include <utility>

void LeftOutItems::Add(std::string path) {
  std::lock_guard lock(mutex_);
  paths_.push_back(std::move(path));
}

std::vector<std::string> LeftOutItems::Take() {
  std::lock_guard lock(mutex_);
  return std::exchange(paths_, {});
}
