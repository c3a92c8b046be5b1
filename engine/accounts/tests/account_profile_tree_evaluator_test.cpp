// The per-profile passes on a sample XP machine whose logged-on user is "User", with the profiles
// of Ann, Bob and of Cyd, whose account is gone.
#include "engine/accounts/account_profile_tree_evaluator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/apply_account_profile_tree_evaluator.h"
#include "engine/accounts/detect_account_profile_tree_evaluator.h"
#include "engine/accounts/store_account_profile_tree_evaluator.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/testing/recording_log.h"
#include "platform/win/error.h"
#include "servers/accountprofile/tests/profile_test_support.h"

namespace {

using Node = AccountProfileTree::Node;
using Object = AccountProfileObject;

// Each constant uses ones above it, and they are initialised from top to bottom, so this order has
// to be kept. kOrphan repeats the name the tree gives a profile without an account: the name
// followed by its folder in brackets.
const std::string kAll = Object::GetGroupName(Object::kAllProfilesName);
const std::string kLocal = kAll + "\\" + Object::GetGroupName(Object::kLocalProfilesName);
const std::string kSpecial = kAll + "\\" + Object::GetGroupName(Object::kSpecialProfilesName);
const std::string kOrphan = kLocal + "\\cyd (cyd.OLDPC.001)";

// A map that prepares every profile but the refused ones, whose preparation leaves an error. The
// sample machine has no hive of the default user or of the orphan to load: they load Ann's.
class PreparedMap : public AccountProfileMap {
 public:
  bool PrepareProfile(const StatusPtr& status, ExecutorThread*, const Iterator& position) override {
    // The refused set holds mapping ids. A test fills it after the mappings have been added and
    // have their numbers.
    if (refused.count(position.GetMapping().GetId()) == 0)
      return true;
    // The error goes into the status as well as the return value, because the evaluator logs the
    // message belonging to that error.
    status->SetErrorCode(win::ERROR_ACCESS_DENIED);
    return false;
  }
  AccountProfile GetAccountProfile(const AccountProfileMapping& mapping) override {
    // The name is taken without its domain, so Bob is recognised although his mapping's account
    // carries one.
    const std::string name = mapping.GetSourceAccount().GetAccountName();
    AccountProfile profile;
    profile.SetUserName(name == "Bob" ? name : "Ann");
    // The name has to be set first, since resolving works from it.
    profile.Resolve();
    return profile;
  }
  // Reports success without doing anything, so that selecting a profile depends on the preparation
  // alone.
  bool SwitchContext(ExecutorThread*, const Iterator*) override { return true; }
  std::set<std::int32_t> refused;
};

// Records each profile pass as "profile path|account|mapping id".
class RecordingEvaluator : public AccountProfileTreeEvaluator {
 public:
  using AccountProfileTreeEvaluator::AccountProfileTreeEvaluator;
  // Three steps per pass: a single-user run counts 3, and five selected profiles count 15.
  std::int32_t CountOwnSteps() override { return 3; }
  bool EvaluateProfile(const StatusPtr&, const AccountProfileMap::Iterator& position) override {
    // In single-user mode there is no mapping and the iterator is not valid, so the id is recorded
    // as 0.
    passes.push_back(GetProfilePath() + "|" + GetAccountName() + "|" +
                     std::to_string(position.IsValid() ? position.GetMapping().GetId() : 0));
    // The pass is recorded before this comparison, so the size is at least 1 and the default 0
    // never makes a pass fail. With 2, the second pass is recorded and then fails.
    return passes.size() != fail_on_pass;
  }
  std::vector<std::string> passes;
  std::size_t fail_on_pass = 0;
};

class AccountProfileTreeEvaluatorTest : public AccountProfileTest {
 protected:
  void SetUp() override {
    AccountProfileTest::SetUp();
    RegisterServer("KYVShortcutMap.dll");
    RegisterServer("TalvoraStatusImpl.dll");
    RegisterServer("VrnlXmlParser.dll");
    RegisterServer("KYVXMLAccess.dll");
    ASSERT_TRUE(OptionsManager::Initialize());
    // Both logs are members of the fixture, so TearDown takes them out again before they are
    // destroyed.
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, &debug_log_);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, &event_log_);
  }
  void TearDown() override {
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, nullptr);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, nullptr);
    // One call may not be enough to remove the instance, so this goes on until none is left for
    // the next test to find.
    while (OptionsManager::GetInstance())
      OptionsManager::Uninitialize();
    AccountProfileTest::TearDown();
  }

  // Multi-user, with mappings for Ann (by SID), Bob (by account), the default user and the
  // orphan, and Ann, Bob, the orphan, the default user and User selected.
  PreparedMap& MakeMultiUser() {
    executor_.SetMultiUser(true);
    // The raw pointer lets a test reach the refused set. The manager keeps the map alive, so the
    // returned reference holds as long as this map stays set there.
    auto* prepared = new PreparedMap();
    AccountProfileMapPtr map(prepared);
    AccountProfileManager& manager = executor_.GetAccountProfileManager();
    manager.SetAccountProfileMap(map);
    AccountProfileTreePtr tree = manager.GetAccountProfileTree(StatusPtr(), true);
    // Each path has to exist in the built tree, because the node is used without a check.
    for (const std::string& path : {kLocal + "\\Ann", kLocal + "\\Bob", kLocal + "\\User", kOrphan,
                                    kSpecial + "\\Default User"})
      tree->FindByPath(path)->value.SetState(Object::Selected);
    Object& bob_node = tree->FindByPath(kLocal + "\\Bob")->value;
    // Without a SID on the node, the evaluator can match Bob only through his account. The mapping
    // below is therefore given the node's own domain.
    bob_node.SetSID("");
    bob_account_ = AccountPath(bob_node.GetDomain(), "Bob").GetString();
    // The states above were set on single profiles, so the groups over them have to be brought
    // into line before the tree is evaluated.
    tree->UpdateStates();

    AccountProfileMapping ann;
    ann.SetSourceAccount(AccountPath("Ann"));
    ann.SetSourceSID(sids_["Ann"]);
    // The order of adding decides the ids the tests expect: Ann gets 1024, Bob 1025 and Cyd 1026.
    // User is left without a mapping on purpose.
    map->Add(ann);
    AccountProfileMapping bob;
    bob.SetSourceAccount(AccountPath(bob_account_));
    map->Add(bob);
    AccountProfileMapping cyd;
    cyd.SetSourceAccount(AccountPath("Cyd"));
    cyd.SetSourceSID(sids_["Cyd"]);
    map->Add(cyd);
    AccountProfileMapping default_user;
    // The default user has a fixed id of its own, which Add keeps; it shows up as 2 in the
    // recorded passes.
    default_user.SetId(AccountProfileMapping::kDefaultUserId);
    default_user.SetSourceAccount(AccountPath("Default User"));
    map->Add(default_user);
    return *prepared;
  }

  RecordingLog debug_log_;
  RecordingLog event_log_;
  std::string bob_account_;
  ExecutorThread executor_{1001};
};

