// The storage of the live machine over the stand-in database-access server on a sample machine:
// its login, the KYV file it writes, and the machine it reads.
#include "engine/storage/database_storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/accounts/account_profile_mapping.h"
#include "engine/kyvfile/database_storage_parameters.h"
#include "engine/request/option_names.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/storage_factory.h"
#include "engine/storage/tests/database_access_fixture.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_kyv.h"
#include "platform/win/registry.h"
#include "shared/paths/registry_value.h"

namespace {

using engine_testing::DatabaseAccessMachineTest;

// The path as the test machine sees it; C() gives the folder that holds the same drive for
// std::filesystem.
constexpr char kPath[] = "C:\\Migrations\\live.kyv";

class DataBaseStorageTest : public DatabaseAccessMachineTest {
 protected:
  // Fixes the options that bear on the kind of file written, so the tests do not depend on their
  // defaults. The base class comes first because it prepares the machine the options are set on.
  void SetUp() override {
    DatabaseAccessMachineTest::SetUp();
    ASSERT_TRUE(Manager().SetIntOption(option_names::kSpanningOption, 2, true));
    ASSERT_TRUE(Manager().SetBoolOption(option_names::kCreateSelfExtractingKYVFile, false, true));
    ASSERT_TRUE(Manager().SetIntOption(option_names::kSpanningSizeKb, 1440, true));
  }

  // Capability 0 to 7 from the digits of `digits`.
  static void SetCapabilities(const std::string& digits) {
    // The position in the text is the capability's number: "01000000" becomes the bytes 0, 1, 0,
    // 0, 0, 0, 0, 0 and switches on capability 1 alone. Subtracting '0' matters, as the server
    // hands out the stored byte itself.
    std::vector<win::BYTE> capabilities;
    for (char digit : digits)
      capabilities.push_back(static_cast<win::BYTE>(digit - '0'));
    SetSetting("Capabilities", win::REG_BINARY, capabilities.data(),
               static_cast<win::DWORD>(capabilities.size()));
  }

  // Reading and writing parameters differ only in the mode flag, so a test can write the file and
  // open it again with the same path and login. The password is encrypted with the manager's own
  // cipher and key.
  DatabaseStorageParameters Parameters(bool reading) const {
    return DatabaseStorageParameters(
        LocalStorageParameters(kPath, reading ? LocalStorageParameters::kReadMode : 0, nullptr,
                               LocalStorageParameters::kPlain, EncryptedString(), "", ""),
        "OEM1", "Ann", EncryptedString("s3cret", Manager().GetCipher(), Manager().GetKey()));
  }

  // The lines of the server's call record that are no capability reads.
  static std::vector<std::string> Logins() {
    std::vector<std::string> lines;
    std::string calls = Calls();
    for (std::size_t at = 0; at < calls.size();) {
      std::size_t end = calls.find('\n', at);
      // If the last line has no line break, `end` is npos and the length is still large enough for
      // substr to take the rest; the step below then ends the loop.
      std::string line = calls.substr(at, end - at);
      // Keeps just the lines that begin with "Login", which covers both login methods the server
      // records.
      if (line.rfind("Login", 0) == 0)
        lines.push_back(line);
      at = end == std::string::npos ? calls.size() : end + 1;
    }
    return lines;
  }

