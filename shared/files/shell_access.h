// Starts a program (and waits for it, reads its exit code or ends it), or calls one exported
// function of an extension library with one text argument.
#ifndef SHARED_FILES_SHELL_ACCESS_H_
#define SHARED_FILES_SHELL_ACCESS_H_

#include <string>

#include "platform/win/types.h"
#include "shared/paths/file_path.h"

class ShellAccess {
 public:
  // The function every script extension library exports to learn the current user's key.
  static const char kSetCurrentUserKey[];

  // Program mode.
  ShellAccess(const FilePath& program, const std::string& arguments);
  // Library mode: `function` of `library` is called with `argument`.
  ShellAccess(const FilePath& library, const std::string& function, const std::string& argument);
  ShellAccess(const ShellAccess&) = delete;
  ShellAccess& operator=(const ShellAccess&) = delete;
  virtual ~ShellAccess();

  virtual void SetArguments(const std::string& arguments);
  virtual void SetFunction(const std::string& function, const std::string& argument);
  virtual bool Execute();
  virtual void Wait();
  virtual bool IsFinished();
  virtual bool ExitWithCode();
  virtual bool Terminate();

  bool LoadModule();
  bool CallFunction();
  void FreeModule();
  win::DWORD GetExitCode();

 private:
  bool StartProgram();
  // Reads the exit code of the held process into the result; false when it cannot be read.
  bool ReadExitCode();
  void CloseProcess();

  FilePath path_;
  std::string function_;
  std::string arguments_;
  win::HANDLE process_ = nullptr;
  win::HMODULE module_ = nullptr;
  win::DWORD result_ = 0;
};

#endif  // SHARED_FILES_SHELL_ACCESS_H_
