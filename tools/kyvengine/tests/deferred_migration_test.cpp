// A Deferred migration between the two sample machines, each run by programs of its own: Ann's
// settings and documents are stored on source-xp into a KYV file, which is copied to dest-xp and
// applied there, first through SOAP requests as the wizard sends them (on each media the engine
// offers), then through the command line, which also undoes the apply, and last as a
// self-extracting file that dest-xp starts, whose shell runs the list it carries.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "deploy/shell/testing/record_file.h"
#include "engine/testing/sample_machines.h"
#include "platform/machine/machine_root.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "shared/files/running_process.h"
#include "tools/kyvengine/tests/migrated_state.h"
#include "tools/kyvengine/tests/soap_run.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;
using engine_testing::kEngineFolder;
using engine_testing::ProgramOutcome;
using engine_testing::RegistryValue;
using engine_testing::RunEngineProgram;

// "secret1" as a client sends it, enciphered with the engine's key: the password the command
// line's runs give as text.
constexpr char kPassword[] = "<Password>rzRVpxjfAAg=</Password>";
constexpr char kWrongPassword[] = "<Password>AQIDBAUGBwg=</Password>";

constexpr char kBanner[] = "Talvora Systems Varnell Tan File";
// The extractor shell in front of a self-extracting file.
constexpr std::size_t kShellSize = 405604;

using kyvengine_testing::kMigratedFiles;
using kyvengine_testing::ReadHostFile;
using kyvengine_testing::Soap;

// Starts the machine's file `path` as Windows starts a program and waits for it (five minutes at
// most).
ProgramOutcome RunStarted(const fs::path& root, const std::string& path) {
  return engine_testing::RunProgram(root, "winmachine",
                                    {"run", root.string(), "\"" + path + "\"", "--timeout", "300"});
}

class DeferredMigrationTest : public engine_testing::SampleMachinesTest {
 protected:
  // Each migration starts from machines of its own.
  void SetUp() override { ASSERT_TRUE(MakeMachines("vrnl-deferred-")); }

  static void CopyKYVFile() {
    fs::copy_file(DriveCPath(Source(), "C:\\Migration\\ann.kyv"),
                  DriveCPath(Destination(), "C:\\ann.kyv"), fs::copy_options::overwrite_existing);
  }

  static void ExpectMigrated(bool migrated) {
    kyvengine_testing::ExpectMigrated(Source(), Destination(), migrated);
  }
};

