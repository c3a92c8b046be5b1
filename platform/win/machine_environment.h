// The environment Windows gives a program of the machine's logged-on user.
#ifndef PLATFORM_WIN_MACHINE_ENVIRONMENT_H_
#define PLATFORM_WIN_MACHINE_ENVIRONMENT_H_

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win {

using EnvironmentList = std::vector<std::pair<std::string, std::string>>;

// Variables in the order they were set; a later one of the same name replaces the earlier.
EnvironmentList MachineEnvironment();

// Replaces each %NAME% for which `lookup` finds a value; the rest stays as written.
std::string ExpandVariables(std::string_view text,
                            const std::function<const std::string*(std::string_view)>& lookup);

}  // namespace win

#endif  // PLATFORM_WIN_MACHINE_ENVIRONMENT_H_