TEST_F(AccountProfileTreeEvaluatorTest, SingleUserRunsOnePassWithEmptyProfileTexts) {
  RecordingEvaluator evaluator(executor_);
  EXPECT_EQ(evaluator.CountSteps(), 3);
  EXPECT_TRUE(evaluator.Evaluate(StatusPtr()));
  // Single-user mode still makes one pass, with an empty path, an empty account and no mapping.
  EXPECT_EQ(evaluator.passes, (std::vector<std::string>{"||0"}));

  // The storing pass hands the empty texts to the script state; nothing is built to store.
  ExecutorScriptState& scripts = executor_.GetScriptState();
  // Old texts are planted first, so finding them empty afterwards proves that the pass wrote them.
  scripts.SetProfilePath("earlier");
  scripts.SetProfileAccountName("earlier");
  StoreAccountProfileTreeEvaluator storing(executor_);
  // The length of a storing pass comes from the script state's own count of items.
  EXPECT_EQ(storing.CountSteps(), scripts.CountStoreItems());
  EXPECT_TRUE(storing.Evaluate(StatusPtr(new Status(0, 100))));
  EXPECT_EQ(scripts.GetProfilePath(), "");
  EXPECT_EQ(scripts.GetProfileAccountName(), "");
}

TEST_F(AccountProfileTreeEvaluatorTest, MultiUserWithNothingSelectedCountsNothing) {
  executor_.SetMultiUser(true);
  RecordingEvaluator evaluator(executor_);
  EXPECT_EQ(evaluator.CountSteps(), 0);
  // Having nothing to do is a success, so zero steps go together with a true result.
  EXPECT_TRUE(evaluator.Evaluate(StatusPtr()));
  EXPECT_TRUE(evaluator.passes.empty());

  const StatusPtr cancelled(new Status(0, 100));
  // A cancelled status makes the result false even when there is no profile to walk over.
  cancelled->SetCancelled(true);
  EXPECT_FALSE(evaluator.Evaluate(cancelled));
}

