// The welcome, method and type pages: the start-up choice restored on the method page, the
// flows its clicks start, and the custom choice of the type page.
#include <gtest/gtest.h>

#include "wizard/ui/pages/migration_method_page.h"
#include "wizard/ui/pages/migration_type_page.h"
#include "wizard/ui/pages/tests/pages_fixture.h"

namespace {

using pages_testing::PagesTest;
using Row = MigrationStatusInfo::Row;
using Method = MigrationMethodPage;

// What one flow leaves behind: the engine driver's name, the Configuration and OnFinish
// properties, and the method and type rows of the status column. ExpectFlow compares the five
// together, since two flows can agree in some of them: kDestination and kDeferred share OnFinish
// and the type row.
struct Flow {
  const char* driver;
  const char* configuration;
  const char* on_finish;
  const char* method_row;
  const char* type_row;
};
const Flow kSource{"ServerEngineDriver", "Server", "SourceProgressPage", "- Real-Time",
                   "- Not Applicable"};
const Flow kDestination{"ClientEngineDriver", "Client", "ProgressPage", "- Real-Time", "- Typical"};
const Flow kDeferred{"CreateKYVFileDriver", "Deferred", "ProgressPage", "- Deferred", "- Typical"};

class MethodAndTypePagesTest : public PagesTest {
 protected:
  void ExpectFlow(const Flow& flow) {
    EXPECT_EQ(DriverName(), flow.driver);
    EXPECT_EQ(Property("Configuration"), flow.configuration);
    EXPECT_EQ(Property("OnFinish"), flow.on_finish);
    // Before :: the name Row can only mean a type, so the alias is found there, while Row( calls
    // the fixture's function.
    EXPECT_EQ(Row(Row::kMethodValue), flow.method_row);
    EXPECT_EQ(Row(Row::kTypeValue), flow.type_row);
  }
  std::string Role() {
    // A missing combo becomes a readable mismatch in the caller instead of a null pointer used
    // below.
    if (!Item(Method::kRoleCombo))
      return "(no combo)";
    const win::HWND combo = Item(Method::kRoleCombo)->m_hWnd;
    const win::LRESULT selected = win::SendMessage(combo, win::CB_GETCURSEL, 0, 0);
    char text[64] = {};
    // CB_GETLBTEXT copies the entry with no length limit, so text must hold the longest one:
    // "Destination System" takes 19 bytes with its terminator.
    win::SendMessage(combo, win::CB_GETLBTEXT, static_cast<win::WPARAM>(selected),
                     reinterpret_cast<win::LPARAM>(text));
    return text;
  }
};

TEST_F(MethodAndTypePagesTest, TheMethodPageRestoresTheStartUpChoice) {
  struct Case {
    const char* configuration;  // null: no "DefaultConfiguration"
    bool real_time;
    const char* role;
    const Flow* flow;
  };
  // The names match whatever their case, and a name that is unknown or empty falls back to
  // Deferred. An absent property differs from an empty one: Real-Time is checked, but no flow
  // starts.
  const Case cases[] = {
      {"server", true, "Source System", &kSource},
      {"SERVER", true, "Source System", &kSource},
      {"Client", true, "Destination System", &kDestination},
      {"Deferred", false, "Source System", &kDeferred},
      {"Elsewhere", false, "Source System", &kDeferred},
      {"", false, "Source System", &kDeferred},
      {nullptr, true, "Source System", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration ? c.configuration : "(none)");
    Open([&](ValuePropertyManager& bag) {
      if (c.configuration)
        bag_properties::SetText(bag, "DefaultConfiguration", c.configuration);
    });
    // Read before the page shows, as the case without a flow has to prove that showing it leaves
    // the driver alone.
    const std::string driver_before = DriverName();
    ASSERT_TRUE(Show("MigrationMethodPage"));
    EXPECT_EQ(Checked(Method::kRealTimeRadio), c.real_time);
    EXPECT_EQ(Checked(Method::kDeferredRadio), !c.real_time);
    // The role applies to Real-Time alone: for Deferred the combo is disabled but still shows
    // Source System.
    EXPECT_EQ(Enabled(Method::kRoleCombo), c.real_time);
    EXPECT_EQ(Role(), c.role);
    if (c.flow) {
      ExpectFlow(*c.flow);
    } else {
      EXPECT_EQ(DriverName(), driver_before);
      EXPECT_FALSE(bag_properties::Has(&app_->GetPropertyBag(), "Configuration"));
    }
    // The whole list is compared, so a second marked row fails too.
    EXPECT_EQ(sheet_->GetStatusInfo()->GetMarkedRows(), std::vector<int>{Row::kMethodLabel});
  }
}

TEST_F(MethodAndTypePagesTest, ClicksStartTheChosenFlow) {
  Open([](ValuePropertyManager& bag) {
    bag_properties::SetText(bag, "DefaultConfiguration", "Deferred");
  });
  ASSERT_TRUE(Show("MigrationMethodPage"));
  ExpectFlow(kDeferred);
  EXPECT_EQ(Text(3757), "Transfer your KYV using a real-time or deferred migration.");
  // The template's height is the dropped list's: the closed box leaves the radio below free.
  win::RECT combo{}, deferred{};
  Item(Method::kRoleCombo)->GetWindowRect(&combo);
  Item(Method::kDeferredRadio)->GetWindowRect(&deferred);
  EXPECT_LE(combo.bottom, deferred.top);

  Press(Method::kRealTimeRadio);
  EXPECT_TRUE(Checked(Method::kRealTimeRadio));
  EXPECT_FALSE(Checked(Method::kDeferredRadio));
  EXPECT_TRUE(Enabled(Method::kRoleCombo));
  // No role has been picked yet, so Real-Time takes the combo's initial Source System.
  ExpectFlow(kSource);

  // The sorted list holds "Destination System" above "Source System".
  ui::PressKey(Item(Method::kRoleCombo)->m_hWnd, win::VK_UP);
  // Lets the key press and the page's reaction to it run before the combo and the flow are read.
  ui::ProcessPendingEvents();
  EXPECT_EQ(Role(), "Destination System");
  ExpectFlow(kDestination);

  Press(Method::kDeferredRadio);
  EXPECT_FALSE(Checked(Method::kRealTimeRadio));
  // Disabling the combo keeps its selection, which the last click relies on.
  EXPECT_FALSE(Enabled(Method::kRoleCombo));
  ExpectFlow(kDeferred);

  // Real-Time again starts the flow of the role the combo still shows.
  Press(Method::kRealTimeRadio);
  ExpectFlow(kDestination);
  screen_.Shot(sheet_->m_hWnd, "method");
}

TEST_F(MethodAndTypePagesTest, TheWelcomePageHidesTheStatusAndBack) {
  Open([](ValuePropertyManager& bag) {
    bag_properties::SetText(bag, "DefaultConfiguration", "Deferred");
  });
  // Open alone lands on this page, so no Show is needed first.
  ASSERT_EQ(ActiveName(), "WelcomePage");
  EXPECT_FALSE(Enabled(GrellPage::kBackButton));
  EXPECT_FALSE(Active()->ShowsStatus());
  EXPECT_EQ(Text(3791),
            "Migration Method - Choose real-time migration over a network or a deferred "
            "migration using a file.");
  screen_.Shot(sheet_->m_hWnd, "welcome");
}

TEST_F(MethodAndTypePagesTest, CustomGoesOnToTheCustomPageAndComingBackForgetsIt) {
  Open([](ValuePropertyManager& bag) {
    bag_properties::SetText(bag, "DefaultConfiguration", "Deferred");
  });
  ASSERT_TRUE(Show("MigrationMethodPage"));
  ASSERT_TRUE(Show("MigrationTypePage"));
  EXPECT_TRUE(Checked(MigrationTypePage::kTypicalRadio));
  // Next follows the radio buttons: off for Typical, on for Custom as soon as it is clicked,
  // without leaving the page.
  EXPECT_FALSE(Enabled(GrellPage::kNextButton));
  EXPECT_EQ(Row(Row::kTypeValue), "- Typical");

  Press(MigrationTypePage::kCustomRadio);
  EXPECT_FALSE(Checked(MigrationTypePage::kTypicalRadio));
  EXPECT_TRUE(Enabled(GrellPage::kNextButton));
  EXPECT_EQ(Row(Row::kTypeValue), "- Custom");
  screen_.Shot(sheet_->m_hWnd, "type");

  Press(GrellPage::kNextButton);
  EXPECT_EQ(ActiveName(), "CustomMigrationPage");
  // Next adds the property and Back takes it out again. The check after Back uses Has, since the
  // property must be gone and not merely false.
  EXPECT_TRUE(bag_properties::GetBoolean(&app_->GetPropertyBag(), "CustomMigration"));

  Press(GrellPage::kBackButton);
  EXPECT_EQ(ActiveName(), "MigrationTypePage");
  EXPECT_FALSE(bag_properties::Has(&app_->GetPropertyBag(), "CustomMigration"));
  // Custom is still chosen: Next adds it again.
  Press(GrellPage::kNextButton);
  EXPECT_EQ(ActiveName(), "CustomMigrationPage");

  // Returns once more with Custom chosen, so the click on Typical has to turn both Next and the
  // status row back.
  Press(GrellPage::kBackButton);
  Press(MigrationTypePage::kTypicalRadio);
  EXPECT_FALSE(Enabled(GrellPage::kNextButton));
  EXPECT_EQ(Row(Row::kTypeValue), "- Typical");
}

}  // namespace
