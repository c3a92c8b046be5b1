// The licence agreement, asked at start-up until the user agreed once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win/registry.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"
#include "wizard/app/eula_dlg.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/ui/tests/wizard_ui_fixture.h"

namespace {

// Builds the expected value for StoredEula, so that a comparison covers the type as well as the
// number.
std::pair<win::DWORD, win::DWORD> Dword(win::DWORD number) {
  return {win::REG_DWORD, number};
}

constexpr char kSettingsKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Talvora Systems\\Varnell Tan Pro\\4.0\\Settings";

class EulaDlgTest : public wizard_ui_testing::WizardUiTest {
 protected:
  // The "Eula" value as stored: its type and, for a DWORD, its number.
  static std::pair<win::DWORD, win::DWORD> StoredEula() {
    // A missing key or value gives type 0, which differs from REG_DWORD, so "nothing stored"
    // cannot pass for a stored 0. Another type is returned with the number 0.
    RegistryKey key(kSettingsKey);
    if (!key.Open(win::KEY_READ))
      return {0, 0};
    auto found = key.FindValue("Eula");
    if (!found.IsValid())
      return {0, 0};
    win::DWORD number = 0;
    if (found->GetType() == win::REG_DWORD)
      std::memcpy(&number, found->GetData(), sizeof number);
    return {found->GetType(), number};
  }

  static int AgreementsShown() {
    int shown = 0;
    for (const ui::ShownWindow& window : ui::Responder::Instance().Shown())
      shown += window.caption == "Varnell Tan Pro License Agreement";
    return shown;
  }
};

TEST_F(EulaDlgTest, TheAgreementIsAskedUntilAgreedTo) {
  // Declined: stored as 0, and asked again at the next start.
  ui::Responder::Instance().OnNextDialog("License Agreement", [](win::HWND dialog) {
    EXPECT_NE(win::GetDlgItem(dialog, 3800), nullptr);
    // The handler is set up before Run, which does not return until the dialog is closed. Button
    // 3802 declines and 3801 below agrees.
    ui::PressButton(dialog, 3802);
  });
  EXPECT_FALSE(EulaDlg().Run());
  EXPECT_EQ(StoredEula(), Dword(0));

  ui::Responder::Instance().OnNextDialog("License Agreement", [](win::HWND dialog) {
    // The agreement's text, without its rich-text control words.
    char text[4096] = {};
    win::GetDlgItemText(dialog, 3800, text, sizeof text);
    // A search from the end limited to position 0 finds the text just when it stands at the very
    // start.
    EXPECT_EQ(std::string(text).rfind("Varnell Tan Pro End-User License Agreement\r\n", 0), 0u);
    EXPECT_EQ(std::string(text).find('\\'), std::string::npos);
    ui::PressButton(dialog, 3801);
  });
  EXPECT_TRUE(EulaDlg().Run());
  EXPECT_EQ(StoredEula(), Dword(1));
  // One dialog for the refusal and one for the agreement; the count must still be 2 after the
  // third run.
  EXPECT_EQ(AgreementsShown(), 2);

  // Agreed once: not shown again.
  EXPECT_TRUE(EulaDlg().Run());
  EXPECT_EQ(AgreementsShown(), 2);
}

TEST_F(EulaDlgTest, OnlyADwordCountsAsAgreement) {
  RegistryKey key(kSettingsKey);
  ASSERT_TRUE(key.Create());
  // The value has the right name and reads "1", but as a string. Accepting must then replace it
  // with a DWORD, type included.
  ASSERT_TRUE(key.SetValue(RegistryValue("1", "Eula", win::REG_SZ)));
  EXPECT_FALSE(GrellOptionsManager::IsEulaAccepted());
  GrellOptionsManager::SetEulaAccepted(true);
  EXPECT_TRUE(GrellOptionsManager::IsEulaAccepted());
  EXPECT_EQ(StoredEula(), Dword(1));
}

TEST_F(EulaDlgTest, WithoutAnAgreementTextThereIsNothingToAgreeTo) {
  // The engine's resource library has no TEXT 8208.
  win::HMODULE engine = win::LoadLibrary("Z:" VRNL_COMPONENTS_DIR "/KYVEngineResource.dll");
  ASSERT_TRUE(engine);
  mfc::AfxSetResourceHandle(engine);
  EXPECT_TRUE(EulaDlg().Run());
  // The fixture's resources are put back before the library is freed, so the process does not go
  // on with the handle of an unloaded module.
  mfc::AfxSetResourceHandle(Resources());
  win::FreeLibrary(engine);
  EXPECT_TRUE(ui::Responder::Instance().Shown().empty());
  // Run reports agreement without a dialog and stores it as well, just as if the user had agreed.
  EXPECT_EQ(StoredEula(), Dword(1));
}

}  // namespace
