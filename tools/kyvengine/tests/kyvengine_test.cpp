// kyvengine run as a shell runs it, on a sample machine with the engine registered.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/machine/machine_setup.h"
#include "tools/kyvengine/command_line_text.h"

namespace {

// Runs the kyvengine program through a shell and checks the exit status and printed text a caller
// would see; one test calls the argument helpers directly instead. The suite setup builds one
// machine folder and registers the component servers on it, and the fixture's tests then share
// that folder until the teardown removes it. Each run names its machine root through VRNL_MACHINE,
// so a test can also point the program at another folder.
struct Outcome {
  int status;
  std::string output;
};

class KyvengineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_dir_ =
        std::filesystem::temp_directory_path() / ("vrnl-kyvengine-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by an earlier run may have this name.
    std::filesystem::remove_all(machine_dir_);
    machine::CreateMachine(machine_dir_, machine::MachineTraits{});
    for (const char* server : {"VrnlXmlParser", "KYVScript", "TalvoraStatusImpl", "KYVShortcutMap",
                               "KYVSecurity", "KYVXMLAccess", "KYVEngineImpl"}) {
      // Neighbouring literals are joined at compile time, so the VRNL_ macros must be string
      // literals. The single quotes keep blanks in a path together, but the path itself may not
      // contain one.
      const std::string command = "VRNL_MACHINE='" + machine_dir_.string() +
                                  "' '" VRNL_REGSVR32 "' /s 'Z:" VRNL_COMPONENTS_DIR "/" + server +
                                  ".so' > /dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << server;
    }
  }

  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(machine_dir_, ignored);
  }

  // Runs kyvengine with `arguments` (already quoted for the shell) on `root`.
  static Outcome Run(const std::string& arguments, const std::filesystem::path& root) {
    // Both output streams reach the pipe, and a read from standard input meets its end at once
    // instead of waiting.
    const std::string command = "VRNL_MACHINE='" + root.string() + "' '" VRNL_KYVENGINE "' " +
                                arguments + " 2>&1 < /dev/null";
    // -1 lies outside the exit codes 0 to 255, so a failed start matches no expected status.
    Outcome outcome{-1, std::string()};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
      return outcome;
    std::array<char, 4096> buffer{};
    for (std::size_t read; (read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
      outcome.output.append(buffer.data(), read);
    const int status = ::pclose(pipe);
    // A shell ended by a signal gives -1, and so does a failed pclose.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }

  static std::filesystem::path machine_dir_;
};

std::filesystem::path KyvengineTest::machine_dir_;

TEST(KyvengineArgumentsTest, ArgumentsWithBlanksAreQuoted) {
  // The empty argument needs its quotes, or it would vanish from the joined line.
  EXPECT_EQ(JoinArguments({"/A", "C:\\My Files\\f.kyv", "/Q", ""}),
            "/A \"C:\\My Files\\f.kyv\" /Q \"\"");
  EXPECT_TRUE(AsksForHelp({"-help"}));
  EXPECT_TRUE(AsksForHelp({"/?"}));
  EXPECT_FALSE(AsksForHelp({"/HX", "H"}));
}

TEST_F(KyvengineTest, HelpPrintsTheUsageText) {
  const Outcome outcome = Run("/H", machine_dir_);
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("Command line help was requested"), std::string::npos)
      << outcome.output;
  EXPECT_NE(outcome.output.find("/UNDO"), std::string::npos) << outcome.output;
}

TEST_F(KyvengineTest, ABadCommandLineExitsTwoWithTheErrorOnOneLine) {
  const Outcome outcome = Run("/W /W", machine_dir_);
  EXPECT_EQ(outcome.status, 2) << outcome.output;
  // The newlines in the searched text pin the message to a whole line.
  EXPECT_NE(outcome.output.find("\nkyvengine: invalid command line: /W used more than once\n"),
            std::string::npos)
      << outcome.output;
  EXPECT_NE(outcome.output.find("Command line help was requested"), std::string::npos);
}

TEST_F(KyvengineTest, AFolderThatIsNoMachineRootExitsTwoWithOneLine) {
  // Appending to the string names a sibling, outside the shared machine folder.
  const std::filesystem::path empty = machine_dir_.string() + "-empty";
  std::filesystem::create_directories(empty);
  const Outcome outcome = Run("/A f.kyv", empty);
  std::filesystem::remove_all(empty);
  EXPECT_EQ(outcome.status, 2);
  // The first newline is also the last character: in "abc\n" both sides are 3.
  EXPECT_EQ(outcome.output.find('\n'), outcome.output.size() - 1) << outcome.output;
}

TEST_F(KyvengineTest, AFailedRunExitsOneWithTheErrorAndNeverShowsThePassword) {
  const Outcome outcome = Run("/C SOURCE-PC /T t.xml /PASSWORD secret12", machine_dir_);
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("error 2: The system cannot find the file specified."),
            std::string::npos)
      << outcome.output;
  EXPECT_EQ(outcome.output.find("secret12"), std::string::npos) << outcome.output;
}

}  // namespace
