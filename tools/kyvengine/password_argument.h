// The connection password of kyvengine's command line, kept out of sight: the value of /PASSWORD
// (or /S), or the bare password after /W or with /C, is wiped from the process's own argument
// strings as soon as it is read, so that the process list never shows it; "/PASSWORD -" takes it from the first line of standard input and
// "/PASSWORDFILE PATH" from the first line of a host file, so that it need never be typed on a
// command line at all.
#ifndef TOOLS_KYVENGINE_PASSWORD_ARGUMENT_H_
#define TOOLS_KYVENGINE_PASSWORD_ARGUMENT_H_

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The arguments the engine is handed, the password among them as "/PASSWORD" and its value;
// `error` says why there are none (a password file or input that has no line).
struct PasswordArguments {
  std::vector<std::string> arguments;
  std::optional<std::string> error;
};

// Reads argv[1] .. argv[argc - 1], wiping every password value in argv itself; `input` is read
// for "/PASSWORD -".
PasswordArguments TakePasswordArguments(int argc, char** argv, std::FILE* input);

#endif  // TOOLS_KYVENGINE_PASSWORD_ARGUMENT_H_
