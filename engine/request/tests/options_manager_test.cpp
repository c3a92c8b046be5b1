/*
 * Checks the process-wide options manager: its cache, its writes through to the options file, its
 * observers, its registry paths and password key, and its lifetime. A get fills the cache on first
 * use and answers from it afterwards; a set updates the cache and, unless it is cache-only, the
 * options component first. Initialize and Uninitialize count users, and the last Uninitialize
 * saves the file and destroys the manager. Observers are raw pointers to locals of a test, so each
 * test either unregisters them or ends the manager before they go out of scope.
 */
#include "engine/request/options_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/request/option_names.h"
#include "engine/request/tests/options_fixture.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/crypto/password_key_setting.h"
#include "shared/errors/com_exception.h"

namespace {

using request_testing::OptionsManagerTest;
using Info = OptionsManager::OptionInfo;

// Records what the manager tells it.
class RecordingObserver : public OptionsManager::OptionObserver {
 public:
  // Keeps a copy of the info, so it can be examined after the call and even after the manager is
  // gone.
  void OnChanged(OptionsManager&, const std::string&, const Info& info) override {
    changes.push_back(info);
  }
  void OnOwnerDestroyed(OptionsManager&) override { ++destroyed; }

  std::vector<Info> changes;
  int destroyed = 0;
};

// Names come in the order they first entered the cache, which lets a test see both which reads
// were cached and when.
std::vector<std::string> CachedNames() {
  std::vector<std::string> names;
  for (const ValueProperty& option : OptionsManager::GetInstance()->GetCachedOptions())
    names.push_back(option.GetName());
  return names;
}

// The options component finds names without regard to case, the cache with case: a write
// through another spelling changes the component's value and leaves the cached one, so a read
// that answers the old value was answered from the cache.
TEST_F(OptionsManagerTest, SecondReadIsAnsweredFromTheCache) {
  EXPECT_EQ(Manager().GetIntOption("UDP Port"), 5150);
  // Caches 6000 under this spelling as a second entry and leaves the 5150 cached as "UDP Port"
  // alone.
  ASSERT_TRUE(Manager().SetIntOption("udp port", 6000, false));
  EXPECT_EQ(Manager().GetIntOption("UDP Port"), 5150);
  // A third spelling misses the cache, so the component is asked and answers with the new value.
  EXPECT_EQ(Manager().GetIntOption("Udp Port"), 6000);
  EXPECT_EQ(CachedNames(), (std::vector<std::string>{"UDP Port", "udp port", "Udp Port"}));
}

// A missing option and an option of another type both read as the empty value of the type asked
// for. That result is cached under the name, so it also hides the real value from later reads.
TEST_F(OptionsManagerTest, FailedReadsAreCachedAsEmptyValues) {
  EXPECT_EQ(Manager().GetStringOption("No such option"), "");
  EXPECT_EQ(Manager().GetIntOption("Debug log path"), 0);
  EXPECT_FALSE(Manager().GetBoolOption("UDP Port"));
  EXPECT_EQ(CachedNames(),
            (std::vector<std::string>{"No such option", "Debug log path", "UDP Port"}));
  // The port is 5150 in the file, but the failed boolean read above left an empty value in the
  // cache, and this read is answered from there.
  EXPECT_EQ(Manager().GetIntOption("UDP Port"), 0);
}

// A set that writes through reaches the options file (saved when the manager goes away); a
// cache-only set changes what the engine reads and tells the observers, but not the file.
TEST_F(OptionsManagerTest, SetsReachTheFileUnlessCacheOnly) {
  // Each option appears twice, once written through and once cache-only, with the value the file
  // should hold afterwards. Texts are built as std::string because under older variant rules a
  // bare literal would be stored as a bool.
  struct Case {
    const char* name;
    std::variant<std::int32_t, bool, std::string> value;
    bool cache_only;
    Info::Type type;
    const char* file_value;
  } const cases[] = {
      {"UDP Port", 6000, false, Info::kNumber, "6000"},
      {"UDP Port", 6000, true, Info::kNumber, "5150"},
      {"Debug log enabled?", false, false, Info::kBoolean, "0"},
      {"Debug log enabled?", false, true, Info::kBoolean, "1"},
      {"Debug log path", std::string("E:\\Logs"), false, Info::kText, "E:\\Logs"},
      {"Debug log path", std::string("E:\\Logs"), true, Info::kText, "C:\\Logs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.cache_only ? " cache only" : " written"));
    // The first case uses the manager made by the fixture; the later ones need a new one, because
    // each case ends by dropping its manager.
    if (!OptionsManager::GetInstance()) {
      ASSERT_TRUE(OptionsManager::Initialize());
    }
    RecordingObserver observer;
    RecordingObserver other;
    Manager().Register(c.name, &observer);
    // Registered for a name that is never set, to show that a change reaches only the observers of
    // that option.
    Manager().Register("Some other option", &other);
    if (const auto* number = std::get_if<std::int32_t>(&c.value)) {
      ASSERT_TRUE(Manager().SetIntOption(c.name, *number, c.cache_only));
      EXPECT_EQ(Manager().GetIntOption(c.name), *number);
    } else if (const auto* flag = std::get_if<bool>(&c.value)) {
      ASSERT_TRUE(Manager().SetBoolOption(c.name, *flag, c.cache_only));
      EXPECT_EQ(Manager().GetBoolOption(c.name), *flag);
    } else {
      const std::string& text = std::get<std::string>(c.value);
      ASSERT_TRUE(Manager().SetStringOption(c.name, text, c.cache_only));
      EXPECT_EQ(Manager().GetStringOption(c.name), text);
    }
    // The set gives one notification and the get after it gives none.
    ASSERT_EQ(observer.changes.size(), 1u);
    const Info& info = observer.changes[0];
    EXPECT_EQ(info.name, c.name);
    EXPECT_EQ(info.type, c.type);
    // Only the member that matches the type carries the value; the others stay at zero or empty.
    // The boolean cases set false, so flag is false in every case.
    EXPECT_EQ(info.number, c.type == Info::kNumber ? 6000 : 0);
    EXPECT_FALSE(info.flag);
    EXPECT_EQ(info.text, c.type == Info::kText ? "E:\\Logs" : "");
    EXPECT_TRUE(other.changes.empty());

    // Ends the manager while the observers are still registered, which saves the file and tells
    // each observer once that its owner is gone.
    OptionsManager::Uninitialize();
    EXPECT_EQ(observer.destroyed, 1);
    EXPECT_EQ(FileValueOf(c.name), c.file_value);
    // Without this the next case would start from the saved value. With the file gone it starts
    // from the defaults again, for example 5150 for the port.
    std::filesystem::remove(options_testing::HostOf(std::string(options_testing::kProgramFolder) +
                                                    "\\VRNLOptions.xml"));
  }
}

TEST_F(OptionsManagerTest, RefusedWriteChangesNothing) {
  RecordingObserver observer;
  Manager().Register("UDP Port", &observer);
  Manager().Register("No such option", &observer);
  // The component refuses a text that is no number for a numeric option. The write is tried there
  // before the cache is touched, so a refusal leaves no cache entry and tells no observer.
  EXPECT_FALSE(Manager().SetStringOption("UDP Port", "many", false));
  EXPECT_FALSE(Manager().SetIntOption("No such option", 3, false));
  EXPECT_TRUE(observer.changes.empty());
  // Has to come before the next read, which would itself add an entry.
  EXPECT_TRUE(CachedNames().empty());
  EXPECT_EQ(Manager().GetIntOption("UDP Port"), 5150);
  // Kept in the cache alone, an option the file does not know is accepted.
  EXPECT_TRUE(Manager().SetIntOption("No such option", 3, true));
  EXPECT_EQ(Manager().GetIntOption("No such option"), 3);
  // The observer dies at the end of this test, but the manager lives until TearDown and would
  // otherwise call it when destroyed.
  Manager().Unregister("UDP Port", &observer);
  Manager().Unregister("No such option", &observer);
}

// Entries are split at commas and trimmed, and those that are empty or no number are dropped. Zero
// is added even when the text lacks it: " 12 , -3,abc,12" gives -3, 0, 12.
TEST_F(OptionsManagerTest, NonFatalErrorsAreSortedDistinctAndHoldZero) {
  const struct {
    const char* text;
    std::vector<std::int32_t> errors;
  } cases[] = {
      {"32,0,5,32,x,7", {0, 5, 7, 32}},
      {"", {0}},
      {" 12 , -3,abc,12", {-3, 0, 12}},
      {",,9,", {0, 9}},
      {"1314", {0, 1314}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Set in the cache only, so each row replaces the last one and the list must be worked out
    // from the current value, not from an earlier result.
    ASSERT_TRUE(Manager().SetStringOption(option_names::kNonFatalMigrationErrors, c.text, true));
    EXPECT_EQ(Manager().GetNonFatalErrors(), c.errors);
  }
}

// Versions 1.0 to 3.0 share one product key and 4.0 has another, while the root changes only the
// prefix. The settings key is the version key with a Settings subkey.
TEST_F(OptionsManagerTest, EngineRegistryKeys) {
  using Root = OptionsManager::RegistryRoot;
  const struct {
    const char* version;
    Root root;
    const char* key;
  } cases[] = {
      {"1.0", Root::kCurrentUser, "HKCU\\SOFTWARE\\Talvora Systems\\Varnell Tan\\1.0"},
      {"2.5", Root::kCurrentUser, "HKCU\\SOFTWARE\\Talvora Systems\\Varnell Tan\\2.5"},
      {"3.0", Root::kLocalMachine, "HKLM\\SOFTWARE\\Talvora Systems\\Varnell Tan\\3.0"},
      {"4.0", Root::kCurrentUser, "HKCU\\SOFTWARE\\Talvora Systems\\KYV Engine\\4.0"},
      {"4.0", Root::kLocalMachine, "HKLM\\SOFTWARE\\Talvora Systems\\KYV Engine\\4.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(OptionsManager::GetVersionKey(c.version, c.root), c.key);
    EXPECT_EQ(OptionsManager::GetSettingsKey(c.version, c.root), std::string(c.key) + "\\Settings");
  }
  EXPECT_EQ(OptionsManager::GetUtilityKey("4.0"),
            "HKCU\\SOFTWARE\\Talvora Systems\\KYV Engine\\4.0\\Utility");
  EXPECT_EQ(OptionsManager::GetKeyPath(0),
            "HKCU\\SOFTWARE\\Talvora Systems\\KYV Engine\\4.0\\Utility");
  // An index without a path gives an empty string, not an error.
  EXPECT_EQ(OptionsManager::GetKeyPath(1), "");
  // The password key lives under the current version's machine-wide settings key.
  EXPECT_EQ("HKLM\\" + std::string(PasswordKeySetting::kKeyPath),
            OptionsManager::GetSettingsKey(OptionsManager::kCurrentVersion, Root::kLocalMachine));
}

// The password key is a machine setting both the engine and its clients read; a damaged
// setting stops the manager from being made rather than falling back to the built-in key.
TEST_F(OptionsManagerTest, PasswordKeyComesFromTheMachineSetting) {
  const unsigned char custom[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // A value is accepted only as binary data of exactly the key's length. The 5-byte row breaks the
  // length, and the text row has the right length but the wrong type. With no value at all the
  // default key is used.
  const struct {
    const char* label;
    win::DWORD type;
    int size;  // -1: no value
    bool made;
    const unsigned char* key;
  } cases[] = {
      {"no value", win::REG_BINARY, -1, true, PasswordKeySetting::kDefaultKey},
      {"8 bytes", win::REG_BINARY, 8, true, custom},
      {"5 bytes", win::REG_BINARY, 5, false, nullptr},
      {"text", win::REG_SZ, 8, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The key is read when a manager is made, so the current one has to go before the setting
    // changes. After a refused case there is none, and the call does nothing.
    OptionsManager::Uninitialize();
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, PasswordKeySetting::kKeyPath, 0, nullptr,
                                  win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
              win::ERROR_SUCCESS);
    // Clears what the previous case stored. The result is ignored because in the first case there
    // may be nothing to delete.
    win::RegDeleteValue(key, PasswordKeySetting::kKeyValue);
    if (c.size >= 0) {
      win::RegSetValueEx(key, PasswordKeySetting::kKeyValue, 0, c.type, custom,
                         static_cast<win::DWORD>(c.size));
    }
    win::RegCloseKey(key);
    if (!c.made) {
      try {
        OptionsManager::Initialize();
        ADD_FAILURE() << "made a manager";
      } catch (const ComException& e) {
        EXPECT_EQ(e.GetResult(), win::E_FAIL);
      }
      // A failed Initialize must leave no half-made instance behind, or the next case would count
      // as a second user of it.
      EXPECT_EQ(OptionsManager::GetInstance(), nullptr);
      continue;
    }
    ASSERT_TRUE(OptionsManager::Initialize());
    EXPECT_TRUE(Manager().GetKey() == EncryptionKey(c.key, 8));
  }
}

TEST_F(OptionsManagerTest, OptionsFileRebuildsAManagerWithOneUser) {
  const std::string other_file = "C:\\Other\\Options.xml";
  options_testing::WriteHostFile(
      options_testing::HostOf("C:\\") / "Other" / "Options.xml",
      "<KYVOptions><Network><Option Name=\"UDP Port\"><Value>4242</Value><Type>INTEGER</Type>"
      "</Option></Network></KYVOptions>");
  // Held in the cache only, 7 serves as a marker: as long as it can be read, the manager has not
  // been rebuilt.
  ASSERT_TRUE(Manager().SetIntOption("UDP Port", 7, true));

  // Two users: the manager and its cache stay.
  ASSERT_TRUE(OptionsManager::Initialize());
  OptionsManager::SetOptionsFile(other_file);
  EXPECT_EQ(Manager().GetIntOption("UDP Port"), 7);

  // One user: rebuilt on the new file.
  OptionsManager::Uninitialize();
  // The rebuild keeps the one user, which is why the single Uninitialize that follows leaves no
  // instance.
  OptionsManager::SetOptionsFile(other_file);
  EXPECT_EQ(Manager().GetIntOption("UDP Port"), 4242);

  // No user: the path is kept for the next manager, and none is made.
  OptionsManager::Uninitialize();
  OptionsManager::SetOptionsFile(std::string());
  EXPECT_EQ(OptionsManager::GetInstance(), nullptr);
  ASSERT_TRUE(OptionsManager::Initialize());
  EXPECT_EQ(Manager().GetIntOption("UDP Port"), 5150);
  OptionsManager::Uninitialize();
  // One call more than there are users; it must neither fail nor upset the count.
  OptionsManager::Uninitialize();
  EXPECT_EQ(OptionsManager::GetInstance(), nullptr);
}

TEST_F(OptionsManagerTest, LogOptionsAreAppliedWhenAManagerIsMade) {
  int applied = 0;
  // Set after the fixture has made its manager, so that one is not counted.
  OptionsManager::SetLogOptionsApplier([&] {
    ++applied;
    // The applier runs when the instance can already be reached, so it can read its options
    // through GetInstance.
    EXPECT_NE(OptionsManager::GetInstance(), nullptr);
  });
  // Adds a second user to the existing manager, so nothing is applied. Two Uninitialize calls are
  // then needed before the next Initialize makes a new one.
  ASSERT_TRUE(OptionsManager::Initialize());
  EXPECT_EQ(applied, 0);
  OptionsManager::Uninitialize();
  OptionsManager::Uninitialize();
  ASSERT_TRUE(OptionsManager::Initialize());
  EXPECT_EQ(applied, 1);
}

TEST_F(OptionsManagerTest, NoManagerWithoutTheOptionsComponent) {
  OptionsManager::Uninitialize();
  const auto server = win::HostToWindowsPath(server_folder_ / "KYVXMLAccess.dll");
  ASSERT_TRUE(server);
  win::HMODULE module = win::LoadLibrary(server->c_str());
  ASSERT_NE(module, nullptr);
  // Both registration entry points take no arguments and return an HRESULT, so one function type
  // serves for either.
  auto unregister = reinterpret_cast<win::DllRegisterServerFunction>(
      win::GetProcAddress(module, "DllUnregisterServer"));
  ASSERT_EQ(unregister(), win::S_OK);
  try {
    OptionsManager::Initialize();
    ADD_FAILURE() << "made a manager";
  } catch (const ComException& e) {
    EXPECT_EQ(e.GetName(), "IKYVXMLAccessor2");
    EXPECT_EQ(e.GetResult(), win::E_FAIL);
  }
  EXPECT_EQ(OptionsManager::GetInstance(), nullptr);
  // Registering the server again is enough for Initialize to succeed, which shows that the failed
  // attempt left nothing behind.
  ASSERT_TRUE(options_testing::RegisterServer(*server));
  ASSERT_TRUE(OptionsManager::Initialize());
  EXPECT_EQ(Manager().GetIntOption("UDP Port"), 5150);
}

// Requests, workers and network threads use the manager at once: nothing set is lost, every
// set is told to the observers, and what is written through reaches the file.
TEST_F(OptionsManagerTest, ConcurrentReadsAndSetsLoseNothing) {
  constexpr int kRounds = 200;
  RecordingObserver udp_observer;
  Manager().Register("UDP Port", &udp_observer);
  // Each thread sets its own names and writes through its own option, so every final value is
  // known whatever the interleaving. The path option is read by both, so they also meet on one
  // cache entry.
  auto work = [](const std::string& prefix, const char* written) {
    OptionsManager& manager = *OptionsManager::GetInstance();
    for (int i = 0; i < kRounds; ++i) {
      manager.SetIntOption(prefix + std::to_string(i), i, true);
      manager.SetIntOption(written, i + 1, false);
      // i / 2 is never above i, so this name has already been set by the same thread.
      manager.GetIntOption(prefix + std::to_string(i / 2));
      manager.GetStringOption("Debug log path");
    }
  };
  std::thread first(work, "first ", "UDP Port");
  std::thread second(work, "second ", "TCP Port");
  first.join();
  second.join();

  for (const char* prefix : {"first ", "second "}) {
    for (int i = 0; i < kRounds; ++i)
      ASSERT_EQ(Manager().GetIntOption(prefix + std::to_string(i)), i) << prefix << i;
  }
  // 200 names from each thread, plus the two ports and the log path, make 403. A name entered
  // twice or lost would change the count.
  EXPECT_EQ(CachedNames().size(), 2u * kRounds + 3u);
  EXPECT_EQ(udp_observer.changes.size(), static_cast<std::size_t>(kRounds));
  // The last round has i = 199 and writes i + 1, which is 200.
  EXPECT_EQ(Manager().GetIntOption("UDP Port"), kRounds);
  EXPECT_EQ(Manager().GetIntOption("TCP Port"), kRounds);
  Manager().Unregister("UDP Port", &udp_observer);
  // Saves while the manager is still in use, so the file can be checked without ending it.
  EXPECT_TRUE(Manager().Save());
  EXPECT_EQ(FileValueOf("UDP Port"), std::to_string(kRounds));
  EXPECT_EQ(FileValueOf("TCP Port"), std::to_string(kRounds));
}

}  // namespace