TEST_F(AccountProfileTreeEvaluatorTest, EachMappedSelectedProfileGetsAPass) {
  MakeMultiUser();
  // Five selected profiles at 3 steps each. User is counted too, although he has no mapping and
  // gets no pass, so the count is an upper limit on the steps actually taken.
  RecordingEvaluator evaluator(executor_);
  // Five selected profiles, the orphan counted whatever the option says.
  EXPECT_EQ(evaluator.CountSteps(), 15);
  const StatusPtr status(new Status(0, 100));
  EXPECT_TRUE(evaluator.Evaluate(status));
  // In tree order; the orphan (option off) and User (no mapping) are passed over.
  const std::string ann = executor_.GetAccountProfileManager()
                              .GetAccountProfileTree(StatusPtr(), false)
                              ->FindByPath(kLocal + "\\Ann")
                              ->value.GetDomain() +
                          "\\Ann";
  EXPECT_EQ(evaluator.passes, (std::vector<std::string>{
                                  kLocal + "\\Ann|" + ann + "|1024",
                                  kLocal + "\\Bob|" + bob_account_ + "|1025",
                                  kSpecial + "\\Default User|Default User|2",
                              }));
  // Passing over a profile for want of a mapping or because of the option is normal and leaves
  // nothing in the event log.
  EXPECT_EQ(event_log_.lines(), std::vector<std::string>{});

  // With the option on, the orphan is walked like any other mapped profile. User still has no
  // mapping, so there are four passes, not five.
  ASSERT_TRUE(OptionsManager::GetInstance()->SetBoolOption(option_names::kUseOrphanAccountProfiles,
                                                           true, true));
  RecordingEvaluator with_orphans(executor_);
  EXPECT_TRUE(with_orphans.Evaluate(status));
  ASSERT_EQ(with_orphans.passes.size(), 4u);
  // The orphan comes third, after Ann and Bob and before the special group. Comparing up to the
  // bar pins the whole path and leaves the account open.
  EXPECT_EQ(with_orphans.passes[2].substr(0, kOrphan.size() + 1), kOrphan + "|");
}

TEST_F(AccountProfileTreeEvaluatorTest, AProfileThatCannotBeSelectedIsLoggedAndPassedOver) {
  PreparedMap& map = MakeMultiUser();
  // 1024 is Ann's id, as she is the first mapping added.
  map.refused.insert(1024);
  RecordingEvaluator evaluator(executor_);
  const StatusPtr status(new Status(0, 100));
  // A profile that cannot be prepared costs its own pass only; the walk goes on and still reports
  // success.
  EXPECT_TRUE(evaluator.Evaluate(status));
  ASSERT_EQ(evaluator.passes.size(), 2u);
  // The 4 covers the backslash and the three letters of Bob, who now comes first.
  EXPECT_EQ(evaluator.passes[0].substr(0, kLocal.size() + 4), kLocal + "\\Bob");
  // The refusal's error is taken out of the status once it has been logged, so it does not pass
  // for a failure of the whole run.
  EXPECT_EQ(status->GetErrorCode(), 0u);
  const std::string denied = SystemError(win::ERROR_ACCESS_DENIED).Message();
  EXPECT_EQ(event_log_.lines(), std::vector<std::string>{denied});
}

