// A batch file of "SET " lines, such as the AUTOEXEC.BAT that Windows 9x runs at start-up. A
// change keeps the file's own way of building a variable: a PATH extended line by line stays so.
#ifndef SHARED_PATHS_ENVIRONMENT_FILE_H_
#define SHARED_PATHS_ENVIRONMENT_FILE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/paths/file_path.h"

class EnvironmentFile {
 public:
  // The lines that build a variable's current value.
  struct Entry {
    int count = 0;      // lines of the chain
    int first = 0;      // the chain's first line
    std::string value;  // the value after expansion
  };
  // By upper-cased name.
  using Index = std::map<std::string, Entry>;

  // The most DOS gives the environment: every "NAME=value" entry with its terminator.
  static constexpr std::size_t kEnvironmentSize = 32768;

  explicit EnvironmentFile(const FilePath& path) : path_(path) {}
  EnvironmentFile(const EnvironmentFile&) = delete;
  EnvironmentFile& operator=(const EnvironmentFile&) = delete;
  virtual ~EnvironmentFile() = default;

  // The machine's start-up batch file, made on first use: the registry's BootAutoexecFile, else
  // "autoexec.bat" in its BootDir, else "C:\autoexec.bat".
  static EnvironmentFile& Autoexec();
  // Drops the process's start-up batch file, so that the next use finds it again (a process that
  // moves to another machine).
  static void ForgetAutoexec();

  // "SET name=value" or "PATH value": true with the name and value; false for any other line.
  static bool ParseSetLine(const std::string& line, std::string* name, std::string* value);

  const FilePath& GetPath() const { return path_; }
  bool IsLoaded() const { return loaded_; }
  const std::vector<std::string>& GetLines() const { return lines_; }

  bool Load();
  bool Save() const;
  void Clear();
  void AddLine(const std::string& line);
  void EraseLine(int position);

  // The expanded value, or empty.
  std::string GetValue(const std::string& name);
  bool SetValue(const std::string& name, const std::string& value);
  bool DeleteValue(const std::string& name);
  const Index& GetIndex();
  // True when a line was refused because its variable did not fit in the environment (the
  // thread's last error is then ERROR_NOT_ENOUGH_MEMORY after the index is built).
  bool IsOutOfSpace();
  const Entry* FindEntry(const std::string& name);

 private:
  void BuildIndex();
  // The upper-cased name of the variable a line sets; empty when it sets none.
  static std::string SetName(const std::string& line);
  void ReplaceChainStart(const Entry& entry, const std::string& name, const std::string& value);
  bool RemoveChainLine(const Entry& entry,
                       const std::string& upper_name,
                       const std::string& value_a,
                       const std::string& value_b);

  FilePath path_;
  bool loaded_ = false;
  std::vector<std::string> lines_;
  Index index_;
  bool index_valid_ = false;
  bool out_of_space_ = false;
};

#endif  // SHARED_PATHS_ENVIRONMENT_FILE_H_
