// A log that keeps its lines, for tests of what the network layer writes.
#ifndef ENGINE_NETWORK_TESTS_RECORDING_LOG_H_
#define ENGINE_NETWORK_TESTS_RECORDING_LOG_H_

#include <mutex>
#include <string>
#include <vector>

#include "shared/logs/log.h"

// Keeps the lines at or below its level in memory: with the default of 3, level 3 is stored and
// level 4 dropped. Text and level are added under one lock, so equal indexes belong together, and
// readers get copies that later writes leave alone.
class RecordingLog : public Log {
 public:
  explicit RecordingLog(int level = 3) : level_(level) {}

  void Write(const std::string& text, int level) override {
    if (level > level_)
      return;
    std::lock_guard lock(mutex_);
    lines_.push_back(text);
    levels_.push_back(level);
  }
  int GetLevel() const override { return level_; }

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<int> levels() const {
    std::lock_guard lock(mutex_);
    return levels_;
  }

 private:
  // Set once in the constructor and not changed afterwards, so it is read without the lock.
  int level_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<int> levels_;
};

#endif  // ENGINE_NETWORK_TESTS_RECORDING_LOG_H_