  // Files written below this folder appear on drive C: of the test machine, so C() / "Data" is
  // C:\Data.
  std::filesystem::path C() const { return dir_ / "drive_c"; }
  // Creates the parent folders first, since opening the stream would fail without them. Binary
  // mode keeps the bytes exactly as given.
  void Write(const std::filesystem::path& file, const std::string& text) const {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  // A KYV file written with capability 1: the folder C:\Data with one file whose data stays on
  // the machine, and one registry value entry placed in the file as usual.
  void WriteLiveFile() {
    // Capability 1 is what keeps the file's data on the machine; the value entry below shows that
    // registry data is not affected by it.
    SetCapabilities("01000000");
    DataBaseStorage storage(Parameters(false));
    // In a helper, a failed ASSERT leaves only the helper; the calling test runs on and fails at
    // its own checks.
    ASSERT_TRUE(storage.IsReady());
    ASSERT_TRUE(storage.Create());
    storage.AddIndex(KYVCatalog::kFileCatalog, Path("C:"), FileKYV("Data", 0x20));
    KYVChangeIteratorPtr file = storage.AddIndex(KYVCatalog::kFileCatalog, Path("C:\\Data"),
                                                 FileKYV("a.txt", KYV::kValue | 0x28));
    ASSERT_TRUE(file && file->IsValid());
    EXPECT_EQ(file->Get().GetDataLocation(), KYV::kLiveData);
    KYVChangeIteratorPtr value =
        storage.AddIndex(KYVCatalog::kValueCatalog, Path("HKEY_LOCAL_MACHINE\\SOFTWARE\\Live"),
                         ValueKYV("Stored", KYV::kValue));
    ASSERT_TRUE(value && value->IsValid());
    EXPECT_NE(value->Get().GetDataLocation(), KYV::kLiveData);
    // The changed entries go back into the catalog before it is written.
    file = KYVChangeIteratorPtr();
    value = KYVChangeIteratorPtr();
    ASSERT_TRUE(storage.Close());
  }
};

// Each row sets the eight capabilities and names the logins the server must have recorded. Rows
// three and four each differ from the first in a single capability, 1 and 3, and either change
// brings back the login for writing. The last row switches on 0 and 6 compared with the second and
// gets the login that carries the user name.
TEST_F(DataBaseStorageTest, LoginByCapabilities) {
  ASSERT_TRUE(RegisterStandIn());
  struct Case {
    const char* capabilities;
    bool reading;
    std::vector<std::string> logins;
  } cases[] = {
      // The server stores and lists on its own: no login for writing.
      {"00111100", false, {}},
      {"00111100", true, {"Login2"}},
      {"01111100", false, {"Login2"}},
      {"00101100", false, {"Login2"}},
      {"10111110", true, {"Login4 Ann"}},
  };
  for (const Case& c : cases) {
    // The server appends to its list, so without this reset a case would also see the logins of
    // the cases before it.
    SetText("Calls", "");
    SetCapabilities(c.capabilities);
    // Constructing the storage is enough to log in: the list is checked without any further call.
    DataBaseStorage storage(Parameters(c.reading));
    EXPECT_EQ(Logins(), c.logins) << c.capabilities << " " << c.reading;
  }

  // With all capabilities 0 the storage uses Login2, so this injected code reaches its status and
  // leaves it not ready.
  InjectError("Login2", 5);
  SetCapabilities("00000000");
  DataBaseStorage refused(Parameters(false));
  EXPECT_FALSE(refused.IsReady());
  EXPECT_EQ(refused.GetStatus()->GetErrorCode(), 5u);
}

// The server is deliberately not registered here, so the failure comes from creating the object
// and not from a login.
TEST_F(DataBaseStorageTest, UnregisteredServerIsNotReady) {
  DataBaseStorage storage(Parameters(false));
  EXPECT_FALSE(storage.IsReady());
  EXPECT_EQ(storage.GetStatus()->GetErrorCode(), DatabaseAccessClient::kMissingServer);
}

TEST_F(DataBaseStorageTest, FactoryMakesItFromItsParameters) {
  ASSERT_TRUE(RegisterStandIn());
  // Makes the class known to the factory, which then picks it by the type of the parameters. The
  // result is checked through the base class alone.
  DataBaseStorage::Register();
  std::unique_ptr<Storage> storage = StorageFactory::GetInstance().Create(Parameters(false));
  ASSERT_TRUE(storage);
  EXPECT_TRUE(storage->IsLiveMachine());
  EXPECT_TRUE(storage->IsReady());
}

// The same file entry is added twice, first with capability 1 on and then with it off, and only
// the first time may its location be kLiveData.
TEST_F(DataBaseStorageTest, WritingKeepsFileDataOnTheMachine) {
  ASSERT_TRUE(RegisterStandIn());
  WriteLiveFile();
  {
    // The file's data is not in the KYV file, so verifying it seeks nothing for that entry.
    QuorFileStorage written(LocalStorageParameters(kPath, LocalStorageParameters::kReadMode,
                                                   nullptr, LocalStorageParameters::kPlain,
                                                   EncryptedString(), "", ""));
    ASSERT_TRUE(written.IsReady());
    EXPECT_TRUE(written.Verify(nullptr));
    KYVConstIteratorPtr file =
        written.GetFileCatalog()->FindValue(FilePath("C:\\Data"), "a.txt", true, false);
    ASSERT_TRUE(file->IsValid());
    EXPECT_EQ(file->Get().GetDataLocation(), KYV::kLiveData);
  }

  // The reader above has gone out of scope before this storage creates the same path again.
  // Capability 1 is now off, so the entry's data belongs in the KYV file.
  SetCapabilities("00000100");
  DataBaseStorage storage(Parameters(false));
  ASSERT_TRUE(storage.Create());
  KYVChangeIteratorPtr file = storage.AddIndex(KYVCatalog::kFileCatalog, Path("C:\\Data"),
                                               FileKYV("a.txt", KYV::kValue | 0x28));
  ASSERT_TRUE(file && file->IsValid());
  EXPECT_NE(file->Get().GetDataLocation(), KYV::kLiveData);

  // A refused store in place fails with the server's error.
  EXPECT_TRUE(storage.StoreFileInPlace(FilePath("C:\\Data\\a.txt")));
  // The server looks up injected failures at every call, so this takes effect on the storage that
  // is already open.
  InjectError("StoreInPlace", win::ERROR_ACCESS_DENIED);
  EXPECT_FALSE(storage.StoreFileInPlace(FilePath("C:\\Data\\a.txt")));
  EXPECT_EQ(storage.GetStatus()->GetErrorCode(), static_cast<win::DWORD>(win::ERROR_ACCESS_DENIED));
}

// The first row is the only one with capability 6 and the only one that expects the extra root
// flag 0x00040000. Spanning option 1 gives the segmented and spanned kind, while options 0 and 2
// give a plain file.
TEST_F(DataBaseStorageTest, RootFlagsAndMediaKind) {
  ASSERT_TRUE(RegisterStandIn());
  struct Case {
    const char* capabilities;
    int option_kind;
    std::uint32_t root_flags;
    int kind;
  } cases[] = {
      {"00110010", 0, 0x0D040000, LocalStorageParameters::kPlain},
      {"00110000", 1, 0x0D000000, LocalStorageParameters::kSegmentedAndSpanned},
      {"00100000", 2, 0x0D000000, LocalStorageParameters::kPlain},
  };
  for (const Case& c : cases) {
    SetCapabilities(c.capabilities);
    // Set before the storage is constructed, and for every row, because it replaces the value from
    // SetUp.
    ASSERT_TRUE(Manager().SetIntOption(option_names::kSpanningOption, c.option_kind, true));
    DataBaseStorage storage(Parameters(false));
    // Checked before Create, so the root flags must already be in place after construction; the
    // media kind is checked only after Create.
    EXPECT_EQ(storage.GetFileCatalog()->GetRootIterator()->Get().GetFlags(), c.root_flags)
        << c.capabilities;
    ASSERT_TRUE(storage.Create()) << c.capabilities;
    EXPECT_EQ(storage.GetMediaKind(), c.kind) << c.capabilities;
    // Ends this file before the next row creates the same path.
    storage.Close();
  }
}

// Only a.txt is recorded in the KYV file; b.txt and the value "Big" exist on the machine alone.
// Finding them in the catalogs therefore proves that reading merged the machine's content into
// those of the file.
TEST_F(DataBaseStorageTest, ReadingExpandsOverTheMachine) {
  ASSERT_TRUE(RegisterStandIn());
  WriteLiveFile();
  Write(C() / "Data" / "a.txt", "live");
  Write(C() / "Data" / "b.txt", "also live");
  win::HKEY key = nullptr;
  win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Live", 0, nullptr,
                      win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key, nullptr);
  // With its terminator the value takes 3001 bytes. A client that offers less room gets
  // ERROR_MORE_DATA from the server and has to ask again to read it whole.
  const std::string big(3000, 'x');
  win::RegSetValueEx(key, "Big", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(big.c_str()),
                     static_cast<win::DWORD>(big.size() + 1));
  win::RegCloseKey(key);

