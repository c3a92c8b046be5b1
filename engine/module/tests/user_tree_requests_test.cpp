// "GetUserTree" and "SetUserTree" as the wizard sends them to the engine, on a source executor
// over an XP machine with the profiles of three local users (the logged-on "User", Ann and Bob)
// and of the domain account NORTHWIND\carol.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/module/tests/engine_client.h"
#include "engine/module/tests/handlers/test_requests.h"
#include "platform/win/account_store.h"
#include "platform/win/sid.h"
#include "servers/testing/profile_list_entry.h"

namespace engine_client {
namespace {

namespace fs = std::filesystem;

// Prepares a machine with local and domain accounts and their profiles, then checks how the user
// tree is listed, selected and refused. The accounts are made once for the whole suite and shared,
// while each test gets an engine of its own with a newly created file open. Get and Set wrap the
// two tree requests and fail on a fault; Send is used directly where a fault is expected. Changing
// the chosen profiles can also reset the settings trees, which AddSystemItem and SystemItemKept
// make visible through a marker item.
constexpr char kAll[] = "All user profiles on source machine";
// This item and the local one below are children of the top item, so paths are written with the
// top name first.
constexpr char kDomains[] = "All domain user profiles on source machine";
constexpr char kLocals[] = "All local user profiles on source machine";

// A request item; `sub_tree` inside its SubTree when given.
std::string Item(const std::string& name,
                 bool selected,
                 const std::string& sub_tree = std::string()) {
  return "<AccountProfileObject><Name>" + name + "</Name><Selected>" +
         (selected ? "true" : "false") + "</Selected>" +
         (sub_tree.empty() ? std::string() : "<SubTree>" + sub_tree + "</SubTree>") +
         "</AccountProfileObject>";
}

// An unknown account gives an empty string, which AddProfile treats as a failure.
std::string SidOf(const std::string& account) {
  auto record = win::FindAccountByName(account);
  return record ? win::SidToText(record->sid.data()) : std::string();
}

class UserTreeRequestsTest : public EngineClientTest {
 public:
  // Runs once for all tests of the suite, so they must leave the accounts and profiles as they
  // found them.
  static void SetUpTestSuite() {
    EngineClientTest::SetUpTestSuite();
    ASSERT_TRUE(RunRegsvr32(Component("KYVAccountProfileNT")));
    // The machine joins the domain before the domain account is added to it.
    for (const std::string command :
         {"user '%' add Ann", "user '%' add Bob", "join '%' NORTHWIND --dc DC1",
          "user '%' add 'NORTHWIND\\carol'"}) {
      std::string line = command;
      // Each command has one '%' inside its quotes, and the machine's folder takes its place:
      // "user '%' add Ann" becomes "user '<folder>' add Ann".
      line.replace(line.find('%'), 1, machine_dir_.string());
      ASSERT_EQ(
          std::system(("'" VRNL_BINARY_DIR "/bin/winmachine' " + line + " > /dev/null").c_str()), 0)
          << line;
    }
    // Points this process at the machine the tool has just changed, before AddProfile looks the
    // accounts up.
    machine::SetCurrentRoot(machine_dir_);
    for (const char* account : {"Ann", "Bob", "NORTHWIND\\carol"})
      AddProfile(account);
  }

 protected:
  // A ProfileList entry with its folder and hive, as a first log-on leaves them.
  static void AddProfile(const std::string& account) {
    const std::string sid = SidOf(account);
    ASSERT_FALSE(sid.empty()) << account;
    // Drops the domain: "NORTHWIND\carol" has its backslash at 9 and gives "carol". For "Ann" find
    // returns npos, and npos + 1 wraps to 0, so the whole name is kept.
    const std::string folder = account.substr(account.find('\\') + 1);
    const fs::path home = machine_dir_ / "drive_c" / "Documents and Settings" / folder;
    fs::create_directories(home / "Desktop");
    // A hive with a header and no keys.
    std::ofstream(home / "NTUSER.DAT") << "WINE REGISTRY Version 2\n\n";
    server_testing::AddProfileListEntry(sid, "%SystemDrive%\\Documents and Settings\\" + folder);
  }

