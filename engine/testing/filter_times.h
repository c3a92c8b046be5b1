// The filters of a "GetFilters" answer compared without their times: a filter without a date
// range writes the current clock time, which moves between two answers.
#ifndef ENGINE_TESTING_FILTER_TIMES_H_
#define ENGINE_TESTING_FILTER_TIMES_H_

#include <regex>
#include <string>

namespace engine_testing {

inline std::string WithoutFilterTimes(const std::string& body) {
  return std::regex_replace(body, std::regex("<(End|Start)>[^<]*</(End|Start)>"), "");
}

}  // namespace engine_testing

#endif  // ENGINE_TESTING_FILTER_TIMES_H_