TEST_F(DeferredMigrationTest, SoapRequestsStoreOnTheSourceAndApplyOnTheDestination) {
  const ProgramOutcome stored =
      Soap(Source(), {std::string("CreateKYVFile=<Path>C:\\Migration\\ann.kyv</Path>") + kPassword,
                      "LoadTemplate=<Path>" + std::string(kEngineFolder) + "\\ann.qmt</Path>",
                      "StartMigrating=<Wait>true</Wait>"});
  ASSERT_EQ(stored.status, 0) << stored.output;
  CopyKYVFile();

  // A wrong password is refused with 86 and applies nothing.
  const ProgramOutcome refused = Soap(
      Destination(), {std::string("CheckStorageSecurity=<Path>C:\\ann.kyv</Path>") + kWrongPassword,
                      std::string("LoadKYVFile=<Path>C:\\ann.kyv</Path>") + kWrongPassword,
                      "StartMigrating=<Wait>true</Wait>"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.output.find("<faultcode>86</faultcode>"), std::string::npos) << refused.output;
  ExpectMigrated(false);

  const ProgramOutcome applied =
      Soap(Destination(), {std::string("CheckStorageSecurity=<Path>C:\\ann.kyv</Path>") + kPassword,
                           std::string("LoadKYVFile=<Path>C:\\ann.kyv</Path>") + kPassword,
                           "StartMigrating=<Wait>true</Wait>"});
  ASSERT_EQ(applied.status, 0) << applied.output;
  ExpectMigrated(true);
}

// How a client sets up the KYV file of each media, and what "StartMigrating" leaves on the source.
struct Media {
  const char* name;
  bool self_extracting;  // "Create Self Extracting KYV File?"
  const char* create;    // the children of "CreateKYVFile" before the password
  const char* stored;    // the file the store leaves: ".exe" once self-extracting
  bool segmented;        // header flag 4: the segment form
  bool removable;        // on the removable drive E: of the source, moved to F: of dest-xp
};
constexpr Media kMedia[] = {
    {"DefaultMedia", false,
     "<Path>C:\\Migration\\ann.kyv</Path><MediaType>Default media</MediaType>",
     "C:\\Migration\\ann.kyv", true, false},
    {"FlatFile", false, "<Path>C:\\Migration\\ann.kyv</Path><MediaType>FlatFile</MediaType>",
     "C:\\Migration\\ann.kyv", false, false},
    {"Spanned", false,
     "<Path>E:\\ann.kyv</Path><MediaType>Spanning</MediaType><SpanningSizeKB>16</SpanningSizeKB>",
     "E:\\ann.kyv", true, true},
    {"SelfExtracting", true, "<Path>C:\\Migration\\ann.kyv</Path>", "C:\\Migration\\ann.exe", true,
     false},
};

void PrintTo(const Media& media, std::ostream* out) {
  *out << media.name;
}

class DeferredMediaTest : public DeferredMigrationTest,
                          public ::testing::WithParamInterface<Media> {
 protected:
  // A removable drive whose disk is the machine's folder "disk".
  static void AddRemovableDrive(const fs::path& root, const std::string& letter) {
    fs::create_directories(root / "disk");
    const ProgramOutcome added =
        engine_testing::RunProgram(root, "winmachine",
                                   {"drive", root.string(), letter, "--type", "removable",
                                    "--target", "disk", "--fs", "FAT32"});
    ASSERT_EQ(added.status, 0) << added.output;
  }

  static std::string SetOption(const char* name, const char* type, const std::string& value) {
    return std::string("SetOption=<Name>") + name + "</Name><Type>" + type + "</Type><Value>" +
           value + "</Value>";
  }
};

// Each media is stored on source-xp through "StartMigrating" and applied from on dest-xp: the same
// registry values and files arrive. The run summary goes to the source's debug log.
TEST_P(DeferredMediaTest, IsStoredAndAppliedThroughStartMigrating) {
  const Media& media = GetParam();
  if (media.removable)
    AddRemovableDrive(Source(), "E:");
  // The template brings options of its own, the media's among them: once it is loaded, the client
  // names the media again for the same executor (Modify keeps its selections) and sets the rest.
  const std::string create = std::string("CreateKYVFile=") + media.create + kPassword;
  const ProgramOutcome stored = Soap(
      Source(), {create, "LoadTemplate=<Path>" + std::string(kEngineFolder) + "\\ann.qmt</Path>",
                 create + "<Modify>true</Modify>",
                 SetOption("Create Self Extracting KYV File?", "BOOLEAN",
                           media.self_extracting ? "true" : "false"),
                 SetOption("Compression usage", "INTEGER", "1"),
                 SetOption("Debug log enabled?", "BOOLEAN", "true"),
                 SetOption("Debug log level", "INTEGER", "2"),
                 SetOption("Debug log path", "STRING", "C:\\Logs\\debug.log"),
                 "StartMigrating=<Wait>true</Wait>"});
  ASSERT_EQ(stored.status, 0) << stored.output;

  // The file as the media lays it out; a self-extracting one is the ".exe" behind the shell.
  const std::string path = media.stored;
  const fs::path file =
      media.removable ? Source() / "disk" / "ann.kyv" : DriveCPath(Source(), path);
  const std::string bytes = ReadHostFile(file);
  const std::size_t header = media.self_extracting ? kShellSize : 0;
  ASSERT_GT(bytes.size(), header + 64) << file;
  EXPECT_EQ(bytes.compare(header, sizeof kBanner - 1, kBanner), 0);
  const unsigned flags = static_cast<unsigned char>(bytes[header + 52]);
  EXPECT_EQ((flags & 4) != 0, media.segmented);
  EXPECT_EQ((flags & 8) != 0, media.self_extracting);
  if (media.self_extracting) {
    EXPECT_EQ(bytes.substr(0, kShellSize),
              ReadHostFile(VRNL_BINARY_DIR "/bin/ExtractorShell.exe").substr(0, kShellSize));
    EXPECT_FALSE(fs::exists(DriveCPath(Source(), "C:\\Migration\\ann.kyv")));
  }
  if (media.removable) {
    // Spans of 16 KB: the first file and numbered ones after it.
    for (const char* span : {"ann.kyv002.skyv", "ann.kyv003.skyv"})
      EXPECT_TRUE(fs::exists(Source() / "disk" / span)) << span;
  }

  // The run summary, each line an engine text and its value.
  const std::string log = ReadHostFile(DriveCPath(Source(), "C:\\Logs\\debug.log"));
  const std::string files = "Number of files: " + std::to_string(std::size(kMigratedFiles));
  for (const std::string& line :
       {std::string("Start Time: "), std::string("End Time: "), std::string("Total Time: 00:0"),
        files + "\r\n", std::string("Number of registry values: "),
        std::string("Compression Setting: Quickest ")})
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;

  // The disk, or the file, goes to dest-xp, which applies it.
  std::string applied_path = "C:\\" + fs::path(file).filename().string();
  if (media.removable) {
    AddRemovableDrive(Destination(), "F:");
    for (const auto& entry : fs::directory_iterator(Source() / "disk"))
      fs::copy_file(entry.path(), Destination() / "disk" / entry.path().filename());
    applied_path = "F:\\ann.kyv";
  } else {
    fs::copy_file(file, DriveCPath(Destination(), applied_path));
  }
  const ProgramOutcome applied =
      Soap(Destination(), {"LoadKYVFile=<Path>" + applied_path + "</Path>" + kPassword,
                           "StartMigrating=<Wait>true</Wait>"});
  ASSERT_EQ(applied.status, 0) << applied.output;
  ExpectMigrated(true);
}

INSTANTIATE_TEST_SUITE_P(EachMedia,
                         DeferredMediaTest,
                         ::testing::ValuesIn(kMedia),
                         [](const ::testing::TestParamInfo<Media>& info) {
                           return std::string(info.param.name);
                         });

// A store whose drive runs out of room ends in a fault (112: the file cannot be completed) and
// removes what it wrote; a file cut short like it is refused on the destination, where nothing is
// applied.
TEST_F(DeferredMigrationTest, AStoreThatRunsOutOfRoomFailsAndItsFileIsNeverApplied) {
  fs::create_directories(Source() / "small");
  const ProgramOutcome added =
      engine_testing::RunProgram(Source(), "winmachine",
                                 {"drive", Source().string(), "F:", "--type", "fixed", "--target",
                                  "small", "--free-limit", "20000"});
  ASSERT_EQ(added.status, 0) << added.output;
  const ProgramOutcome stored =
      Soap(Source(), {std::string("CreateKYVFile=<Path>F:\\ann.kyv</Path>") + kPassword,
                      "LoadTemplate=<Path>" + std::string(kEngineFolder) + "\\ann.qmt</Path>",
                      "StartMigrating=<Wait>true</Wait>"});
  EXPECT_EQ(stored.status, 1);
  EXPECT_NE(stored.output.find("<faultcode>112</faultcode>"), std::string::npos) << stored.output;
  // The failed creation leaves no file behind; a copy of one cut short the same way is refused.
  EXPECT_FALSE(fs::exists(Source() / "small" / "ann.kyv"));
  ASSERT_EQ(RunEngineProgram(Source(), "kyvengine",
                             {"/D", "C:\\ann.kyv", "/T", "ann.qmt", "/PASSWORD", "secret1"})
                .status,
            0);
  const std::string whole = ReadHostFile(DriveCPath(Source(), "C:\\ann.kyv"));
  std::ofstream(DriveCPath(Destination(), "C:\\ann.kyv"), std::ios::binary)
      << whole.substr(0, 20000);
  const ProgramOutcome applied =
      Soap(Destination(), {std::string("LoadKYVFile=<Path>C:\\ann.kyv</Path>") + kPassword,
                           "StartMigrating=<Wait>true</Wait>"});
  // The load finds invalid data (13) and makes no executor, so nothing can be started (5023).
  EXPECT_EQ(applied.status, 1);
  for (const char* fault : {"<faultcode>13</faultcode>", "<faultcode>5023</faultcode>"})
    EXPECT_NE(applied.output.find(fault), std::string::npos) << fault << applied.output;
  ExpectMigrated(false);
}

TEST_F(DeferredMigrationTest, TheCommandLineCreatesAppliesAndUndoes) {
  const ProgramOutcome created =
      RunEngineProgram(Source(), "kyvengine",
                       {"/D", "C:\\Migration\\ann.kyv", "/T", "ann.qmt", "/PASSWORD", "secret1"});
  ASSERT_EQ(created.status, 0) << created.output;
  CopyKYVFile();

  // The password given as text opens with its enciphered form in a request, and with no other.
  const ProgramOutcome checked =
      Soap(Destination(), {std::string("CheckStorageSecurity=<Path>C:\\ann.kyv</Path>") + kPassword,
                           std::string("LoadKYVFile=<Path>C:\\ann.kyv</Path>") + kPassword});
  EXPECT_EQ(checked.status, 0) << checked.output;
  const ProgramOutcome wrong =
      Soap(Destination(),
           {std::string("CheckStorageSecurity=<Path>C:\\ann.kyv</Path>") + kWrongPassword});
  EXPECT_NE(wrong.output.find("<faultcode>86</faultcode>"), std::string::npos) << wrong.output;

  const ProgramOutcome refused =
      RunEngineProgram(Destination(), "kyvengine", {"/A", "C:\\ann.kyv", "/PASSWORD", "secret2"});
  EXPECT_EQ(refused.status, 1) << refused.output;
  ExpectMigrated(false);

  const ProgramOutcome applied =
      RunEngineProgram(Destination(), "kyvengine", {"/A", "C:\\ann.kyv", "/PASSWORD", "secret1"});
  ASSERT_EQ(applied.status, 0) << applied.output;
  ExpectMigrated(true);

  const std::string undo_file = kyvengine_testing::kUndoFile;
  ASSERT_TRUE(fs::exists(DriveCPath(Destination(), undo_file)));
  const ProgramOutcome undone = RunEngineProgram(Destination(), "kyvengine", {"/UNDO", undo_file});
  ASSERT_EQ(undone.status, 0) << undone.output;
  ExpectMigrated(false);
}

// kyvengine /A on `root` as the engine's program, not waited for: its process id.
pid_t StartApply(const fs::path& root, const std::string& file) {
  std::vector<std::string> environment = {
      "VRNL_MACHINE=" + root.string(),
      "VRNL_IMAGE=" + std::string(kEngineFolder) + "\\kyvengine.exe"};
  for (char** variable = environ; *variable; ++variable) {
    const std::string text = *variable;
    if (!text.starts_with("VRNL_MACHINE=") && !text.starts_with("VRNL_IMAGE="))
      environment.push_back(text);
  }
  std::vector<char*> envp;
  for (std::string& text : environment)
    envp.push_back(text.data());
  envp.push_back(nullptr);
  const std::string program = VRNL_BINARY_DIR "/bin/kyvengine";
  const pid_t pid = fork();
  if (pid == 0) {
    if (FILE* null = std::fopen("/dev/null", "r+")) {
      for (int fd : {0, 1, 2})
        dup2(fileno(null), fd);
    }
    execle(program.c_str(), "kyvengine", "/A", file.c_str(), "/PASSWORD", "secret1", nullptr,
           envp.data());
    _exit(127);
  }
  return pid;
}

std::size_t CountFiles(const fs::path& folder) {
  std::error_code ec;
  std::size_t count = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    ++count;
  return count;
}

// An apply killed while it writes the files of a folder leaves its undo file as it was at that
// moment; /UNDO with it puts back the files the apply replaced and removes those it created, and
// the settings it had applied.
TEST_F(DeferredMigrationTest, AnApplyKilledMidwayIsUndoneWithTheUndoFileItLeft) {
  constexpr int kFiles = 1500;
  constexpr int kReplaced = 40;
  const std::string folder = "C:\\Documents and Settings\\Ann\\My Documents\\Many";
  const fs::path source = DriveCPath(Source(), folder);
  const fs::path destination = DriveCPath(Destination(), folder);
  fs::create_directories(source);
  fs::create_directories(destination);
  const auto name = [](int i) { return "f" + std::to_string(10000 + i) + ".txt"; };
  for (int i = 0; i < kFiles; ++i)
    std::ofstream(source / name(i), std::ios::binary) << "moved file " << i << "\r\n";
  // Older than the source's files, which replace them.
  for (int i = 0; i < kReplaced; ++i) {
    std::ofstream(destination / name(i), std::ios::binary) << "before " << i;
    fs::last_write_time(destination / name(i),
                        fs::file_time_type::clock::now() - std::chrono::hours(48));
  }
  std::ofstream(destination / "kept.txt", std::ios::binary) << "only on dest-xp";
  const ProgramOutcome created =
      RunEngineProgram(Source(), "kyvengine",
                       {"/D", "C:\\Migration\\ann.kyv", "/T", "ann.qmt", "/PASSWORD", "secret1"});
  ASSERT_EQ(created.status, 0) << created.output;
  CopyKYVFile();

  const pid_t apply = StartApply(Destination(), "C:\\ann.kyv");
  ASSERT_GT(apply, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  std::size_t present = 0;
  while ((present = CountFiles(destination)) < kReplaced + 1 + kFiles / 5 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(apply, SIGKILL);
  int status = 0;
  ::waitpid(apply, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the apply ended before it was killed";
  present = CountFiles(destination);
  ASSERT_LT(present, static_cast<std::size_t>(kFiles + 1)) << "every file had landed";
  EXPECT_EQ(ReadHostFile(destination / name(0)), "moved file 0\r\n");

  const std::string undo_file = kyvengine_testing::kUndoFile;
  ASSERT_TRUE(fs::exists(DriveCPath(Destination(), undo_file)));
  const ProgramOutcome undone = RunEngineProgram(Destination(), "kyvengine", {"/UNDO", undo_file});
  ASSERT_EQ(undone.status, 0) << undone.output;
  ExpectMigrated(false);
  for (int i = 0; i < kReplaced; ++i)
    EXPECT_EQ(ReadHostFile(destination / name(i)), "before " + std::to_string(i)) << name(i);
  EXPECT_EQ(ReadHostFile(destination / "kept.txt"), "only on dest-xp");
  EXPECT_EQ(CountFiles(destination), static_cast<std::size_t>(kReplaced + 1));
}

// kyvengine /SE on source-xp builds a file whose run list is the library installer, a recorder and
// the engine's command line; started on dest-xp from Ann's desktop, the shell extracts them, runs
// each in the extraction folder with its placeholders replaced and the resume command in RunOnce
// while it runs, and the command line applies the file it came in. Nothing is left behind but the
// installer, which goes on running after its signal.
TEST_F(DeferredMigrationTest, ASelfExtractingFileAppliesItselfThroughTheShell) {
  const fs::path engine_folder = DriveCPath(Source(), kEngineFolder);
  const fs::path shipped = engine_folder / "Self Extractor Files";
  fs::create_directories(shipped / "LibInst");
  fs::copy_file(VRNL_BINARY_DIR "/bin/sfx_libinst_stub", shipped / "LibInst" / "Setup.exe");
  fs::copy_file(VRNL_BINARY_DIR "/bin/sfx_recorder", engine_folder / "recorder.exe");
  // A section is used when the yes/no option of its name is yes: the engine turns the library
  // installer's on itself; the recorder's is named after one the sample machines have on.
  std::ofstream(shipped / "SelfExtractingFileList.ini", std::ios::binary)
      << "[Self Extracting Include KYV Library Installer]\r\n"
         "Launch=Self Extractor Files\\LibInst\\Setup.exe\r\n"
         "Installer=Self Extractor Files\\LibInst\\Setup.exe\r\n"
         "[Undo log enabled?]\r\n"
         "Launch=recorder.exe\r\n"
         "Parameters=%ThisFile% %TempDir% %WinDir%\r\n"
         "Recorder=recorder.exe\r\n"
         "[Main]\r\n"
         "Launch=kyvengine.exe\r\n"
         "Engine=kyvengine.exe\r\n"
         "Approvals=Settings.xml\r\n"
         "Options=VRNLOptions.xml\r\n"
         "SystemScripts=System Scripts\r\n"
         "ApplicationScripts=Application Scripts\r\n";
  const ProgramOutcome created =
      RunEngineProgram(Source(), "kyvengine", {"/SE", "C:\\Migration\\ann.exe", "/T", "ann.qmt"});
  ASSERT_EQ(created.status, 0) << created.output;

  const std::string file = "C:\\Documents and Settings\\Ann\\Desktop\\ann.exe";
  fs::copy_file(DriveCPath(Source(), "C:\\Migration\\ann.exe"), DriveCPath(Destination(), file));
  const ProgramOutcome ran = RunStarted(Destination(), file);
  ASSERT_EQ(ran.status, 0) << ran.output;
  // The installer's step ended at its signal: the stub runs on until it is released.
  machine::SetCurrentRoot(Destination());
  EXPECT_TRUE(RunningProcess("Setup.exe").IsRunning());
  if (win::HANDLE release =
          win::OpenEvent(win::EVENT_MODIFY_STATE, win::FALSE, "LibInstallerStubRelease")) {
    win::SetEvent(release);
    win::CloseHandle(release);
  }

  // installer|command line|working folder|PickupSFX while it ran
  const std::vector<std::vector<std::string>> records = extractorshell_testing::ReadRecords(
      DriveCPath(Destination(), extractorshell_testing::kRecordFile));
  ASSERT_EQ(records.size(), 2u);
  ASSERT_EQ(records[0].size(), 4u);
  ASSERT_EQ(records[1].size(), 4u);
  const std::string folder = records[1][2];
  const std::string temp = "C:\\Documents and Settings\\Ann\\Local Settings\\Temp";
  EXPECT_TRUE(folder.starts_with(temp + "\\Extract")) << folder;
  const auto resume = [&](int step) {
    return "\"" + file + "\" /SFXRunOnce" + std::to_string(step) + " /SFXTemp \"" + folder + "\"";
  };
  EXPECT_EQ(records[0][0], "installer");
  EXPECT_EQ(records[0][2], folder);
  EXPECT_EQ(records[0][3], resume(0));
  EXPECT_EQ(records[1][0], "recorder");
  EXPECT_EQ(records[1][1],
            "\"" + folder + "\\recorder.exe\" " + file + " " + folder + " C:\\WINDOWS");
  EXPECT_EQ(records[1][3], resume(2));
  ExpectMigrated(true);

  const char kRunOnce[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
  EXPECT_EQ(RegistryValue(Destination(), kRunOnce, "PickupSFX"), "");
  EXPECT_EQ(RegistryValue(Destination(), kRunOnce, "CleanupSFX"), "");
  EXPECT_FALSE(fs::exists(DriveCPath(Destination(), folder)));
}

}  // namespace
