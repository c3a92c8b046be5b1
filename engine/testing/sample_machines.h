// The two sample machines of fixtures/make-sample-machines, made once for a suite, and the
// programs of this build run on them as a shell runs them: kyvengine for the command line,
// kyvsoap for SOAP requests as the wizard sends them, winmachine to read a machine.
#ifndef ENGINE_TESTING_SAMPLE_MACHINES_H_
#define ENGINE_TESTING_SAMPLE_MACHINES_H_

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace engine_testing {

// A program's exit status (-1 when it did not exit) and everything it printed.
struct ProgramOutcome {
  int status = -1;
  std::string output;
};

// Runs a shell command and waits for it alone: its output goes through a file, since programs it
// starts on a machine (the shell an apply restarts) may outlive it.
inline ProgramOutcome RunShell(const std::string& command) {
  ProgramOutcome outcome;
  char name[] = "/tmp/vrnl-outputXXXXXX";
  const int file = ::mkstemp(name);
  if (file < 0)
    return outcome;
  ::close(file);
  const int status = std::system(("(" + command + ") > '" + name + "' 2>&1 < /dev/null").c_str());
  outcome.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(name, std::ios::binary);
  outcome.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  ::unlink(name);
  return outcome;
}

// `text` in single quotes for the shell.
inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A program of this build's bin folder run on the machine `root`, each argument quoted.
inline ProgramOutcome RunProgram(const std::filesystem::path& root,
                                 const std::string& program,
                                 const std::vector<std::string>& arguments) {
  std::string command = "VRNL_MACHINE=" + ShellQuoted(root.string()) + " " +
                        ShellQuoted(VRNL_BINARY_DIR "/bin/" + program);
  for (const std::string& argument : arguments)
    command += " " + ShellQuoted(argument);
  return RunShell(command);
}

// The folder of the engine's programs, scripts, options and template ann.qmt on the sample
// machines.
inline constexpr char kEngineFolder[] = "C:\\Program Files\\VarnellTan Pro";

// kyvengine or kyvsoap run on `root` as a program of the engine's folder (VRNL_IMAGE), so that it
// reads the approvals and options that lie there.
inline ProgramOutcome RunEngineProgram(const std::filesystem::path& root,
                                       const std::string& program,
                                       const std::vector<std::string>& arguments) {
  std::string command = "VRNL_MACHINE=" + ShellQuoted(root.string()) + " VRNL_IMAGE=" +
                        ShellQuoted(std::string(kEngineFolder) + "\\" + program + ".exe") + " " +
                        ShellQuoted(VRNL_BINARY_DIR "/bin/" + program);
  for (const std::string& argument : arguments)
    command += " " + ShellQuoted(argument);
  return RunShell(command);
}

// The host path of a path on drive C: of the machine ("C:\\a\\b" -> root/drive_c/a/b).
inline std::filesystem::path DriveCPath(const std::filesystem::path& root,
                                        const std::string& windows_path) {
  std::filesystem::path host = root / "drive_c";
  std::size_t begin = 3;
  while (begin < windows_path.size()) {
    const std::size_t end = windows_path.find('\\', begin);
    host /= windows_path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    begin = end == std::string::npos ? windows_path.size() : end + 1;
  }
  return host;
}

// The data of one registry value of the machine as "reg query" prints it (a DWORD as "0xc");
// empty when the value does not exist.
inline std::string RegistryValue(const std::filesystem::path& root,
                                 const std::string& key,
                                 const std::string& value) {
  const ProgramOutcome query = RunShell(ShellQuoted(VRNL_BINARY_DIR "/bin/winmachine") + " reg " +
                                        ShellQuoted(root.string()) + " query " + ShellQuoted(key) +
                                        " /v " + ShellQuoted(value));
  const std::string& text = query.output;
  const std::size_t type = text.find("    REG_");
  if (query.status != 0 || type == std::string::npos)
    return std::string();
  const std::size_t data = text.find("    ", type + 4);
  if (data == std::string::npos)
    return std::string();
  const std::size_t end = text.find('\n', data);
  return text.substr(data + 4, end == std::string::npos ? std::string::npos : end - data - 4);
}

// A suite on the two sample machines, source-xp and dest-xp, made in a folder of their own (named
// by `prefix`, the process id and a count) and deleted after the suite. Both have the
// engine's servers registered and its scripts installed and approved.
class SampleMachinesTest : public ::testing::Test {
 protected:
  // Makes the machines anew when called again, in a new folder: a process that used a machine
  // root keeps what it mapped of it, so new machines never take the place of old ones.
  static bool MakeMachines(const std::string& prefix) {
    std::error_code ignored;
    if (dir_)
      std::filesystem::remove_all(*dir_, ignored);
    delete dir_;
    dir_ = new std::filesystem::path(
        std::filesystem::temp_directory_path() /
        (prefix + std::to_string(::getpid()) + "-" + std::to_string(++made_)));
    std::filesystem::remove_all(*dir_);
    const std::string command = VRNL_SOURCE_DIR "/fixtures/make-sample-machines '" +
                                dir_->string() + "' " VRNL_BINARY_DIR "/bin/winmachine >/dev/null";
    return std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (dir_)
      std::filesystem::remove_all(*dir_, ignored);
    delete dir_;
    dir_ = nullptr;
  }

  static std::filesystem::path Source() { return *dir_ / "source-xp"; }
  static std::filesystem::path Destination() { return *dir_ / "dest-xp"; }
  // The folder of the engine's programs on the machine `root`.
  static std::filesystem::path EngineFolder(const std::filesystem::path& root) {
    return DriveCPath(root, kEngineFolder);
  }

  // The two machines ready for a Real-Time migration between them: both engines listen on
  // `tcp_port` and search on the port above it, never the defaults, so that tests running at the
  // same time do not meet; and dest-xp holds source-xp's compiled scripts, so that the two
  // engines find their scripts alike.
  static void PrepareRealTime(int tcp_port) {
    namespace fs = std::filesystem;
    for (const fs::path& root : {Source(), Destination()}) {
      const ProgramOutcome set =
          RunEngineProgram(root, "kyvsoap",
                           {"SetOption=<Name>TCP Port</Name><Type>INTEGER</Type><Value>" +
                                std::to_string(tcp_port) + "</Value>",
                            "SetOption=<Name>UDP Port</Name><Type>INTEGER</Type><Value>" +
                                std::to_string(tcp_port + 1) + "</Value>"});
      ASSERT_EQ(set.status, 0) << set.output;
    }
    for (const char* folder : {"System Scripts", "Application Scripts"}) {
      for (const fs::directory_entry& file :
           fs::directory_iterator(EngineFolder(Source()) / folder))
        if (file.path().extension() == ".kyvsym")
          fs::copy_file(file.path(), EngineFolder(Destination()) / folder / file.path().filename(),
                        fs::copy_options::overwrite_existing);
    }
  }

 private:
  inline static std::filesystem::path* dir_ = nullptr;
  inline static int made_ = 0;
};

}  // namespace engine_testing

#endif  // ENGINE_TESTING_SAMPLE_MACHINES_H_
