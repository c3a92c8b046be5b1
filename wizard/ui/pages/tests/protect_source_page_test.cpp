// The protect-source page: the password's length and confirmation, the Set button's state,
// and an accepted password handed, encrypted, to the options accessor on the way to the source
// progress page.
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/ui/window_host.h"
#include "shared/crypto/des_encryption.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/crypto/encryption_key.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/ui/pages/protect_source_page.h"
#include "wizard/ui/pages/tests/pages_fixture.h"

namespace {

using Page = ProtectSourcePage;

class ProtectSourcePageTest : public pages_testing::PagesTest {
 protected:
  void OpenServer() {
    Open([](ValuePropertyManager& bag) {
      bag_properties::SetText(bag, "DefaultConfiguration", "Server");
    });
    ASSERT_TRUE(Show("MigrationMethodPage"));
    ASSERT_TRUE(Show("ProtectSourcePage"));
  }
  // Whether keys typed now reach the control: the focus the window gives its widgets.
  bool TypedKeysReach(int id) {
    ui::WindowState* state = ui::FindWindowState(Item(id)->m_hWnd);
    return state && state->widget && state->widget->window()->focusWidget() == state->widget;
  }
  void Type(int edit, const std::string& text) {
    ui::TypeText(Item(edit)->m_hWnd, text);
    ui::ProcessPendingEvents();
  }
};

TEST_F(ProtectSourcePageTest, BadPasswordsAreToldAndForgotten) {
  const std::string length = "box:You length of the password must be between 4 and 8.";
  const std::string mismatch =
      "box:The Password was not confirmed. Please ensure that the password and confirmation "
      "match exactly.";
  struct Case {
    const char* password;
    const char* confirmation;
    std::string told;
  };
  const Case cases[] = {
      {"abc", "abc", length},
      {"abcdefghi", "abcdefghi", length},
      // The length is told first, even when the two differ.
      {"abc", "abcdef", length},
      {"secret", "SECRET", mismatch},
  };
  OpenServer();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.password) + "/" + c.confirmation);
    ui::Responder::Instance().Reset();
    Type(Page::kPasswordEdit, c.password);
    Type(Page::kConfirmationEdit, c.confirmation);
    ASSERT_TRUE(Enabled(Page::kSetButton));
    Press(Page::kSetButton);
    EXPECT_EQ(Shown(), std::vector<std::string>{c.told});
    EXPECT_EQ(ui::Responder::Instance().Shown().back().icon,
              static_cast<win::UINT>(win::MB_ICONWARNING));
    EXPECT_EQ(ActiveName(), "ProtectSourcePage");
    EXPECT_EQ(Text(Page::kPasswordEdit), "");
    EXPECT_EQ(Text(Page::kConfirmationEdit), "");
    EXPECT_FALSE(Enabled(Page::kSetButton));
    EXPECT_FALSE(Enabled(GrellPage::kNextButton));
    // The password is typed again at once.
    EXPECT_EQ(win::GetFocus(), Item(Page::kPasswordEdit)->m_hWnd);
    EXPECT_TRUE(TypedKeysReach(Page::kPasswordEdit));
  }
  EXPECT_FALSE(GrellOptionsManager::GetInstance().GetPassword().IsValid());
}

TEST_F(ProtectSourcePageTest, SetIsEnabledByEitherEditAndAcceptsAMatchingPassword) {
  OpenServer();
  EXPECT_FALSE(Enabled(Page::kSetButton));
  EXPECT_FALSE(Enabled(GrellPage::kNextButton));
  EXPECT_EQ(Row(MigrationStatusInfo::kTypeValue), "- Not Applicable");
  Type(Page::kConfirmationEdit, "s");
  EXPECT_TRUE(Enabled(Page::kSetButton));
  // Shown again, the page forgets what was typed.
  ASSERT_TRUE(Show("MigrationMethodPage"));
  ASSERT_TRUE(Show("ProtectSourcePage"));
  EXPECT_EQ(Text(Page::kConfirmationEdit), "");
  EXPECT_FALSE(Enabled(Page::kSetButton));

  Type(Page::kPasswordEdit, "s3cret");
  Type(Page::kConfirmationEdit, "s3cret");
  screen_.Shot(sheet_->m_hWnd, "protect-source");
  Press(Page::kSetButton);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(ActiveName(), "SourceProgressPage");
  OptionsAccessor& options = GrellOptionsManager::GetInstance();
  ASSERT_TRUE(options.GetPassword().IsValid());
  EXPECT_EQ(options.GetPassword().Decrypt(options.GetCipher(), options.GetKey()), "s3cret");
  // The page keeps nothing: shown again, it is empty.
  ASSERT_TRUE(Show("ProtectSourcePage"));
  EXPECT_EQ(Text(Page::kPasswordEdit), "");
  EXPECT_FALSE(Enabled(GrellPage::kNextButton));
}

}  // namespace
