// A path map for tests of what maps paths: folder prefixes mapped from a table, 8.3 forms from a
// second table, and every MapPath call recorded. A path under no row is answered unchanged.
#ifndef ENGINE_ACCOUNTS_TESTS_TABLE_PATH_MAP_H_
#define ENGINE_ACCOUNTS_TESTS_TABLE_PATH_MAP_H_

#include <string>
#include <utility>
#include <vector>

#include "engine/accounts/path_map.h"
#include "shared/errors/string_utility.h"

class TablePathMap : public PathMap {
 public:
  struct Call {
    std::string path;
    bool check_and_shorten;
    bool use_reverse_list;
    bool expand_variables;
  };

  // Paths at or below `source` (without regard to case, at a component boundary) land at or
  // below `destination`. Rows are tried in the order added.
  void AddRow(const std::string& source, const std::string& destination) {
    rows_.emplace_back(source, destination);
  }
  // The 8.3 form MapPath answers for `long_path` when asked to shorten.
  void AddShortName(const std::string& long_path, const std::string& short_path) {
    short_names_.emplace_back(long_path, short_path);
  }

  FilePath MapPath(const FilePath& path,
                   bool check_and_shorten,
                   bool use_reverse_list,
                   bool expand_variables) override {
    calls_.push_back({path.GetString(), check_and_shorten, use_reverse_list, expand_variables});
    std::string mapped = path.GetString();
    for (const auto& [source, destination] : rows_) {
      if (IsUnder(mapped, source)) {
        mapped = destination + mapped.substr(source.size());
        break;
      }
    }
    if (check_and_shorten) {
      for (const auto& [long_path, short_path] : short_names_) {
        if (StringUtility::CompareNoCase(long_path, mapped) == 0)
          return FilePath(short_path);
      }
    }
    return FilePath(mapped);
  }

  const std::vector<Call>& GetCalls() const { return calls_; }
  int GetCallCount() const { return static_cast<int>(calls_.size()); }

 private:
  static bool IsUnder(const std::string& path, const std::string& folder) {
    if (path.size() < folder.size() ||
        StringUtility::CompareNoCase(path.substr(0, folder.size()), folder) != 0)
      return false;
    return path.size() == folder.size() || folder.ends_with('\\') || path[folder.size()] == '\\';
  }

  std::vector<std::pair<std::string, std::string>> rows_;
  std::vector<std::pair<std::string, std::string>> short_names_;
  std::vector<Call> calls_;
};

#endif  // ENGINE_ACCOUNTS_TESTS_TABLE_PATH_MAP_H_
