#include "tools/kyvengine/command_line_text.h"

#include "shared/errors/string_utility.h"

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty())
      line += ' ';
    if (argument.empty() || argument.find(' ') != std::string::npos)
      line += '"' + argument + '"';
    else
      line += argument;
  }
  return line;
}

bool AsksForHelp(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
      continue;
    const std::string name = StringUtility::ToUpper(argument.substr(1));
    if (name == "H" || name == "HELP" || name == "?")
      return true;
  }
  return false;
}
