/*
 * Starts, watches and ends processes through Win32-style calls on top of posix_spawn, waitpid and
 * signals. A requested name becomes a list of Windows paths, each is matched to a host program
 * through the mapping table or the suite's own programs, and the child receives its image path and
 * command line in environment variables. A detached thread reaps each child and marks its object
 * as ended, while processes opened by id are polled. Exit codes go into the process table, shared
 * under the sync lock, and a code found there takes precedence over the host's status.
 */
#include "platform/win/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/machine/atomic_file.h"
#include "platform/machine/machine_root.h"
#include "platform/win/current_directory.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/library.h"
#include "platform/win/path_resolver.h"
#include "platform/win/process_table.h"
#include "platform/win/sync_lock.h"
#include "platform/win/waitable.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace fs = std::filesystem;

namespace win {

// One object per watched process, shared by its handles and, for a child, by its reaper thread.
// `ended` and `exit_code` change under the sync lock, and `child` decides who notices the end:
// Reap for a child, a check in IsSignaled for others.
class ProcessObject : public Waitable {
 public:
  // Made with the sync lock held; the process's entry lives in the current machine's namespace.
  ProcessObject(ProcessKey key, bool child)
      : key(key), child(child), ns(CurrentMachineNamespace()) {}

  bool IsSignaled(DWORD) override {
    // Nobody reports the end of a process that is not treated as a child, so it is discovered
    // here. Its host status is not available, and 0 stands in when the process table holds no exit
    // code.
    if (!ended && !child && !IsProcessAlive(key))
      End(0);
    return ended;
  }
  bool Acquire(DWORD) override { return false; }
  // A child's waiters can sleep without a limit because Reap calls End, which notifies them;
  // others have to look again at intervals.
  DWORD PollInterval() const override { return child ? INFINITE : kSharedPollMs; }

  // With the sync lock held: the process has ended; an exit code it recorded wins.
  void End(DWORD host_code) {
    // The host status keeps only the low 8 bits of an exit code, so 300 would arrive as 44, and a
    // killed process has no exit status at all. That is why the table is asked first.
    auto entry = FindProcess(key, ns);
    exit_code = entry && entry->exited ? entry->exit_code : host_code;
    ended = true;
    NotifySyncChange();
  }

