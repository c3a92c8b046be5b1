#include "engine/storage/database_registry_key.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/storage/database_access_client.h"
#include "engine/storage/database_registry_key_iterator.h"
#include "engine/storage/tests/database_access_fixture.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/paths/registry_value.h"

namespace {

using engine_testing::DatabaseAccessMachineTest;

constexpr char kSample[] = "HKLM\\SOFTWARE\\Sample";

using Entry = std::tuple<std::string, win::DWORD, std::string>;

// Reads a key's subkey names and values, through the server when `client` is given.
struct KeyContents {
  std::vector<std::string> sub_keys;
  std::vector<Entry> values;
  // Compares order as well as content, so both routes must list the names in the same sequence.
  bool operator==(const KeyContents&) const = default;
};

KeyContents ReadKey(const std::string& path, const DatabaseAccessClient* client) {
  DatabaseRegistryKey key(path, client);
  EXPECT_TRUE(key.Open(win::KEY_READ)) << path;
  KeyContents contents;
  for (auto it = key.BeginSubKeys(); it != key.EndSubKeys(); ++it)
    contents.sub_keys.push_back(it->GetName());
  for (auto it = key.BeginValues(); it != key.EndValues(); ++it) {
    EXPECT_TRUE(it.IsValid());
    const RegistryValue& value = *it;
    // Built with an explicit length, so NULs and binary data take part in the comparison.
    contents.values.emplace_back(
        value.GetName(), value.GetType(),
        std::string(reinterpret_cast<const char*>(value.GetData()), value.GetSize()));
  }
  return contents;
}

class DatabaseRegistryKeyTest : public DatabaseAccessMachineTest {
 protected:
  void SetUp() override {
    DatabaseAccessMachineTest::SetUp();
    ASSERT_TRUE(RegisterStandIn());
    client_ = std::make_unique<DatabaseAccessClient>();
    ASSERT_TRUE(client_->HasInterface());
  }

  // HKLM\SOFTWARE\Sample: two subkeys (one with a long name), a default value, a text, a number
  // and a binary value of size 0.
  static void MakeSample() {
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKey(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Sample", &key),
              win::ERROR_SUCCESS);
    for (const char* name : {"a", "a subkey whose name is longer than reported"}) {
      win::HKEY sub = nullptr;
      win::RegCreateKey(key, name, &sub);
      win::RegCloseKey(sub);
    }
    auto set = [key](const char* name, win::DWORD type, const void* data, win::DWORD size) {
      win::RegSetValueEx(key, name, 0, type, static_cast<const win::BYTE*>(data), size);
    };
    set("", win::REG_SZ, "default", 8);
    set("a value name longer than reported", win::REG_SZ, "text", 5);
    const win::DWORD number = 42;
    set("number", win::REG_DWORD, &number, sizeof(number));
    set("empty", win::REG_BINARY, nullptr, 0);
    win::RegCloseKey(key);
  }

