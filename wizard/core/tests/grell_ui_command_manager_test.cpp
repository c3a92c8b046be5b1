/*
 * Drives the command manager with a fake command that counts its runs, so a test can tell which
 * registered object a name reached and not only what Execute returned. Add builds a command,
 * registers it and hands back a counted reference, which lets a test look at the object after the
 * manager has let go of it. The tests go from lookup among equal names, through removal and the
 * registered flag, to page activation without a property sheet and the reference counts left at
 * the end.
 */
#include "wizard/core/grell_ui_command_manager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A page's command (activates its page when the page is ready) or, without a page, a command
// that only does its work, like the sheet's disconnect notice.
class TestCommand : public GrellUICommand {
 public:
  TestCommand(const std::string& name, bool is_page, bool ready = true)
      : GrellUICommand(name, nullptr), is_page_(is_page), ready_(ready) {}

  bool Execute() override {
    // Counted before readiness is looked at, so a page that is not ready still shows one run.
    ++runs;
    if (!is_page_)
      return true;
    SetActivate(ready_);
    return ready_;
  }

  int runs = 0;

 private:
  bool is_page_;
  bool ready_;
};

using Command = ReferenceCounterPtr<TestCommand>;

Command Add(GrellUICommandManager& manager,
            const std::string& name,
            bool is_page = false,
            bool ready = true) {
  // The counted pointer exists before Register sees the command, so the manager's reference comes
  // on top of this one: two while it is listed, one after it is dropped.
  Command command(new TestCommand(name, is_page, ready));
  manager.Register(command);
  return command;
}

TEST(GrellUICommandManagerTest, FirstRegistrationOfANameWins) {
  GrellUICommandManager manager;
  Command first = Add(manager, "NotifyDisconnect");
  Command second = Add(manager, "NotifyDisconnect");
  EXPECT_TRUE(manager.Execute("NotifyDisconnect"));
  EXPECT_TRUE(manager.Execute("NotifyDisconnect"));
  EXPECT_EQ(first->runs, 2);
  EXPECT_EQ(second->runs, 0);
  // Names are compared with case, so this spelling is as unknown as the next one.
  EXPECT_FALSE(manager.Execute("notifydisconnect"));
  EXPECT_FALSE(manager.Execute("Unknown"));
}

TEST(GrellUICommandManagerTest, UnregisterByNameOrPattern) {
  GrellUICommandManager manager;
  Command welcome = Add(manager, "WelcomePage", true);
  Command welcome_again = Add(manager, "WelcomePage", true);
  Command progress = Add(manager, "ProgressPage", true);
  Command notify = Add(manager, "NotifyDisconnect");

  // A plain name removes just the first match; the second registration stays and takes over the
  // name.
  EXPECT_TRUE(manager.Unregister("WelcomePage"));
  EXPECT_FALSE(welcome->IsRegistered());
  EXPECT_TRUE(welcome_again->IsRegistered());
  manager.Execute("WelcomePage");
  EXPECT_EQ(welcome->runs, 0);
  EXPECT_EQ(welcome_again->runs, 1);

  // The star stands for any start of the name: "WelcomePage" and "ProgressPage" both go in one
  // call, while "NotifyDisconnect" does not end in "Page".
  EXPECT_TRUE(manager.Unregister("*Page"));
  EXPECT_FALSE(welcome_again->IsRegistered());
  EXPECT_FALSE(progress->IsRegistered());
  EXPECT_TRUE(notify->IsRegistered());
  EXPECT_FALSE(manager.Execute("ProgressPage"));
  EXPECT_EQ(progress->runs, 0);
  EXPECT_TRUE(manager.Execute("NotifyDisconnect"));
  EXPECT_FALSE(manager.Unregister("*Page"));
  // The list's references are gone; the test's are the last ones.
  EXPECT_EQ(progress->GetReferenceCount(), 1);
}

TEST(GrellUICommandManagerTest, CommandNoLongerRegisteredIsDroppedAtItsNextExecute) {
  GrellUICommandManager manager;
  Command kept = Add(manager, "SelectSourcePage", true);
  Command later = Add(manager, "SelectSourcePage", true);
  kept->SetRegistered(false);
  // The call that meets the cleared flag drops the command and fails; it does not go on to the
  // later registration, so the name needs a second call.
  EXPECT_FALSE(manager.Execute("SelectSourcePage"));
  EXPECT_EQ(kept->runs, 0);
  EXPECT_EQ(kept->GetReferenceCount(), 1);
  // The next registration of the name is found now.
  manager.Execute("SelectSourcePage");
  EXPECT_EQ(later->runs, 1);
}

TEST(GrellUICommandManagerTest, PageActivatesOnlyWhenReady) {
  GrellUICommandManager manager;
  Command not_ready = Add(manager, "ProgressPage", true, false);
  EXPECT_FALSE(manager.Execute("ProgressPage"));
  EXPECT_EQ(not_ready->runs, 1);
  EXPECT_FALSE(not_ready->GetActivate());

  // A ready page asks to be activated; with no property sheet up it is none of its pages.
  Command ready = Add(manager, "MigrationEventsPage", true, true);
  EXPECT_FALSE(manager.Execute("MigrationEventsPage"));
  EXPECT_TRUE(ready->GetActivate());
}

TEST(GrellUICommandManagerTest, ManagerReleasesItsCommands) {
  Command command;
  {
    GrellUICommandManager manager;
    command = Add(manager, "WelcomePage", true);
    EXPECT_EQ(command->GetReferenceCount(), 2);
  }
  EXPECT_EQ(command->GetReferenceCount(), 1);
  // Unregister clears the flag, but the manager's destruction only gives up its references.
  EXPECT_TRUE(command->IsRegistered());
}

}  // namespace