  const ProcessKey key;
  const bool child;
  // Fixed at construction, so later lookups and exit records go to the namespace the object was
  // made in.
  MachineNamespace* const ns;
  bool ended = false;
  DWORD exit_code = STILL_ACTIVE;
};

namespace {

// `windows` is the path the child is told it runs as; `host` is the file that is really started.
struct Program {
  std::string windows;
  fs::path host;
};

fs::path ProgramTableFile() {
  return machine::StateFolder(machine::CurrentRoot()) / "programs";
}

std::vector<std::pair<std::string, std::string>> ReadProgramTable() {
  std::vector<std::pair<std::string, std::string>> table;
  // Each line holds a Windows path, a tab and a host path. A missing file gives an empty table,
  // and lines without a tab are skipped.
  std::ifstream in(ProgramTableFile());
  std::string line;
  while (std::getline(in, line)) {
    auto tab = line.find('\t');
    if (tab != std::string::npos)
      table.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return table;
}

std::string FullWindowsPath(const std::string& path) {
  auto parsed = ParseWindowsPath(path);
  // A path that cannot be parsed comes back unchanged, so callers always have a text to compare.
  return parsed ? parsed->Text() : path;
}

// The full path with the names its existing components are stored under, so that a short (8.3)
// form of a path matches its long form.
std::string LongWindowsPath(const std::string& path) {
  auto resolved = ResolvePath(path);
  return resolved ? resolved->windows.Text() : FullWindowsPath(path);
}

bool IsElfExecutable(const fs::path& file) {
  return IsHostBinary(file) && access(file.c_str(), X_OK) == 0;
}

bool IsScript(const fs::path& file) {
  // A file that is unreadable or shorter than two bytes leaves zeros here and is no script.
  char start[2] = {};
  std::ifstream(file, std::ios::binary).read(start, 2);
  return start[0] == '#' && start[1] == '!';
}

// The suite's programs: those beside the calling program and those in the suite's bin folder.
bool IsSuiteProgram(const fs::path& host) {
  std::error_code ec;
  // Symbolic links are resolved first, so what counts is the folder of the real file, not that of
  // a link to it.
  fs::path folder = fs::canonical(host, ec).parent_path();
  if (ec || !IsElfExecutable(host))
    return false;
  for (const fs::path& suite : {fs::read_symlink("/proc/self/exe", ec).parent_path(),
                                PlatformLibraryFolder().parent_path() / "bin"}) {
    // Compares the folders themselves rather than their spelling, so different paths to one folder
    // match.
    if (fs::equivalent(folder, suite, ec))
      return true;
  }
  return false;
}

// Whether `file` starts with the bytes of the host program `program`.
bool StartsWithProgram(const fs::path& file, const fs::path& program) {
  std::error_code ec;
  const std::uintmax_t length = fs::file_size(program, ec);
  // An empty program would be a prefix of every file, so it is refused. `ec` is tested again at
  // the end because a failed file_size returns the largest possible value, which would pass the
  // length comparison.
  if (ec || length == 0 || fs::file_size(file, ec) < length || ec)
    return false;
  std::ifstream a(file, std::ios::binary);
  std::ifstream b(program, std::ios::binary);
  std::vector<char> left(64 * 1024);
  std::vector<char> right(left.size());
  for (std::uintmax_t done = 0; done < length;) {
    // Compares in pieces of at most 64 KiB: a program of 150000 bytes takes two of 65536 and a
    // last one of 18928.
    const auto piece =
        static_cast<std::streamsize>(std::min<std::uintmax_t>(left.size(), length - done));
    if (!a.read(left.data(), piece) || !b.read(right.data(), piece) ||
        !std::equal(left.begin(), left.begin() + piece, right.begin()))
      return false;
    done += static_cast<std::uintmax_t>(piece);
  }
  return true;
}

fs::path SuiteBinFolder() {
  return PlatformLibraryFolder().parent_path() / "bin";
}

// The suite program a file of the machine runs as: a self-extracting file (the installed
// extractor shell followed by its payload) runs that shell, and a copy of a suite program (as a
// self-extracting file extracts them) runs that program. The machine's file itself never runs.
std::optional<fs::path> SuiteProgramRunBy(const fs::path& file) {
  const fs::path shell = SuiteBinFolder() / "ExtractorShell.exe";
  // Only the beginning has to match here, because the payload follows the shell; the search below
  // also requires equal sizes.
  if (IsSuiteProgram(shell) && StartsWithProgram(file, shell))
    return shell;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec)
    return std::nullopt;
  // Comparing sizes first avoids reading most candidates. If the folder cannot be opened, the loop
  // has no entries and no program is found.
  for (const fs::directory_entry& entry : fs::directory_iterator(SuiteBinFolder(), ec)) {
    std::error_code entry_error;
    if (entry.is_regular_file(entry_error) && entry.file_size(entry_error) == size &&
        !entry_error && IsSuiteProgram(entry.path()) && StartsWithProgram(file, entry.path()))
      return entry.path();
  }
  return std::nullopt;
}

// The host program a full Windows path runs; sets `error` when there is none.
std::optional<fs::path> ProgramAt(const std::string& windows, DWORD* error) {
  // The mapping table comes before the file system, so a mapping can cover a path with or without
  // a file behind it.
  for (const auto& [mapped, host] : ReadProgramTable()) {
    if (NamesEqual(LongWindowsPath(mapped), LongWindowsPath(windows))) {
      // A matching entry settles the search even when its host file cannot run; no later rule is
      // tried.
      if (IsHostExecutable(host))
        return fs::path(host);
      *error = ERROR_FILE_NOT_FOUND;
      return std::nullopt;
    }
  }
  auto resolved = ResolvePath(windows);
  if (!resolved) {
    *error = GetLastError();
    return std::nullopt;
  }
  // An existing file is either a suite program, a file that stands for one, or refused as a bad
  // format. Only paths without a file reach the ".exe" rule below.
  if (resolved->exists && !resolved->is_directory) {
    if (IsSuiteProgram(resolved->host))
      return resolved->host;
    if (auto program = SuiteProgramRunBy(resolved->host))
      return program;
    *error = ERROR_BAD_EXE_FORMAT;
    return std::nullopt;
  }
  // "X.exe" reaches the suite's program "X".
  std::string name = resolved->host.filename().string();
  // The length test keeps a bare ".exe" from leaving an empty name. For "setup.exe", 9 characters,
  // the first 5 give "setup".
  if (name.size() > 4 && NamesEqual(name.substr(name.size() - 4), ".exe")) {
    fs::path plain = resolved->host.parent_path() / name.substr(0, name.size() - 4);
    std::error_code ec;
    if (fs::is_regular_file(plain, ec)) {
      if (IsSuiteProgram(plain))
        return plain;
      *error = ERROR_BAD_EXE_FORMAT;
      return std::nullopt;
    }
  }
  *error = resolved->parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  return std::nullopt;
}

std::string WithExeExtension(const std::string& name) {
  auto slash = name.find_last_of("\\/");
  auto base = slash == std::string::npos ? name : name.substr(slash + 1);
  // Only the last component is searched for a dot: "C:\v1.2\tool" becomes "C:\v1.2\tool.exe",
  // while "tool.dat" stays as it is.
  return base.find('.') == std::string::npos ? name + ".exe" : name;
}

std::string FolderOf(const std::string& windows) {
  auto slash = windows.find_last_of('\\');
  // The result has no trailing backslash, so "C:\tool.exe" gives "C:"; FindProgram puts the
  // separator back.
  return slash == std::string::npos ? windows : windows.substr(0, slash);
}

std::optional<Program> FindProgram(const std::string& requested, DWORD* error) {
  std::string name = WithExeExtension(requested);
  std::vector<std::string> candidates;
  // A name with a folder or drive part is tried at that one place. A bare name is searched in
  // order: the calling program's folder, the current directory, system32, then the Windows folder.
  if (name.find_first_of("\\/:") != std::string::npos) {
    candidates.push_back(FullWindowsPath(name));
  } else {
    char program[MAX_PATH] = {};
    GetModuleFileName(nullptr, program, MAX_PATH);
    for (const std::string& folder :
         {FolderOf(program), CurrentDirectory(), std::string("C:\\WINDOWS\\system32"),
          std::string("C:\\WINDOWS")}) {
      candidates.push_back(FullWindowsPath(folder + "\\" + name));
    }
  }
  *error = ERROR_FILE_NOT_FOUND;
  for (const auto& windows : candidates) {
    DWORD candidate_error = ERROR_FILE_NOT_FOUND;
    if (auto host = ProgramAt(windows, &candidate_error))
      return Program{windows, *host};
    // Any error other than "not found" ends the search, so an unusable file in an early folder is
    // not passed over for one of the same name further on.
    if (candidate_error != ERROR_FILE_NOT_FOUND && candidate_error != ERROR_PATH_NOT_FOUND) {
      *error = candidate_error;
      return std::nullopt;
    }
    // Only a name with a path can report ERROR_PATH_NOT_FOUND; a searched name that is nowhere
    // gives ERROR_FILE_NOT_FOUND.
    if (candidates.size() == 1)
      *error = candidate_error;
  }
  return std::nullopt;
}

std::vector<std::string> EnvironmentOf(const void* block,
                                       const Program& program,
                                       const std::string& command_line) {
  std::vector<std::string> variables;
  if (block) {
    // The block is a run of NUL-terminated entries closed by an empty one: "A=1\0B=2\0\0" yields
    // two variables.
    for (const char* entry = static_cast<const char*>(block); *entry;
         entry += std::strlen(entry) + 1)
      variables.emplace_back(entry);
  } else {
    for (char** entry = environ; *entry; ++entry)
      variables.emplace_back(*entry);
  }
  // Removes inherited or caller-supplied copies first, so the child finds no second, stale value
  // beside those added below.
  std::erase_if(variables, [](const std::string& variable) {
    return variable.starts_with("VRNL_MACHINE=") || variable.starts_with("VRNL_IMAGE=") ||
           variable.starts_with("VRNL_COMMAND_LINE=");
  });
  // If the current root cannot be determined, the child is started without VRNL_MACHINE.
  try {
    variables.push_back("VRNL_MACHINE=" + machine::CurrentRoot().string());
  } catch (const machine::MachineError&) {
  }
  variables.push_back("VRNL_IMAGE=" + program.windows);
  variables.push_back("VRNL_COMMAND_LINE=" + command_line);
  return variables;
}

// The pointers lead into the strings of `texts`, which must stay alive and unchanged until the
// spawn is done. The final null ends the array, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Holds its own reference, so the object survives even if the caller closes every handle at once.
// The wait runs without the sync lock, which is taken only to publish the result.
void Reap(std::shared_ptr<ProcessObject> process) {
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so it is repeated.
  while (waitpid(process->key.pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child that did not exit by itself counts as code 1, unless End finds a recorded code.
  DWORD code = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 1;
  std::lock_guard lock(SyncMutex());
  process->End(code);
}

// The arguments a host program was started with, quoted where Windows would need quotes.
std::string HostCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string line;
  std::string arg;
  while (std::getline(in, arg, '\0')) {
    if (!line.empty())
      line += ' ';
    // An empty argument also needs quotes, or it would vanish from the line. The arguments `tool`
    // and `a b` become `tool "a b"`.
    if (arg.empty() || arg.find_first_of(" \t\"") != std::string::npos) {
      std::string quoted;
      for (char c : arg)
        quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
      arg = "\"" + quoted + "\"";
    }
    line += arg;
  }
  return line;
}

// The command line the parent handed CreateProcess, taken from the environment when the library
// loads and removed from it, so that host programs this one starts do not inherit it.
const std::string& CommandLineFromParent() {
  static const std::string line = [] {
    const char* value = std::getenv("VRNL_COMMAND_LINE");
    // The text is copied before unsetenv, which may invalidate the pointer getenv returned.
    std::string text = value ? value : HostCommandLine();
    unsetenv("VRNL_COMMAND_LINE");
    return text;
  }();
  return line;
}

// What counts is the initialiser, which runs CommandLineFromParent during static initialisation
// rather than at the first GetCommandLine.
const bool command_line_taken = !CommandLineFromParent().empty();

// The object is made once and deliberately never destroyed, so it stays usable while static
// destructors run. The first call takes the sync lock, which is why callers look up a process
// before locking.
std::shared_ptr<ProcessObject> CurrentProcessObject() {
  static auto* process = [] {
    std::lock_guard lock(SyncMutex());
    return new std::shared_ptr<ProcessObject>(
        std::make_shared<ProcessObject>(CurrentProcessKey(), false));
  }();
  return *process;
}

std::shared_ptr<ProcessObject> LookupProcess(HANDLE handle) {
  // The pseudo handle is answered here, before the handle table is consulted.
  if (handle == GetCurrentProcess())
    return CurrentProcessObject();
  return LookupHandleAs<ProcessObject>(handle);
}

}  // namespace

std::shared_ptr<Waitable> CurrentProcessWaitable() {
  return CurrentProcessObject();
}

HANDLE GetCurrentProcess() {
  return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

const char* GetCommandLine() {
  return CommandLineFromParent().c_str();
}

DWORD GetCurrentProcessId() {
  return static_cast<DWORD>(getpid());
}

DWORD GetProcessId(HANDLE process) {
  auto object = LookupProcess(process);
  return object ? static_cast<DWORD>(object->key.pid) : 0;
}

// Skips the program name, in which quotes protect blanks, and the blanks after it: `"C:\my
// apps\x.exe" /s` leaves `/s`. The result is a view into the caller's text and lives no longer
// than that.
std::string_view CommandLineArguments(std::string_view line) {
  std::size_t at = 0;
  for (bool quoted = false; at < line.size(); ++at) {
    if (line[at] == '"')
      quoted = !quoted;
    else if (!quoted && line[at] == ' ')
      break;
  }
  line.remove_prefix(at);
  while (!line.empty() && line.front() == ' ')
    line.remove_prefix(1);
  return line;
}

std::vector<std::string> CommandLineToArgs(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    if (i >= line.size())
      return args;
    std::string word;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      // Backslashes are special only in front of a quote, so a whole run is counted before
      // deciding what it means.
      std::size_t slashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++slashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        // Each pair gives one backslash, and an odd one makes the quote literal: three backslashes
        // and a quote give `\"`, while two give `\` and the quote opens or closes a quoted part.
        word.append(slashes / 2, '\\');
        if (slashes % 2) {
          word += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          // Inside quotes, two quotes in a row stand for one literal quote and the quoted part
          // continues.
          word += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        word.append(slashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')))
          word += line[i++];
      }
    }
    // Reached for an empty word too, so `""` yields an empty argument.
    args.push_back(std::move(word));
  }
}

// The unnamed parameters (security attributes, handle inheritance, creation flags and startup
// information) have no effect.
BOOL CreateProcess(const char* application_name,
                   char* command_line,
                   SECURITY_ATTRIBUTES*,
                   SECURITY_ATTRIBUTES*,
                   BOOL,
                   DWORD,
                   void* environment,
                   const char* current_directory,
                   STARTUPINFO*,
                   PROCESS_INFORMATION* information) {
  std::string line = command_line ? command_line : "";
  std::vector<std::string> args = CommandLineToArgs(line);
  // The application name decides which program runs; the child's arguments still come from the
  // command line, whose first word names the program only when no application name is given.
  std::string requested = application_name && *application_name ? application_name
                          : args.empty()                        ? std::string()
                                                                : args.front();
  if (requested.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = ERROR_FILE_NOT_FOUND;
  std::optional<Program> program;
  std::optional<ResolvedPath> folder;
  try {
    program = FindProgram(requested, &error);
    if (program && current_directory && *current_directory) {
      folder = ResolvePath(current_directory);
      // The program has been found at this point, so this error value alone tells the check below
      // that the directory is unusable.
      if (!folder || !folder->exists || !folder->is_directory)
        error = ERROR_DIRECTORY;
    }
  } catch (const machine::MachineError&) {
    error = ERROR_PATH_NOT_FOUND;
  }
  if (!program || error == ERROR_DIRECTORY) {
    SetLastError(error);
    return FALSE;
  }
  if (args.empty())
    args.push_back(program->windows);
  std::vector<std::string> variables = EnvironmentOf(environment, *program, line);
  auto argv = Pointers(args);
  auto envp = Pointers(variables);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The directory is changed in the child only; the caller keeps its own.
  if (folder)
    posix_spawn_file_actions_addchdir_np(&actions, folder->host.c_str());
  pid_t pid = 0;
  int spawned =
      posix_spawn(&pid, program->host.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    SetLastError(spawned == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The child is not reaped before its reaper starts, so its key can be read even when it has
  // already ended.
  ProcessKey key = LookupProcessKey(pid, true);
  std::shared_ptr<ProcessObject> process;
  {
    // The constructor needs the sync lock. The table entry is written before the reaper thread
    // starts, so End can find it however soon the child finishes.
    std::lock_guard lock(SyncMutex());
    process = std::make_shared<ProcessObject>(key, true);
    RecordProcess(key, static_cast<std::int32_t>(getpid()), program->windows);
  }
  std::thread(Reap, process).detach();
  if (information) {
    // Both handles refer to the same object, so waiting on the thread handle waits for the
    // process, and each has to be closed.
    information->hProcess = InsertHandle(process);
    information->hThread = InsertHandle(process);
    information->dwProcessId = static_cast<DWORD>(pid);
    information->dwThreadId = static_cast<DWORD>(pid);
  }
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code) {
  auto object = LookupProcess(process);
  if (!object)
    return FALSE;
  if (!exit_code) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(SyncMutex());
  // Called for its side effect: it notices the end of a process that has no reaper.
  object->IsSignaled(0);
  *exit_code = object->ended ? object->exit_code : STILL_ACTIVE;
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exit_code) {
  auto object = LookupProcess(process);
  if (!object)
    return FALSE;
  // A process ending itself records its code, releases the lock and leaves through _exit, which
  // skips exit handlers and static destructors.
  if (object->key == CurrentProcessKey()) {
    {
      std::lock_guard lock(SyncMutex());
      RecordExit(object->key, exit_code, object->ns);
    }
    _exit(static_cast<int>(exit_code));
  }
  std::lock_guard lock(SyncMutex());
  if (object->ended || !IsProcessAlive(object->key)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The code must be recorded before the kill. With 7 as the code, Reap sees a death by signal and
  // passes 1 to End, which then finds 7 in the table and reports that.
  RecordExit(object->key, exit_code, object->ns);
  kill(object->key.pid, SIGKILL);
  return TRUE;
}

// Requested access and inheritance are ignored, and only processes listed in the process table can
// be opened. The object counts as no child, even for one this process started, so its end is found
// by polling.
HANDLE OpenProcess(DWORD, BOOL, DWORD process_id) {
  std::shared_ptr<ProcessObject> process;
  {
    std::lock_guard lock(SyncMutex());
    if (auto entry = FindProcessById(static_cast<std::int32_t>(process_id)))
      process = std::make_shared<ProcessObject>(entry->process, false);
  }
  if (!process) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return InsertHandle(process);
}

void ExitProcess(UINT exit_code) {
  {
    // The lock is released before std::exit, which runs exit handlers and static destructors that
    // may need it.
    std::lock_guard lock(SyncMutex());
    RecordExit(CurrentProcessKey(), exit_code);
  }
  std::exit(static_cast<int>(exit_code));
}

BOOL GetBinaryType(const char* application_name, DWORD* binary_type) {
  if (!application_name || !binary_type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string windows = FullWindowsPath(application_name);
  DWORD error = ERROR_FILE_NOT_FOUND;
  std::optional<fs::path> program;
  std::optional<ResolvedPath> resolved;
  try {
    // A program that can run here is reported as 32-bit without looking at its header; `resolved`
    // serves only paths that have no such program.
    program = ProgramAt(windows, &error);
    resolved = ResolvePath(windows);
  } catch (const machine::MachineError&) {
    error = ERROR_PATH_NOT_FOUND;
  }
  if (program) {
    *binary_type = SCS_32BIT_BINARY;
    return TRUE;
  }
  if (!resolved || !resolved->exists || resolved->is_directory) {
    SetLastError(resolved && resolved->is_directory ? ERROR_BAD_EXE_FORMAT : error);
    return FALSE;
  }
  // A Windows program file of the machine: its header tells its kind.
  std::ifstream in(resolved->host, std::ios::binary);
  std::string header(0x400, '\0');
  in.read(header.data(), static_cast<std::streamsize>(header.size()));
  // Shrinks the buffer to the bytes really read, so the size tests below hold for short files.
  header.resize(static_cast<std::size_t>(in.gcount()));
  std::string name = resolved->host.filename().string();
  auto extension = name.size() >= 4 ? FoldName(name.substr(name.size() - 4)) : std::string();
  // The extension decides alone here, before any content is looked at.
  if (extension == FoldName(".pif")) {
    *binary_type = SCS_PIF_BINARY;
    return TRUE;
  }
  if (header.size() >= 2 && header.compare(0, 2, "MZ") == 0) {
    std::uint32_t pe = 0;
    // The offset of the newer header is the 4 bytes at 0x3C, so the file must have at least 0x40
    // bytes to hold it. It stays 0 otherwise, which leads to the DOS case.
    if (header.size() >= 0x40)
      std::memcpy(&pe, header.data() + 0x3C, 4);
    if (pe != 0 && pe + 0x1A <= header.size() &&
        header.compare(pe, 4, std::string("PE\0\0", 4)) == 0) {
      std::uint16_t magic = 0;
      // The field follows the 4-byte signature and the 20-byte file header, hence 0x18. The value
      // 0x20B marks the 64-bit PE32+ format.
      std::memcpy(&magic, header.data() + pe + 0x18, 2);
      *binary_type = magic == 0x20B ? SCS_64BIT_BINARY : SCS_32BIT_BINARY;
    } else if (pe != 0 && pe + 2 <= header.size() && header.compare(pe, 2, "NE") == 0) {
      *binary_type = SCS_WOW_BINARY;
    } else {
      *binary_type = SCS_DOS_BINARY;
    }
    return TRUE;
  }
  // A .com file without an "MZ" header has no signature to test, so its name decides.
  if (extension == FoldName(".com")) {
    *binary_type = SCS_DOS_BINARY;
    return TRUE;
  }
  SetLastError(ERROR_BAD_EXE_FORMAT);
  return FALSE;
}

std::vector<std::pair<std::string, std::string>> ProgramMappings() {
  return ReadProgramTable();
}

bool IsHostExecutable(const std::string& file) {
  std::error_code ec;
  // Scripts are accepted as targets of a mapping, whereas IsSuiteProgram takes binaries only.
  return fs::is_regular_file(file, ec) && access(file.c_str(), X_OK) == 0 &&
         (IsHostBinary(file) || IsScript(file));
}

bool SetProgramMapping(const std::string& windows_path, const std::string& host_executable) {
  try {
    fs::path file = ProgramTableFile();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // The lock is on a file of its own, because the table file is rewritten while the lock is
    // held.
    int lock_fd = open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock_fd < 0)
      return false;
    // Held from reading to writing, so that two processes adding mappings at once do not lose each
    // other's entry.
    flock(lock_fd, LOCK_EX);
    auto table = ReadProgramTable();
    std::string full = FullWindowsPath(windows_path);
    // Drops an earlier mapping of the same path, so the new one replaces it. The host file is not
    // checked here; ProgramAt does that when the mapping is used.
    std::erase_if(
        table, [&](const auto& entry) { return NamesEqual(FullWindowsPath(entry.first), full); });
    table.emplace_back(full, host_executable);
    std::string text;
    for (const auto& [windows, host] : table)
      text += windows + '\t' + host + '\n';
    bool written = machine::WriteFileAtomically(file, text);
    // Closing the descriptor also releases the lock.
    close(lock_fd);
    return written;
  } catch (const machine::MachineError&) {
    return false;
  }
}

}  // namespace win