  void SetUp() override {
    EngineClientTest::SetUp();
    engine_ = CreateEngine();
    // No executor is set by a test request here; creating a file puts the engine in the state the
    // user-tree requests need.
    Reply created = Send("CreateKYVFile", "<Path>C:\\out.kyv</Path>");
    ASSERT_FALSE(created.IsFault()) << created.FaultString();
  }
  // Releases the engine before the base class cleans up, so that no reference outlives what the
  // base takes down.
  void TearDown() override {
    engine_ = nullptr;
    EngineClientTest::TearDown();
  }

  Reply Send(const std::string& method, const std::string& body = std::string()) {
    return Ask(engine_.Get(), Request(method, body));
  }
  std::string Get(const std::string& body) {
    Reply reply = Send("GetUserTree", body);
    // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function returning void.
    EXPECT_FALSE(reply.IsFault()) << reply.FaultString();
    return reply.Body();
  }
  void Set(const std::string& body) {
    Reply reply = Send("SetUserTree", body);
    // A failed ASSERT leaves this helper only; the calling test goes on, marked as failed.
    ASSERT_FALSE(reply.IsFault()) << reply.FaultString();
  }
  // An item of the System tree that stays until the tree is detected again.
  void AddSystemItem() {
    // Added by request and not found by a detection script, so a new detection drops it. That
    // makes it a marker for whether the tree was kept.
    ASSERT_FALSE(
        Send(test_requests::kAddSetting, "<Kind>0</Kind><Path>Mouse</Path><Enabled>true</Enabled>")
            .IsFault());
  }
  bool SystemItemKept() {
    Reply reply = Send("GetSystemSettings");
    return reply.Body().find("<Name>Mouse</Name>") != std::string::npos;
  }
  std::string Locals() { return std::string(kAll) + "\\" + kLocals; }

