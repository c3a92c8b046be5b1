/*
 * Opens a Registry on a copy of a folder in Wine's format and follows reads and writes through it
 * down to the files. The system hive has to be reached through its CurrentControlSet link, and the
 * user hive has to appear under the SID that its header names. Once the Registry is gone, the test
 * looks at what it left on disk.
 */
#include "platform/machine/machine_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/machine/error_numbers.h"
#include "platform/machine/machine_root.h"

namespace machine {
namespace {

// Decodes UTF-16 bytes, low byte first, up to the first null or the end of the data. A last odd
// byte is ignored, so 41 00 42 gives "A".
std::u16string TextOf(const RegValue& value) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
    char16_t c = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
    if (!c)
      break;
    text.push_back(c);
  }
  return text;
}

TEST(MachineRegistryTest, AWinePrefixReadsThroughItsLinksAndUserHeader) {
  auto dir = std::filesystem::temp_directory_path() /
             ("machine_registry_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "dosdevices");
  // The test writes to the registry, so it works on copies and the fixtures stay as they are.
  for (const char* name : {"system.reg", "user.reg"})
    std::filesystem::copy_file(
        std::filesystem::path(VRNL_SOURCE_DIR) / "fixtures/wine-style" / name, dir / name);
  {
    // Lives in a block of its own, so that its destructor has run before the files are checked.
    Registry registry(dir);
    EXPECT_EQ(registry.os(), OsVersion::kWinXp);
    RegValue value;
    ASSERT_EQ(registry.QueryValue(
                  RootKey::kLocalMachine,
                  {u"SYSTEM", u"CurrentControlSet", u"Control", u"ComputerName", u"ComputerName"},
                  u"ComputerName", &value),
              errors::ERROR_SUCCESS);
    EXPECT_EQ(TextOf(value), u"WINE-PC");
    SubkeyEntry entry;
    // The user's hive is the second subkey here, after the one at index 0.
    ASSERT_EQ(registry.EnumKey(RootKey::kUsers, {}, 1, &entry), errors::ERROR_SUCCESS);
    EXPECT_EQ(entry.name, u"S-1-5-21-1000-2000-3000-1000");
    ASSERT_EQ(registry.QueryValue(RootKey::kUsers, {entry.name, u"Software", u"Wine", u"Drivers"},
                                  u"Audio", &value),
              errors::ERROR_SUCCESS);
    EXPECT_EQ(TextOf(value), u"alsa");
    // A write through the link lands in the linked key.
    ASSERT_EQ(registry.SetValue(
                  RootKey::kLocalMachine,
                  {u"System", u"CurrentControlSet", u"Control", u"ComputerName", u"ComputerName"},
                  {u"Extra", 4, {1, 0, 0, 0}}),
              errors::ERROR_SUCCESS);
    // Reads by the link's target, so a write that had put a separate key in the link's place would
    // not be found.
    ASSERT_EQ(registry.QueryValue(
                  RootKey::kLocalMachine,
                  {u"System", u"ControlSet001", u"Control", u"ComputerName", u"ComputerName"},
                  u"Extra", &value),
              errors::ERROR_SUCCESS);
  }
  // Nothing changed in user.reg, so it is left as Wine wrote it.
  EXPECT_EQ(std::filesystem::file_size(dir / "user.reg"),
            std::filesystem::file_size(std::filesystem::path(VRNL_SOURCE_DIR) /
                                       "fixtures/wine-style/user.reg"));
  // The value set above went to system.reg, and no journal for it may remain after the Registry
  // has closed.
  EXPECT_FALSE(std::filesystem::exists(StateFolder(dir) / "journals" / "system.reg.journal"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace machine