  std::unique_ptr<DatabaseAccessClient> client_;
};

TEST_F(DatabaseRegistryKeyTest, ReadsTheSameThroughTheSystemAndTheServer) {
  MakeSample();
  const std::string current_version = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion";
  const KeyContents system = ReadKey(current_version, nullptr);
  // Guards the comparison below: two empty readings would be equal as well.
  EXPECT_FALSE(system.sub_keys.empty());
  EXPECT_EQ(ReadKey(current_version, client_.get()), system);

  // Names longer than the server reports are read after doubling the buffer.
  SetNumber("ReportedLongestName", 1);
  // Read through the system, which the server's setting does not touch, so this is the reference
  // for the server's reading.
  const KeyContents sample = ReadKey(kSample, nullptr);
  EXPECT_EQ(sample.sub_keys.size(), 2u);
  EXPECT_EQ(sample.values.size(), 4u);
  EXPECT_EQ(ReadKey(kSample, client_.get()), sample);

  // The server is the route: a failure it injects is the key's error.
  InjectError("RegOpenKey", win::ERROR_ACCESS_DENIED);
  DatabaseRegistryKey served(current_version, client_.get());
  EXPECT_FALSE(served.Open(win::KEY_READ));
  EXPECT_EQ(served.GetLastError(), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
  // The same path still opens without the client, so the failure above came from the server.
  DatabaseRegistryKey system_key(current_version, nullptr);
  EXPECT_TRUE(system_key.Open(win::KEY_READ));
}

TEST_F(DatabaseRegistryKeyTest, FindValueReadsTheValueOnBothRoutes) {
  MakeSample();
  // The cast gives both elements of the braced list the same type; with a bare nullptr the loop
  // could not deduce one.
  for (const DatabaseAccessClient* client :
       {static_cast<DatabaseAccessClient*>(nullptr), client_.get()}) {
    SCOPED_TRACE(client ? "server" : "system");
    DatabaseRegistryKey key(kSample, client);
    EXPECT_FALSE(key.FindValue("number").IsValid());  // Not open: nothing is read.
    ASSERT_TRUE(key.Open(win::KEY_READ));

    auto number = key.FindValue("number");
    ASSERT_TRUE(number.IsValid());
    EXPECT_EQ(number->GetType(), win::REG_DWORD);
    EXPECT_EQ(*reinterpret_cast<const win::DWORD*>(number->GetData()), 42u);
    EXPECT_NE(number, key.EndValues());
    // FindValue gives an iterator over the one value found: the next step is the end, not the
    // value that follows in the key.
    ++number;
    EXPECT_EQ(number, key.EndValues());

    auto empty = key.FindValue("empty");
    // A value of size 0 is still found: IsValid says that the value exists, HasData that it has
    // bytes.
    ASSERT_TRUE(empty.IsValid());
    EXPECT_EQ(empty->GetSize(), 0u);
    EXPECT_FALSE(empty->HasData());

    EXPECT_EQ(key.FindValue("missing"), key.EndValues());
    EXPECT_EQ(key.GetLastError(), static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
    // The failed search leaves the key open and usable.
    EXPECT_EQ(key.GetSubKeyCount(), 2u);

    DatabaseRegistryKey missing("HKLM\\SOFTWARE\\Missing", client);
    EXPECT_FALSE(missing.Open(win::KEY_READ));
    EXPECT_EQ(missing.GetLastError(), static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(missing.GetSubKeyCount(), 0u);
    // A key that did not open gives an empty range, so a loop over its subkeys runs zero times.
    EXPECT_EQ(missing.BeginSubKeys(), missing.EndSubKeys());
  }
}

TEST_F(DatabaseRegistryKeyTest, NamesThatCannotBeReadAreSkipped) {
  MakeSample();
  InjectError("RegEnumValue", win::ERROR_ACCESS_DENIED);
  DatabaseRegistryKey key(kSample, client_.get());
  ASSERT_TRUE(key.Open(win::KEY_READ));
  // Reading "" in place of each name would give the default value four times.
  const auto values = key.BeginValues();
  EXPECT_EQ(values, key.EndValues());
  EXPECT_EQ(values.GetCount(), 0);
  // An empty range can also mean that reading failed; the key held by the iterator keeps the error
  // that tells.
  EXPECT_EQ(values.GetKey().GetLastError(), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
  std::vector<std::string> sub_keys;
  // The injected error is for RegEnumValue, so listing the subkeys still works.
  for (auto it = key.BeginSubKeys(); it.IsValid(); ++it) {
    ASSERT_TRUE(it->Open(win::KEY_READ));
    // A subkey takes over a client from its parent and so stays on the server's route.
    EXPECT_EQ(it->GetClient() != nullptr, true);
    sub_keys.push_back(it->GetName());
  }
  EXPECT_EQ(sub_keys.size(), 2u);
}

TEST_F(DatabaseRegistryKeyTest, KeysCompareByTheirHandlesAndName) {
  MakeSample();
  DatabaseRegistryKey first(kSample, client_.get());
  DatabaseRegistryKey second(kSample, nullptr);
  EXPECT_EQ(first, second);  // Neither is open.
  ASSERT_TRUE(first.Open(win::KEY_READ));
  EXPECT_NE(first, second);
  DatabaseRegistryKey copy(first);
  EXPECT_EQ(copy, first);  // The open handle is shared.
  ASSERT_TRUE(second.Open(win::KEY_READ));
  // Each Open obtained its own handle, so the same path is not enough to make two open keys equal.
  EXPECT_NE(second, first);

  // Wraps a predefined root and is open without a call to Open, so a path relative to it can be
  // opened next.
  DatabaseRegistryKey root(win::HKEY_LOCAL_MACHINE, win::KEY_READ, client_.get());
  ASSERT_TRUE(root.IsOpen());
  DatabaseRegistryKey sample(root, "SOFTWARE\\Sample", client_.get());
  ASSERT_TRUE(sample.Open(win::KEY_READ));
  EXPECT_EQ(sample.GetSubKeyCount(), 2u);
}

}  // namespace
