// The engine's clients of the outside guided-migration server and application database, against
// their doubles: the error text of each failing call, the values that cross, and a machine
// without the servers.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "engine/settings/favrik_migration.h"
#include "engine/settings/installed_application.h"
#include "engine/settings/shortcut_map.h"
#include "engine/settings/tests/guided_machine.h"
#include "engine/storage/database_access_client.h"
#include "shared/errors/com_exception.h"
#include "shared/paths/file_path.h"

namespace {

using Names = std::vector<std::string>;

constexpr char kEditor[] = "C:\\Program Files\\Edit\\edit.exe";
constexpr char kPaint[] = "C:\\Program Files\\Paint\\paint.exe";

// Flattens the mappings to their settings paths in list order, so a test can compare order,
// content and duplicates with one vector. An exception from GetShortcutMappings passes straight
// through, which the failure tests below rely on.
Names SettingsPaths(InstalledApplication& application) {
  std::list<ShortcutMapping> mappings;
  application.GetShortcutMappings(mappings);
  Names paths;
  for (const ShortcutMapping& mapping : mappings)
    paths.push_back(mapping.GetGenericShortcutPath());
  return paths;
}

class GuidedMigrationClientTest : public GuidedMachineTest {
 protected:
  // An entry reads as application path, script name and settings paths, split by bars, with
  // semicolons between the paths. The editor thus has the script name "Edit" and three mappings,
  // while the paint program's empty last field means no mappings at all.
  void SetUp() override {
    GuidedMachineTest::SetUp();
    WriteApplications({std::string(kEditor) + "|Edit|Editors\\Edit;Office\\Edit;Tools\\Edit",
                       std::string(kPaint) + "|Paint|"});
  }

