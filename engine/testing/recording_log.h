// A log that keeps the lines written to it, with their levels, for tests of what is logged.
#ifndef ENGINE_TESTING_RECORDING_LOG_H_
#define ENGINE_TESTING_RECORDING_LOG_H_

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shared/logs/log.h"

class RecordingLog : public Log {
 public:
  explicit RecordingLog(int level = 3) { SetLevel(level); }

  bool WriteLine(const std::string& text) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(text);
    levels_.push_back(GetIndent());
    return true;
  }

  void SetContext(const std::string& context) override {
    std::lock_guard lock(mutex_);
    contexts_.push_back(context);
  }
  // Every context set, in order.
  std::vector<std::string> contexts() const {
    std::lock_guard lock(mutex_);
    return contexts_;
  }

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<int> levels() const {
    std::lock_guard lock(mutex_);
    return levels_;
  }
  // Each line with its level.
  std::vector<std::pair<std::string, int>> entries() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, int>> result;
    for (std::size_t i = 0; i < lines_.size(); ++i)
      result.emplace_back(lines_[i], levels_[i]);
    return result;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    levels_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<int> levels_;
  std::vector<std::string> contexts_;
};

#endif  // ENGINE_TESTING_RECORDING_LOG_H_