  // Capability 1 is off while reading, so the live location of a.txt must come from the entry as
  // it was written, not from the server's present capabilities.
  SetCapabilities("00001100");
  DataBaseStorage storage(Parameters(true));
  ASSERT_TRUE(storage.IsReady()) << storage.GetStatus()->GetErrorCode();
  FileCatalogPtr files = storage.GetFileCatalog();
  KYVConstIteratorPtr listed = files->FindValue(FilePath("C:\\Data"), "b.txt", true, false);
  ASSERT_TRUE(listed->IsValid());
  EXPECT_EQ(listed->Get().GetDataLocation(), KYV::kLiveData);
  // The entry on the machine is positioned on without the (closed) KYV file.
  EXPECT_TRUE(storage.SeekRecord(listed));

  // The entry written with its data on the machine is fetched from there.
  KYVConstIteratorPtr kept = files->FindValue(FilePath("C:\\Data"), "a.txt", true, false);
  ASSERT_TRUE(kept->IsValid());
  EXPECT_EQ(kept->Get().GetDataLocation(), KYV::kLiveData);
  ASSERT_TRUE(storage.SeekRecord(kept));
  // Copies the record positioned on by the SeekRecord above, so the two calls must stay in this
  // order.
  ASSERT_TRUE(storage.CopyRecordFile(FilePath("C:\\Copied\\a.txt"), true));
  std::ifstream copied(C() / "Copied" / "a.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "live");
  InjectError("CopyFile", win::ERROR_ACCESS_DENIED);
  // The position is still on a.txt and only the target differs, so the refusal can come from
  // nothing but the injected code.
  EXPECT_FALSE(storage.CopyRecordFile(FilePath("C:\\Copied\\b.txt"), true));
  EXPECT_EQ(storage.GetStatus()->GetErrorCode(), static_cast<win::DWORD>(win::ERROR_ACCESS_DENIED));

  KYVConstIteratorPtr value = storage.GetValueCatalog()->FindValue(
      ValuePath("HKEY_LOCAL_MACHINE\\SOFTWARE\\Live"), "Big", true, false);
  ASSERT_TRUE(value->IsValid());
  // ReadRecordValue reads the entry positioned on here, which replaces the file entry used before.
  ASSERT_TRUE(storage.SeekRecord(value));
  RegistryValue read;
  ASSERT_TRUE(storage.ReadRecordValue(read));
  EXPECT_EQ(read.GetString(), big);
}

// Loads a saved user hive under HKEY_USERS, loads it a second time from another storage, unloads
// it, and finally has the load refused.
TEST_F(DataBaseStorageTest, SwitchingProfileContexts) {
  ASSERT_TRUE(RegisterStandIn());
  SetCapabilities("00000000");
  win::HKEY key = nullptr;
  // The key Software\Hive serves as a marker: it is saved with the hive and looked for again below
  // the loaded key.
  win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\Hive", 0, nullptr,
                      win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key, nullptr);
  win::RegCloseKey(key);
  std::filesystem::create_directories(C() / "Profiles");
  win::HKEY user = nullptr;
  // Opening the empty subkey gives a handle to the root of the user's hive, so the whole hive is
  // saved, marker included.
  win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "", 0, win::KEY_ALL_ACCESS, &user);
  ASSERT_EQ(win::RegSaveKey(user, "C:\\Profiles\\ntuser.dat", nullptr), win::ERROR_SUCCESS);
  win::RegCloseKey(user);

