#include "shared/files/default_file_names.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "platform/machine/drive_table.h"
#include "platform/win/environment.h"
#include "platform/win/paths.h"
#include "platform/win/tests/test_machine.h"
#include "shared/paths/install_path.h"

namespace {

constexpr char kDocuments[] = "C:\\Documents and Settings\\Ann\\My Documents";
constexpr char kInstall[] = "C:\\Program Files\\Varnell Tan";

machine::MachineTraits SalesPc() {
  machine::MachineTraits traits;
  traits.computer = "SALESPC";
  traits.user = "Ann";
  return traits;
}

// A host folder in which no file can be made, whoever the test runs as; undone at the end.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::filesystem::path& folder) : folder_(folder) {
    std::filesystem::permissions(
        folder_, std::filesystem::perms::owner_exec | std::filesystem::perms::owner_read);
    SetImmutable(true);
  }
  ~ReadOnlyFolder() {
    SetImmutable(false);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool Holds() const {
    const auto probe = folder_ / "probe";
    const bool created = static_cast<bool>(std::ofstream(probe));
    std::filesystem::remove(probe);
    return !created;
  }

 private:
  // The owner's permissions do not stop the superuser; the immutable flag does.
  void SetImmutable(bool on) {
    if (::geteuid() != 0)
      return;
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
      return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
  }

  std::filesystem::path folder_;
};

class DefaultFileNamesTest : public ::testing::Test {
 protected:
  DefaultFileNamesTest() : machine_(SalesPc()) {
    std::filesystem::create_directories(InstallHost());
    EXPECT_TRUE(InstallPath::GetInstance().SetPath(kInstall));
  }

  std::filesystem::path InstallHost() const {
    return machine_.c() / "Program Files" / "Varnell Tan";
  }

  static DefaultFileNames& Names() { return DefaultFileNames::GetInstance(); }

  win::testing::TestMachine machine_;
};

TEST_F(DefaultFileNamesTest, PathsByKindOfGivenName) {
  ASSERT_TRUE(win::SetEnvironmentVariable("VRNL_TEST_OUT", "E:\\Out"));
  // A rooted name takes the current drive.
  ASSERT_TRUE(win::SetCurrentDirectory(kDocuments));
  const std::string documents = kDocuments;
  struct Case {
    const char* given;
    bool translate;
    std::string expected;
  };
  const Case cases[] = {
      {"", false, documents + "\\%KYV_machine_name%%KYV_date%_%KYV_time%.kyv"},
      {"x", true, documents + "\\x.kyv"},
      {"x.dat", true, documents + "\\x.dat"},
      {"sub\\x", true, documents + "\\sub\\x.kyv"},
      {"\\Migrations\\x", true, "C:\\Migrations\\x.kyv"},
      {"D:\\Migrations\\x", true, "D:\\Migrations\\x.kyv"},
      {"\\\\server\\share\\x", true, "\\\\server\\share\\x.kyv"},
      // The kind is that of the translated name; the variable stays until translation is asked.
      {"%VRNL_TEST_OUT%\\x", false, "%VRNL_TEST_OUT%\\x.kyv"},
      {"%VRNL_TEST_OUT%\\x", true, "E:\\Out\\x.kyv"},
      {"%KYV_MACHINE_NAME%", true, documents + "\\SALESPC.kyv"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names().MakeKYVFilePath(c.given, c.translate, false), c.expected)
        << '"' << c.given << '"';
  }
  EXPECT_EQ(Names().MakeKYVFilePath("x", true, true), documents + "\\x.exe");
  win::SetEnvironmentVariable("VRNL_TEST_OUT", nullptr);
}

TEST_F(DefaultFileNamesTest, DefaultNamesOfEachFileType) {
  const std::string documents = kDocuments;
  const std::regex kyv_file(std::regex_replace(documents, std::regex(R"(\\)"), R"(\\)") +
                            R"(\\SALESPC[A-Z][a-z]+\d\d_\d{4}_\d{4}\.kyv)");
  const std::string kyv = Names().MakeKYVFilePath("", true, false);
  EXPECT_TRUE(std::regex_match(kyv, kyv_file)) << kyv;
  EXPECT_EQ(Names().MakeTemplateFilePath("", true), documents + "\\MyKYVTemplate.qmt");
  EXPECT_EQ(Names().MakeUndoFilePath("", true, false), documents + "\\SALESPC_KYVChanges.undo");
  EXPECT_EQ(Names().MakeUndoFilePath("", true, true), documents + "\\SALESPC_KYVChanges.exe");
  EXPECT_EQ(Names().MakeLogFilePath("", true),
            std::string(kInstall) + "\\Logs\\SALESPC_KYVEvent.log");
  EXPECT_EQ(Names().MakeLogFilePath("", false),
            std::string(kInstall) + "\\Logs\\%KYV_machine_name%_KYVEvent.log");
  // The probe leaves nothing behind in the install folder.
  EXPECT_TRUE(std::filesystem::is_empty(InstallHost()));
}

TEST_F(DefaultFileNamesTest, ReadOnlyInstallFolderSendsLogsToTheDocuments) {
  ReadOnlyFolder read_only(InstallHost());
  if (!read_only.Holds())
    GTEST_SKIP() << "this file system cannot make a folder read-only";
  const std::string logs = std::string(kDocuments) + "\\Logs";
  EXPECT_EQ(Names().GetLogFolder(false), logs);
  EXPECT_EQ(Names().MakeLogFilePath("", true), logs + "\\SALESPC_KYVEvent.log");
  EXPECT_EQ(Names().MakeLogFilePath("debug.txt", true), logs + "\\debug.txt");
}

TEST_F(DefaultFileNamesTest, InstallFolderOnANetworkDriveKeepsOnlyOtherLogs) {
  std::filesystem::create_directories(machine_.root() / "share" / "Suite");
  machine_.Link('n', "../share");
  machine::DriveRecord record;
  record.letter = 'N';
  record.type = machine::DriveType::kRemote;
  record.file_system = "NTFS";
  machine::SetDriveRecord(machine_.root(), record);
  ASSERT_TRUE(InstallPath::GetInstance().SetPath("N:\\Suite"));

  EXPECT_EQ(Names().GetLogFolder(false), "N:\\Suite\\Logs");
  EXPECT_EQ(Names().GetLogFolder(true), std::string(kDocuments) + "\\Logs");
  EXPECT_EQ(Names().MakeLogFilePath("a", true), std::string(kDocuments) + "\\Logs\\a.log");
}

TEST_F(DefaultFileNamesTest, ShortensPathsDirectlyInTheirFolder) {
  const std::string logs = std::string(kInstall) + "\\Logs";
  const std::string documents = kDocuments;
  EXPECT_EQ(Names().ShortenLogPath(logs + "\\SALESPC_KYVEvent.log"), "SALESPC_KYVEvent.log");
  EXPECT_EQ(Names().ShortenLogPath("c:\\program files\\varnell tan\\LOGS\\a.log"), "a.log");
  EXPECT_EQ(Names().ShortenLogPath(logs + "\\old\\a.log"), logs + "\\old\\a.log");
  EXPECT_EQ(Names().ShortenLogPath("D:\\a.log"), "D:\\a.log");
  EXPECT_EQ(Names().ShortenPersonalPath(documents + "\\x.kyv"), "x.kyv");
  EXPECT_EQ(Names().ShortenPersonalPath(logs + "\\x.kyv"), logs + "\\x.kyv");
}

}  // namespace
