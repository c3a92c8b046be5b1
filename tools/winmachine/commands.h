// The subcommands of winmachine. Each takes the arguments after its name and returns the exit
// status; bad input throws UsageError (exit status 2) before anything is changed.
#ifndef TOOLS_WINMACHINE_COMMANDS_H_
#define TOOLS_WINMACHINE_COMMANDS_H_

#include <stdexcept>
#include <string>
#include <vector>

namespace winmachine {

using Arguments = std::vector<std::string>;

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

int RunCreate(const Arguments& args);
int RunReg(const Arguments& args);
int RunLs(const Arguments& args);
int RunDrive(const Arguments& args);
int RunBoot(const Arguments& args);
int RunProgram(const Arguments& args);
int RunUser(const Arguments& args);
int RunGroup(const Arguments& args);
int RunJoin(const Arguments& args);
int RunAddress(const Arguments& args);
int RunRun(const Arguments& args);

// Points the process at the machine root `dir`; UsageError when it is not one.
void UseMachine(const std::string& dir);
// Command-line text (UTF-8) in the machine's ANSI code page; UsageError when it cannot be.
std::string ToAnsi(const std::string& text);
std::string ToUtf8(const std::string& ansi);

}  // namespace winmachine

#endif  // TOOLS_WINMACHINE_COMMANDS_H_