  AccountProfileMapping profile;
  profile.SetSourceHiveFile("C:\\Profiles\\ntuser.dat");
  profile.SetSourceProfileKey("HKEY_USERS\\Migrated");
  DataBaseStorage storage(Parameters(false));
  // Loads the hive file under the key named by the mapping, so the marker must now be found below
  // HKEY_USERS\Migrated.
  ASSERT_TRUE(storage.SwitchProfileContext(&profile));
  EXPECT_EQ(win::RegOpenKeyEx(win::HKEY_USERS, "Migrated\\Software\\Hive", 0, win::KEY_READ, &key),
            win::ERROR_SUCCESS);
  win::RegCloseKey(key);
  // Loaded again: the server answers 32, which is accepted.
  DataBaseStorage second(Parameters(false));
  EXPECT_TRUE(second.SwitchProfileContext(&profile));
  // The accepted code must not remain in the status either, or a later look at it would report a
  // failure that did not matter.
  EXPECT_EQ(second.GetStatus()->GetErrorCode(), 0u);

  // A null profile ends the context and unloads the hive. It is called on the storage that loaded
  // it first, and the key must be gone afterwards.
  ASSERT_TRUE(storage.SwitchProfileContext(nullptr));
  EXPECT_NE(win::RegOpenKeyEx(win::HKEY_USERS, "Migrated", 0, win::KEY_READ, &key),
            win::ERROR_SUCCESS);

  // Any other refusal fails the switch with the server's error.
  InjectError("RegLoadKey", win::ERROR_ACCESS_DENIED);
  // The hive is unloaded at this point, so without the injected code the load would not run into
  // 32; access denied is not excused as 32 is.
  EXPECT_FALSE(storage.SwitchProfileContext(&profile));
  EXPECT_EQ(storage.GetStatus()->GetErrorCode(), static_cast<win::DWORD>(win::ERROR_ACCESS_DENIED));
}

}  // namespace