TEST_F(AccountProfileTreeEvaluatorTest, AFailedPassOrACancelEndsTheWalk) {
  MakeMultiUser();
  RecordingEvaluator failing(executor_);
  // Ann's pass succeeds and Bob's fails. The default user would be third but is never reached,
  // which leaves two recorded passes.
  failing.fail_on_pass = 2;
  EXPECT_FALSE(failing.Evaluate(StatusPtr(new Status(0, 100))));
  EXPECT_EQ(failing.passes.size(), 2u);

  const StatusPtr cancelled(new Status(0, 100));
  // The status is cancelled before the start, so the walk ends without a single pass.
  cancelled->SetCancelled(true);
  RecordingEvaluator stopped(executor_);
  EXPECT_FALSE(stopped.Evaluate(cancelled));
  EXPECT_TRUE(stopped.passes.empty());
}

TEST_F(AccountProfileTreeEvaluatorTest, ApplyingCountsTheBuiltTreesItems) {
  ApplyAccountProfileTreeEvaluator applying(executor_);
  // No settings tree has been filled yet, so there is nothing to apply.
  EXPECT_EQ(applying.CountSteps(), 0);
  // Two selected items of a built System tree, one left unselected.
  SettingsTreeManager& trees = executor_.GetSettingsTreeManager();
  SettingsTreePtr system = trees.GetCurrentTree(SettingsTreeManager::kSystem);
  for (const char* name : {"Desktop", "Mouse", "Sounds"}) {
    // Sounds is the item that must not count: three are inserted, but only two are selected.
    SettingsObject item(name);
    item.SetState(std::string(name) == "Sounds" ? SettingsObject::Unselected
                                                : SettingsObject::Selected);
    system->InsertAtPath(item, "");
  }
  EXPECT_EQ(applying.CountSteps(), 2);
  MakeMultiUser();
  // The same two items are applied once for each of the five selected profiles: 2 times 5 is 10.
  EXPECT_EQ(applying.CountSteps(), 10);
}

TEST_F(AccountProfileTreeEvaluatorTest, ApplyingAndDetectingHandEachProfileToTheScripts) {
  // Each case is a factory, because every run below needs a new evaluator and the two kinds take
  // different arguments.
  struct Case {
    const char* name;
    std::function<std::unique_ptr<AccountProfileTreeEvaluator>(ExecutorThread&)> make;
  } cases[] = {
      {"applying",
       [](ExecutorThread& e) { return std::make_unique<ApplyAccountProfileTreeEvaluator>(e); }},
      {"detecting",
       [](ExecutorThread& e) {
         return std::make_unique<DetectAccountProfileTreeEvaluator>(
             e, SettingsTreeManager::kApplication, "C:\\No Scripts");
       }},
  };
  ExecutorScriptState& scripts = executor_.GetScriptState();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // MakeMultiUser leaves the executor in multi-user mode, so each case sets it back before its
    // single-user part.
    executor_.SetMultiUser(false);
    scripts.SetProfilePath("earlier");
    scripts.SetProfileAccountName("earlier");
    std::unique_ptr<AccountProfileTreeEvaluator> single = c.make(executor_);
    // A single-user run is one pass, so the total equals the steps of that pass.
    EXPECT_EQ(single->CountSteps(), single->CountOwnSteps());
    EXPECT_TRUE(single->Evaluate(StatusPtr(new Status(0, 100))));
    EXPECT_EQ(scripts.GetProfilePath(), "");
    EXPECT_EQ(scripts.GetProfileAccountName(), "");
    // The tree kind is a setting for the time of a run; no kind may be left in the script state
    // afterwards.
    EXPECT_EQ(scripts.GetTreeKind(), ExecutorScriptState::kNoTreeKind);

    // The last mapped profile of the walk is the one the script state holds at the end.
    MakeMultiUser();
    std::unique_ptr<AccountProfileTreeEvaluator> multi = c.make(executor_);
    EXPECT_TRUE(multi->Evaluate(StatusPtr(new Status(0, 100))));
    // The special group follows the local one in the tree, which puts the default user last. The
    // orphan is left out while the option is off, and User has no mapping.
    EXPECT_EQ(scripts.GetProfilePath(), kSpecial + "\\Default User");
    EXPECT_EQ(scripts.GetProfileAccountName(), "Default User");

    const StatusPtr cancelled(new Status(0, 100));
    cancelled->SetCancelled(true);
    executor_.SetMultiUser(false);
    // Back in single-user mode, a cancelled status makes a new evaluator of either kind report
    // failure.
    EXPECT_FALSE(c.make(executor_)->Evaluate(cancelled));
  }
}

}  // namespace