  win::ComPtr<IKYVEngine> engine_;
};

TEST_F(UserTreeRequestsTest, TheTreeListsTheProfilesWithTheirIconsAsAsked) {
  const std::string ann = "<ParentPath>" + Locals() + "</ParentPath>";
  // The answer repeats the ParentPath and then lists the profiles as Ann, Bob, User. Local
  // accounts carry the machine's name as their Domain, and the SIDs are looked up instead of
  // written out.
  EXPECT_EQ(Get(ann), ann +
                          "<AccountProfileObject><Name>Ann</Name><Selected>false</Selected>"
                          "<Domain>WINPC</Domain><SID>" +
                          SidOf("Ann") +
                          "</SID><Orphan>false</Orphan></AccountProfileObject>"
                          "<AccountProfileObject><Name>Bob</Name><Selected>false</Selected>"
                          "<Domain>WINPC</Domain><SID>" +
                          SidOf("Bob") +
                          "</SID><Orphan>false</Orphan></AccountProfileObject>"
                          "<AccountProfileObject><Name>User</Name><Selected>false</Selected>"
                          "<Domain>WINPC</Domain><SID>" +
                          SidOf("User") + "</SID><Orphan>false</Orphan></AccountProfileObject>");
  const std::string domain =
      "<ParentPath>" + std::string(kAll) + "\\" + kDomains + "\\NORTHWIND" + "</ParentPath>";
  EXPECT_NE(Get(domain).find("<Name>carol</Name>"), std::string::npos) << Get(domain);

  // "Index": every item has its icon; where it comes from is sent the first time only.
  const std::string first = Get("<Icon Format=\"Index\"/>");
  const std::string second = Get("<Icon Format=\"Index\"/>");
  for (const std::string& answer : {first, second}) {
    std::size_t items = 0;
    std::size_t icons = 0;
    // Counts occurrences by searching on from one character past the last match; equal totals mean
    // one icon per item.
    for (std::size_t at = answer.find("<Name>"); at != std::string::npos;
         at = answer.find("<Name>", at + 1))
      ++items;
    for (std::size_t at = answer.find("<Icon Index="); at != std::string::npos;
         at = answer.find("<Icon Index=", at + 1))
      ++icons;
    EXPECT_EQ(icons, items) << answer;
  }
  // "<Path" does not match "<ParentPath", so only the icon's own path can be found here.
  EXPECT_NE(first.find("<Path"), std::string::npos) << first;
  EXPECT_EQ(second.find("<Path"), std::string::npos) << second;
  EXPECT_EQ(Get("<Icon Format=\"None\"/>").find("<Icon"), std::string::npos);
}

TEST_F(UserTreeRequestsTest, ASetReplacesTheSelectionAndOtherProfilesAreDetectedAgain) {
  const std::string locals = "<ParentPath>" + Locals() + "</ParentPath>";
  Set(locals + Item("Ann", true));
  EXPECT_EQ(Get(locals + "<SelectedOnly>true</SelectedOnly>").find("Bob"), std::string::npos);
  // Added after the first Set, since that Set already changes the profiles and may reset the
  // trees.
  AddSystemItem();
  // The same profiles again: the settings trees stay.
  Set(locals + Item("Ann", true) + Item("Bob", false));
  // Naming Bob as not selected adds no profile, so the set of profiles is still Ann alone.
  EXPECT_TRUE(SystemItemKept());
  // One more profile: they are detected again.
  Set(locals + Item("Ann", true) + Item("Bob", true));
  EXPECT_FALSE(SystemItemKept());
  const std::string selected = Get(locals + "<SelectedOnly>true</SelectedOnly>");
  EXPECT_NE(selected.find("<Name>Bob</Name><Selected>true</Selected>"), std::string::npos)
      << selected;
  // User was never named in a Set and must not come in with the others.
  EXPECT_EQ(selected.find("<Name>User</Name>"), std::string::npos) << selected;

  // A domain item selects every account below it, in place of the earlier selection.
  Set("<ParentPath>" + std::string(kAll) + "\\" + kDomains + "</ParentPath>" +
      Item("NORTHWIND", true));
  // Only NORTHWIND was named; carol is selected through it.
  EXPECT_NE(Get("<SelectedOnly>true</SelectedOnly>").find("<Name>carol</Name><Selected>true"),
            std::string::npos);
  // Nothing but the path comes back: Ann and Bob lost their selection although the Set was
  // addressed to the domain branch.
  EXPECT_EQ(Get(locals + "<SelectedOnly>true</SelectedOnly>"), locals);
}

TEST_F(UserTreeRequestsTest, UnreadableItemsAreRefusedAndChangeNothing) {
  const std::string locals = "<ParentPath>" + Locals() + "</ParentPath>";
  // Starts from a selection that is not empty, so that both a lost and an added profile would show
  // in the comparison.
  Set(locals + Item("Ann", true));
  const std::string before = Get("<SelectedOnly>true</SelectedOnly>");
  // The first body has no Name; the second names a real profile but adds an unknown element, so
  // Bob must not be touched before the whole item has been read.
  for (const std::string& body :
       {locals + "<AccountProfileObject><Selected>true</Selected></AccountProfileObject>",
        locals + "<AccountProfileObject><Name>Bob</Name><Colour/></AccountProfileObject>"}) {
    SCOPED_TRACE(body);
    Reply reply = Send("SetUserTree", body);
    ASSERT_TRUE(reply.IsFault());
    EXPECT_EQ(reply.FaultCode(), "87");
  }
  EXPECT_EQ(Get("<SelectedOnly>true</SelectedOnly>"), before);
  // A path that is not in the tree is not a fault: the answer is the path with no items.
  EXPECT_EQ(Get("<ParentPath>Nobody</ParentPath>"), "<ParentPath>Nobody</ParentPath>");
}

}  // namespace
}  // namespace engine_client
