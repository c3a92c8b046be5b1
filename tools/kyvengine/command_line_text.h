// The texts kyvengine makes of its arguments and prints about them.
#ifndef TOOLS_KYVENGINE_COMMAND_LINE_TEXT_H_
#define TOOLS_KYVENGINE_COMMAND_LINE_TEXT_H_

#include <string>
#include <vector>

// One command line: the arguments separated by blanks, each one that holds a blank (or is empty)
// in double quotes.
std::string JoinArguments(const std::vector<std::string>& arguments);

// Whether the arguments ask for help: /H, /HELP or /? (either leading character, any case).
bool AsksForHelp(const std::vector<std::string>& arguments);

#endif  // TOOLS_KYVENGINE_COMMAND_LINE_TEXT_H_