  // Each call hands the iterator a new ShortcutMap of its own, so two iterators in a test share no
  // map.
  InstalledApplicationIterator Applications() {
    return InstalledApplicationIterator(ShortcutMapPtr(new ShortcutMap(true)));
  }
};

// A row names the call told to fail, the text its exception must carry, and the code that makes
// the call. The text is not always the method's own name: the getter and setter of a property
// share one text, and IsValid reports the text of Again.
TEST_F(GuidedMigrationClientTest, EachFailingCallThrowsItsOperationsText) {
  struct Case {
    const char* failing;
    const char* text;
    // Both objects are passed to every row, and a row uses the one its call belongs to, so one
    // loop can drive server and iterator calls alike.
    std::function<void(FavrikMigration2&, InstalledApplicationIterator&)> call;
  } cases[] = {
      {"MakeScriptsWithStatus", "FavrikMigration::MakeScripts",
       [](auto& server, auto&) { server.MakeScripts(StatusPtr(new Status(0, 100))); }},
      {"MakeScripts", "FavrikMigration::MakeScripts",
       [](auto& server, auto&) { server.MakeScripts(); }},
      {"Cancel", "FavrikMigration::Cancel", [](auto& server, auto&) { server.Cancel(); }},
      {"GetStatus", "FavrikMigration::GetStatus", [](auto& server, auto&) { server.GetStatus(); }},
      {"GetMultiUser", "FavrikMigration::MultiUser",
       [](auto& server, auto&) { server.GetMultiUser(); }},
      {"SetMultiUser", "FavrikMigration::MultiUser",
       [](auto& server, auto&) { server.SetMultiUser(true); }},
      {"GetScriptsDirectory", "FavrikMigration::ScriptsDirectory",
       [](auto& server, auto&) { server.GetScriptsDirectory(); }},
      {"SetScriptsDirectory", "FavrikMigration::ScriptsDirectory",
       [](auto& server, auto&) { server.SetScriptsDirectory("C:\\x"); }},
      {"GetRulesDocument", "FavrikMigration2::RulesDocument",
       [](auto& server, auto&) { server.GetRulesDocument(); }},
      {"SetRulesDocument", "FavrikMigration2::RulesDocument",
       [](auto& server, auto&) { server.SetRulesDocument("<Rules/>"); }},
      {"GetApplicationOptionString", "FavrikMigration2::GetApplicationOptionString",
       [](auto& server, auto&) { server.GetApplicationOptionString(); }},
      {"GetSettingsOptionString", "FavrikMigration2::GetSettingsOptionString",
       [](auto& server, auto&) { server.GetSettingsOptionString(); }},
      {"GetUnknownOptionString", "FavrikMigration2::GetUnknownOptionString",
       [](auto& server, auto&) { server.GetUnknownOptionString(kEditor); }},
      {"GetApplicationPath", "InstalledApplication::GetApplicationPath",
       [](auto&, auto& it) { it.GetApplication().GetApplicationPath(); }},
      {"SetApplicationPath", "InstalledApplication::SetApplicationPath",
       [](auto&, auto& it) { it.GetApplication().SetApplicationPath(kPaint); }},
      {"GetInclude", "InstalledApplication::IsInclude",
       [](auto&, auto& it) { it.GetApplication().IsInclude(); }},
      {"SetInclude", "InstalledApplication::SetInclude",
       [](auto&, auto& it) { it.GetApplication().SetInclude(true); }},
      {"GetScriptName", "InstalledApplication::GetScriptName",
       [](auto&, auto& it) { it.GetApplication().GetScriptName(); }},
      {"GetShortcutMappings", "InstalledApplication::GetShortcutMappings",
       [](auto&, auto& it) { SettingsPaths(it.GetApplication()); }},
      {"SetShortcutMappings", "InstalledApplication::SetShortcutMappings",
       [](auto&, auto& it) { it.GetApplication().SetShortcutMappings({}); }},
      {"EnterShortcutMapping", "InstalledApplication::EnterShortcutMapping",
       [](auto&, auto& it) { it.GetApplication().EnterShortcutMapping(ShortcutMapping(true)); }},
      {"IsValid", "InstalledApplicationIterator::Again", [](auto&, auto& it) { it.IsValid(); }},
      {"Increment", "InstalledApplicationIterator::operator++", [](auto&, auto& it) { ++it; }},
      {"Again", "InstalledApplicationIterator::Again", [](auto&, auto& it) { it.Again(); }},
      {"Size", "InstalledApplicationIterator::Size", [](auto&, auto& it) { it.Size(); }},
      {"GetElement", "InstalledApplicationIterator::GetElement",
       [](auto&, auto& it) { it.GetElement(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    // Clears the failure left by the row before. Otherwise it could strike while this row's server
    // and iterator are still being created.
    WriteSettings({});
    FavrikMigration2 server(true);
    ASSERT_TRUE(server.IsCreated());
    InstalledApplicationIterator applications = Applications();
    // Checked before the failure is written, because IsValid is itself one of the calls that can
    // be made to fail.
    ASSERT_TRUE(applications.IsValid());
    // The failure is set only once both objects exist, so that it meets the row's own call and not
    // the creation.
    WriteSettings({std::string("fail=") + c.failing});
    try {
      c.call(server, applications);
      // Reports without leaving the loop, so one call that does not throw still lets the remaining
      // rows run.
      ADD_FAILURE() << "nothing thrown";
    } catch (const ComException& exception) {
      EXPECT_EQ(exception.GetName(), c.text);
      // The result comes from the failing call and must reach the catcher unchanged beside the
      // text.
      EXPECT_EQ(exception.GetResult(), win::E_UNEXPECTED);
    }
  }
}

TEST_F(GuidedMigrationClientTest, TheValuesCrossAsTheServerGivesThem) {
  WriteSettings({"multiuser=2"});
  FavrikMigration2 server(true);
  // Being nonzero is not enough for true: the stored 2 reads as false, while the value that
  // SetMultiUser(true) sends reads back as true.
  EXPECT_FALSE(server.GetMultiUser());
  server.SetMultiUser(true);
  EXPECT_TRUE(server.GetMultiUser());
  EXPECT_EQ(server.GetScriptsDirectory(), kScriptsFolder);
  EXPECT_EQ(server.GetApplicationOptionString(), "Application");
  EXPECT_EQ(server.GetSettingsOptionString(), "Settings");
  EXPECT_EQ(server.GetUnknownOptionString(kEditor), "Other Applications\\edit");
  // The status the making reports to is the one handed over.
  StatusPtr status(new Status(0, 100));
  status->Hook(nullptr);
  server.MakeScripts(status);
  // The text is set only after MakeScripts has returned. Reading it back through GetStatus
  // therefore shows that the server refers to this very object and not to a snapshot taken at the
  // call.
  status->SetStatusText("making");
  EXPECT_EQ(server.GetStatus()->GetStatusText(), "making");
  server.Cancel();
  EXPECT_TRUE(status->IsCancelled());
  // A making after the cancel reports its end by returning false; it does not throw, so callers
  // have to look at the return value as well.
  EXPECT_FALSE(server.MakeScripts());
}

// The database may hand back an array of its own in place of the one it was given, on success
// or failure; both arrays are the caller's to destroy (leak detection shows a lost one).
TEST_F(GuidedMigrationClientTest, AnArrayHandedBackInPlaceOfTheCallersIsNotLost) {
  InstalledApplicationIterator applications = Applications();
  ASSERT_TRUE(applications.IsValid());
  // First the successful path: the array is swapped, and the paths must be read from the one
  // handed back.
  WriteSettings({"replace=GetShortcutMappings"});
  EXPECT_EQ(SettingsPaths(applications.GetApplication()),
            (Names{"Editors\\Edit", "Office\\Edit", "Tools\\Edit"}));
  // Here the swap and the failure meet in one call, so the client leaves by an exception with both
  // arrays still to be destroyed. A cleanup that ran only after success would lose them.
  WriteSettings({"replace=GetShortcutMappings", "fail=GetShortcutMappings"});
  EXPECT_THROW(SettingsPaths(applications.GetApplication()), ComException);
}

TEST_F(GuidedMigrationClientTest, ApplicationsListTheirMappingsInTheDatabasesOrder) {
  InstalledApplicationIterator applications = Applications();
  ASSERT_TRUE(applications.IsValid());
  EXPECT_EQ(applications.Size(), 2);
  // The reference is used only until the iterator moves on. After each step the test asks
  // GetApplication again.
  InstalledApplication& editor = applications.GetApplication();
  EXPECT_EQ(editor.GetApplicationPath(), kEditor);
  EXPECT_EQ(editor.GetScriptName(), "Edit");
  EXPECT_EQ(SettingsPaths(editor), (Names{"Editors\\Edit", "Office\\Edit", "Tools\\Edit"}));

  // Two mappings set are handed over in list order.
  std::list<ShortcutMapping> two;
  // The paths are deliberately out of alphabetical order, so a sort anywhere on the way would show
  // in the comparison.
  for (const char* path : {"B\\Second", "A\\First"}) {
    two.emplace_back(true);
    two.back().SetGenericShortcutPath(path);
  }
  // Setting replaces the whole list: the three editor mappings from the start are gone afterwards.
  editor.SetShortcutMappings(two);
  EXPECT_EQ(SettingsPaths(editor), (Names{"B\\Second", "A\\First"}));
  // Entering appends one mapping and does not look for an equal one, so "B\Second" now stands both
  // first and last.
  editor.EnterShortcutMapping(two.front());
  EXPECT_EQ(SettingsPaths(editor), (Names{"B\\Second", "A\\First", "B\\Second"}));

  ++applications;
  ASSERT_TRUE(applications.IsValid());
  EXPECT_EQ(applications.GetApplication().GetApplicationPath(), kPaint);
  // An empty field gives an empty list, not a list with one empty path.
  EXPECT_EQ(SettingsPaths(applications.GetApplication()), Names{});
  // Past the last application the iterator is not valid and holds an empty application.
  ++applications;
  EXPECT_FALSE(applications.IsValid());
  EXPECT_FALSE(applications.GetApplication().HasInterface());
  // Again returns to the first application even after the iterator has run past the end.
  applications.Again();
  EXPECT_EQ(applications.GetApplication().GetApplicationPath(), kEditor);
}

// A null client and a client object without an interface must look the same to the server: both
// makings are logged with "database=no".
TEST_F(GuidedMigrationClientTest, WithoutADatabaseClientTheServersGetNull) {
  InstalledApplicationIterator applications = Applications();
  FavrikMigration2 server(true);
  EXPECT_TRUE(server.MakeScripts(applications, nullptr));
  DatabaseAccessClient without_interface(nullptr);
  ASSERT_FALSE(without_interface.HasInterface());
  EXPECT_TRUE(server.MakeScripts(applications, &without_interface));
  // The log has one initialize for two makings, so the second MakeScripts on the same server
  // object goes straight to the making.
  EXPECT_EQ(Calls(), "initialize maps=1 database=no\r\nmake database=no\r\nmake database=no\r\n");
  // A failed making of the second interface only gives false.
  WriteSettings({"fail=MakeApplicationScripts"});
  EXPECT_FALSE(server.MakeScripts(applications, nullptr));
  // As this overload returns false where others throw, the reason for the failure is left in
  // GetLastResult.
  EXPECT_EQ(server.GetLastResult(), win::E_UNEXPECTED);
}

class MachineWithoutGuidedServersTest : public GuidedMachineTest {
 protected:
  // Asks the base fixture to leave out the doubles, so that creating either server fails.
  bool WithoutDoubles() const override { return true; }
};

TEST_F(MachineWithoutGuidedServersTest, CreationKeepsTheResultAndCallsFailCleanly) {
  FavrikMigration2 server(true);
  EXPECT_FALSE(server.IsCreated());
  EXPECT_TRUE(win::FAILED(server.GetLastResult()));
  // One call from each interface, FavrikMigration and FavrikMigration2, since either pointer can
  // be missing. Construction itself does not throw; the first use does, with E_POINTER.
  for (const std::function<void()>& call : std::vector<std::function<void()>>{
           [&] { server.GetScriptsDirectory(); }, [&] { server.GetApplicationOptionString(); }}) {
    try {
      call();
      ADD_FAILURE() << "nothing thrown";
    } catch (const ComException& exception) {
      EXPECT_EQ(exception.GetResult(), win::E_POINTER);
    }
  }
  InstalledApplicationIterator applications =
      InstalledApplicationIterator(ShortcutMapPtr(new ShortcutMap(true)));
  // IsValid answers false here. It throws only when there is a database whose call fails, as in
  // the table of failing calls, so a loop over the applications simply ends at once on such a
  // machine.
  EXPECT_FALSE(applications.IsValid());
  EXPECT_TRUE(win::FAILED(applications.GetLastResult()));
}

}  // namespace
