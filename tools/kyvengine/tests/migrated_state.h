// What a migration of Ann's template moves from source-xp to dest-xp, whichever way it goes: the
// registry values and files the destination then holds as the source had them. The data drive D:
// of source-xp maps to C: on dest-xp, whose D: is a CD-ROM.
#ifndef TOOLS_KYVENGINE_TESTS_MIGRATED_STATE_H_
#define TOOLS_KYVENGINE_TESTS_MIGRATED_STATE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/testing/sample_machines.h"

namespace kyvengine_testing {

struct MigratedValue {
  const char* key;
  const char* name;
  const char* data;
};
inline constexpr MigratedValue kMigratedValues[] = {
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
inline constexpr MigratedFile kMigratedFiles[] = {
    {"C:\\Documents and Settings\\Ann\\My Documents\\report.txt",
     "C:\\Documents and Settings\\Ann\\My Documents\\report.txt"},
    {"C:\\Documents and Settings\\Ann\\Desktop\\notes.txt",
     "C:\\Documents and Settings\\Ann\\Desktop\\notes.txt"},
    {"D:\\Projects\\plan.txt", "C:\\Projects\\plan.txt"},
};
// The undo file an apply on dest-xp leaves.
inline constexpr char kUndoFile[] =
    "C:\\Documents and Settings\\Ann\\My Documents\\DEST-PC_KYVChanges.undo";

inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The host file of a source-xp path on C: or on the data drive D:.
inline std::filesystem::path SourceFile(const std::filesystem::path& source,
                                        const std::string& path) {
  if (!path.starts_with("D:"))
    return engine_testing::DriveCPath(source, path);
  std::string relative = path.substr(3);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return source / "drive_d" / relative;
}

// Every value and file of the tables is on the destination as the source has it, or none is.
inline void ExpectMigrated(const std::filesystem::path& source,
                           const std::filesystem::path& destination,
                           bool migrated) {
  for (const MigratedValue& value : kMigratedValues) {
    EXPECT_EQ(engine_testing::RegistryValue(destination, value.key, value.name),
              migrated ? value.data : "")
        << value.key << "\\" << value.name;
  }
  for (const MigratedFile& file : kMigratedFiles) {
    const std::filesystem::path applied = engine_testing::DriveCPath(destination, file.destination);
    ASSERT_EQ(std::filesystem::exists(applied), migrated) << file.destination;
    if (migrated) {
      EXPECT_EQ(ReadHostFile(applied), ReadHostFile(SourceFile(source, file.source)));
    }
  }
  // A document that no selected type names stays behind.
  EXPECT_FALSE(std::filesystem::exists(engine_testing::DriveCPath(
      destination, "C:\\Documents and Settings\\Ann\\My Documents\\budget.csv")));
}

}  // namespace kyvengine_testing

#endif  // TOOLS_KYVENGINE_TESTS_MIGRATED_STATE_H_
