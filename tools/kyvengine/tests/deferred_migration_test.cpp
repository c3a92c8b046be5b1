// A Deferred migration between the two sample machines, each run by programs of its own: Ann's
// settings and documents are stored on source-xp into a KYV file, which is copied to dest-xp and
// applied there, first through SOAP requests as the wizard sends them, then through the command
// line, which also undoes the apply.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/testing/sample_machines.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;
using engine_testing::kEngineFolder;
using engine_testing::ProgramOutcome;
using engine_testing::RegistryValue;
using engine_testing::RunEngineProgram;

// "secret1" as a client sends it, enciphered with the engine's key.
constexpr char kPassword[] = "<Password>vkWS2ZOU5cg=</Password>";
constexpr char kWrongPassword[] = "<Password>AQIDBAUGBwg=</Password>";

// What the apply changes on dest-xp: the data drive D: of source-xp maps to C:, dest-xp's D: being
// a CD-ROM.
struct MigratedValue {
  const char* key;
  const char* name;
  const char* data;
};
constexpr MigratedValue kMigratedValues[] = {
    {"HKCU\\Software\\Sample Vendor\\Editor\\Settings", "Font", "Courier New"},
    {"HKCU\\Software\\Sample Vendor\\Editor\\Settings", "FontSize", "0xc"},
    {"HKCU\\Software\\Sample Vendor\\Editor\\Recent", "File2", "C:\\Projects\\plan.txt"},
    {"HKCU\\Software\\Sample Vendor\\Spreadsheet\\Options", "AutoSave", "0xa"},
    {"HKCU\\Control Panel\\Colors", "Background", "0 78 152"},
    {"HKCU\\Control Panel\\Mouse", "DoubleClickSpeed", "500"},
    {"HKCU\\Environment", "PROJECTS", "C:\\Projects"},
};
struct MigratedFile {
  const char* source;
  const char* destination;
};
constexpr MigratedFile kMigratedFiles[] = {
    {"C:\\Documents and Settings\\Ann\\My Documents\\report.txt",
     "C:\\Documents and Settings\\Ann\\My Documents\\report.txt"},
    {"C:\\Documents and Settings\\Ann\\Desktop\\notes.txt",
     "C:\\Documents and Settings\\Ann\\Desktop\\notes.txt"},
    {"D:\\Projects\\plan.txt", "C:\\Projects\\plan.txt"},
};

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DeferredMigrationTest : public engine_testing::SampleMachinesTest {
 protected:
  // Each migration starts from machines of its own.
  void SetUp() override { ASSERT_TRUE(MakeMachines("vrnl-deferred-")); }

  // The host file of a source path on C: or on the data drive D:.
  static fs::path SourceFile(const std::string& path) {
    if (!path.starts_with("D:"))
      return DriveCPath(Source(), path);
    std::string relative = path.substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return Source() / "drive_d" / relative;
  }

  static ProgramOutcome Soap(const fs::path& root, const std::vector<std::string>& requests) {
    return RunEngineProgram(root, "kyvsoap", requests);
  }

  static void CopyKYVFile() {
    fs::copy_file(DriveCPath(Source(), "C:\\Migration\\ann.kyv"),
                  DriveCPath(Destination(), "C:\\ann.kyv"), fs::copy_options::overwrite_existing);
  }

  // Every value and file of the table is on dest-xp as the source had it, or none is.
  static void ExpectMigrated(bool migrated) {
    for (const MigratedValue& value : kMigratedValues) {
      EXPECT_EQ(RegistryValue(Destination(), value.key, value.name), migrated ? value.data : "")
          << value.key << "\\" << value.name;
    }
    for (const MigratedFile& file : kMigratedFiles) {
      const fs::path applied = DriveCPath(Destination(), file.destination);
      ASSERT_EQ(fs::exists(applied), migrated) << file.destination;
      if (migrated) {
        EXPECT_EQ(ReadHostFile(applied), ReadHostFile(SourceFile(file.source)));
      }
    }
    // A document that no selected type names stays behind.
    EXPECT_FALSE(fs::exists(
        DriveCPath(Destination(), "C:\\Documents and Settings\\Ann\\My Documents\\budget.csv")));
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

TEST_F(DeferredMigrationTest, TheCommandLineCreatesAppliesAndUndoes) {
  const ProgramOutcome created =
      RunEngineProgram(Source(), "kyvengine",
                       {"/D", "C:\\Migration\\ann.kyv", "/T", "ann.qmt", "/PASSWORD", "secret1"});
  ASSERT_EQ(created.status, 0) << created.output;
  CopyKYVFile();

  const ProgramOutcome refused =
      RunEngineProgram(Destination(), "kyvengine", {"/A", "C:\\ann.kyv", "/PASSWORD", "secret2"});
  EXPECT_EQ(refused.status, 1) << refused.output;
  ExpectMigrated(false);

  const ProgramOutcome applied =
      RunEngineProgram(Destination(), "kyvengine", {"/A", "C:\\ann.kyv", "/PASSWORD", "secret1"});
  ASSERT_EQ(applied.status, 0) << applied.output;
  ExpectMigrated(true);

  const std::string undo_file =
      "C:\\Documents and Settings\\Ann\\My Documents\\DEST-PC_KYVChanges.undo";
  ASSERT_TRUE(fs::exists(DriveCPath(Destination(), undo_file)));
  const ProgramOutcome undone = RunEngineProgram(Destination(), "kyvengine", {"/UNDO", undo_file});
  ASSERT_EQ(undone.status, 0) << undone.output;
  ExpectMigrated(false);
}

}  // namespace
