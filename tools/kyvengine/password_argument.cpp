#include "tools/kyvengine/password_argument.h"

#include <cstring>
#include <fstream>

#include "shared/errors/string_utility.h"

namespace {

// The switch's name in capitals without its leading "/" or "-"; empty for a value.
std::string SwitchName(const char* argument) {
  if (argument[0] != '/' && argument[0] != '-')
    return std::string();
  return StringUtility::ToUpper(argument + 1);
}

// The first line of `text` without its end.
std::string FirstLine(std::string text) {
  const std::size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos)
    text.erase(end);
  return text;
}

std::optional<std::string> ReadLine(std::FILE* input) {
  std::string line;
  for (int c = std::fgetc(input); c != EOF && c != '\n'; c = std::fgetc(input))
    line += static_cast<char>(c);
  line = FirstLine(line);
  if (line.empty())
    return std::nullopt;
  return line;
}

std::optional<std::string> ReadFileLine(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  if (!file || !std::getline(file, line))
    return std::nullopt;
  line = FirstLine(line);
  if (line.empty())
    return std::nullopt;
  return line;
}

void Wipe(char* argument) {
  std::memset(argument, 0, std::strlen(argument));
}

// The engine's switches that take the next argument as their value.
bool TakesValue(const std::string& name) {
  static const char* const kValueSwitches[] = {
      "USER",           "T", "TEMPLATE", "P",           "PROFILE", "D",   "KYV",      "SE",
      "SELFEXTRACTING", "C", "CONNECT",  "A",           "APPLY",   "V",   "VALIDATE", "OEM",
      "DISABLE",        "L", "LAUNCH",   "OPTIONSFILE", "O",       "UNDO"};
  for (const char* value_switch : kValueSwitches) {
    if (name == value_switch)
      return true;
  }
  return false;
}

}  // namespace

PasswordArguments TakePasswordArguments(int argc, char** argv, std::FILE* input) {
  PasswordArguments taken;
  // What the engine's parser knows when it reaches each argument: whether /W or a /C value came,
  // whether the password came, and whether the argument is the value of the switch before it.
  bool wait = false;
  bool connect = false;
  bool password_seen = false;
  std::string pending;
  for (int index = 1; index < argc; ++index) {
    const std::string name = SwitchName(argv[index]);
    if (name.empty()) {
      // A bare value after /W, or with /C, is the password.
      const bool bare_password = pending.empty() && !password_seen && connect != wait;
      connect |= pending == "C" || pending == "CONNECT";
      pending.clear();
      taken.arguments.emplace_back(argv[index]);
      if (bare_password) {
        password_seen = true;
        Wipe(argv[index]);
      }
      continue;
    }
    wait |= name == "W" || name == "WAIT";
    pending = TakesValue(name) ? name : std::string();
    const bool password = name == "PASSWORD" || name == "S";
    const bool file = name == "PASSWORDFILE";
    if ((!password && !file) || index + 1 == argc) {
      taken.arguments.emplace_back(argv[index]);
      continue;
    }
    char* value = argv[++index];
    std::optional<std::string> text;
    if (file) {
      text = ReadFileLine(value);
      if (!text)
        taken.error = "the password file " + std::string(value) + " holds no password";
    } else if (std::strcmp(value, "-") == 0) {
      text = ReadLine(input);
      if (!text)
        taken.error = "no password on the standard input";
    } else {
      text = value;
      Wipe(value);
    }
    if (!text)
      return taken;
    password_seen = true;
    taken.arguments.emplace_back("/PASSWORD");
    taken.arguments.push_back(*text);
  }
  return taken;
}
