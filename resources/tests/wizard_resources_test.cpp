#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/res/image.h"
#include "platform/res/resource.h"
#include "platform/ui/dialog_template.h"
#include "platform/win/library.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/window.h"
#include "shared/request/soap_namespaces.h"

namespace win {
namespace {

class WizardResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibrary("Z:" VRNL_BIN_DIR "/VRNLProResource.dll");
    ASSERT_TRUE(module_);
  }
  void TearDown() override { FreeLibrary(module_); }

  std::string Bytes(UINT id, const char* type) {
    return LoadResourceBytes(module_, MAKEINTRESOURCE(static_cast<WORD>(id)), type).value_or("");
  }

  testing::TestMachine machine_;  // The library is named through its drive Z:.
  HMODULE module_ = nullptr;
};

TEST_F(WizardResourcesTest, EveryStringTheWizardNamesLoads) {
  std::vector<UINT> missing;
  for (UINT id = 1001; id <= 1132; ++id) {
    // Numbers the wizard never names.
    static constexpr UINT kUnused[] = {1009, 1040, 1041, 1049, 1050, 1054, 1055, 1056,
                                       1060, 1061, 1062, 1063, 1072, 1073, 1074, 1087,
                                       1088, 1089, 1099, 1117, 1118, 1121};
    if (std::find(std::begin(kUnused), std::end(kUnused), id) == std::end(kUnused) &&
        !LoadStringText(module_, id))
      missing.push_back(id);
  }
  for (UINT id = 8000; id <= 8023; ++id)
    if (!LoadStringText(module_, id))
      missing.push_back(id);
  EXPECT_TRUE(missing.empty()) << "first missing: " << missing.front();

  const std::pair<UINT, const char*> exact[] = {
      {1010, "Enter source password: "},
      {1033, "\"%s\" already exists.\r\nDo you want to replace it?"},
      {1058, "Password must not exceed %d characters."},
      {1092,
       "Another machine is currently connected to this machine and may be receiving "
       "information.\rIf you close this application, the other machine will be "
       "disconnected.\rProceed?"},
      {1103, "Unable to load template file %s.  "},
      {1113, "-This must be lengthy"},
      {1114, "%s License Agreement"},
      {1128, "Failed to load the KYV file: \"%s\""},
      {8000, "Varnell Tan Pro"},
      {8008, "70"},
      {8022, "TypicalMigration.qmt"},
      {8023, "%CURRENT%"},
  };
  for (const auto& [id, text] : exact)
    EXPECT_EQ(LoadStringText(module_, id).value_or("<none>"), text) << id;
  // The About box's scrolling lines: '|'-separated, with the scroller's style markers.
  std::string credits = LoadStringText(module_, 8007).value_or("");
  EXPECT_NE(credits.find('|'), std::string::npos);
  EXPECT_NE(credits.find('\x01'), std::string::npos);
}

TEST_F(WizardResourcesTest, DialogsHoldTheControlsTheWizardBinds) {
  const std::pair<UINT, std::vector<WORD>> dialogs[] = {
      {3106, {3800, 3801, 3802}},
      {3107, {3733, 3734, 3732, 2}},
      {3108, {3789, 3757, 3790, 3791, 3792, 3793, 3796, 3797, 3798}},
      {3112, {3751, 3743, 3744, 3745, 3746, 3747, 3748, 3749, 3750}},
      {3113, {3740, 3753, 3754, 3755}},
      {3114, {3767, 3737, 3756, 3777, 1, 2}},
      {3118, {3759, 3752}},
      {3119, {3807, 3763, 3762, 3761, 3760}},
      {3120, {3807, 3766, 3765, 3764}},
      {3121, {3783, 3742, 3741, 1, 2}},
      {3122, {3738, 3788, 3784, 3785, 3786, 3787, 3768, 3769, 3770, 3771}},
      {3123, {3799, 3776, 3775, 3774, 3772, 3773}},
      {3124, {3778, 3758}},
      {3125, {3739, 1, 2}},
      {3126, {3782, 3781}},
      {3128, {3805, 2}},
      {8300, {8400}},
  };
  for (const auto& [id, controls] : dialogs) {
    std::string bytes = Bytes(id, RT_DIALOG);
    auto dialog = ui::ParseDialogTemplate(bytes.data(), bytes.size());
    ASSERT_TRUE(dialog) << id;
    EXPECT_EQ(dialog->font_face, "MS Sans Serif") << id;
    EXPECT_EQ(dialog->font_points, 8) << id;
    for (WORD control : controls)
      EXPECT_TRUE(std::any_of(dialog->items.begin(), dialog->items.end(),
                              [&](const ui::DialogItem& item) { return item.id == control; }))
          << "dialog " << id << " lacks control " << control;
  }
  // The progress dialog's frame and the password prompt's hidden error text.
  std::string progress = Bytes(3107, RT_DIALOG);
  EXPECT_EQ(ui::ParseDialogTemplate(progress.data(), progress.size())->style, 0x80C00040u);
  std::string password = Bytes(3121, RT_DIALOG);
  auto prompt = ui::ParseDialogTemplate(password.data(), password.size());
  EXPECT_EQ(prompt->caption, "Enter Password");
  EXPECT_EQ(prompt->items[0].text, "Invalid password.");
  EXPECT_FALSE(prompt->items[0].style & WS_VISIBLE);
}

TEST_F(WizardResourcesTest, MenuAndAcceleratorsCarryTheSheetsCommands) {
  // ACCEL entries: flags, key, command, padding; the last entry's flags have 0x80.
  std::string table = Bytes(2500, RT_ACCELERATOR);
  struct Entry {
    WORD flags, key, command;
  };
  const Entry expected[] = {{0x11, 'B', 3200},
                            {0x11, 'F', 3201},
                            {0x11, 'N', 3202},
                            {0x05, 0x70, 57669},
                            {0x01 | 0x80, 0x0D, 3203}};
  ASSERT_EQ(table.size(), sizeof expected / sizeof expected[0] * 8);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    WORD words[4];
    std::memcpy(words, table.data() + i * 8, 8);
    EXPECT_EQ(words[0], expected[i].flags) << i;
    EXPECT_EQ(words[1], expected[i].key) << i;
    EXPECT_EQ(words[2], expected[i].command) << i;
  }

  // The menu template: a header, then flags, the id of a plain item and its UTF-16 text.
  std::string menu = Bytes(3430, RT_MENU);
  ASSERT_GT(menu.size(), 4u);
  std::vector<std::pair<WORD, std::string>> items;
  std::size_t at = 4;
  auto word = [&] {
    WORD value = 0;
    std::memcpy(&value, menu.data() + at, 2);
    at += 2;
    return value;
  };
  while (at + 2 <= menu.size()) {
    WORD flags = word();
    WORD id = (flags & 0x10) ? 0 : word();  // MF_POPUP items have no id
    std::string text;
    for (WORD c = word(); c; c = word())
      text += static_cast<char>(c);
    items.emplace_back(id, text);
  }
  const std::vector<std::pair<WORD, std::string>> expected_items = {
      {0, "&Actions"}, {3206, "&Reset"}, {3207, "&Web Update"}, {0, ""},
      {3205, "&Exit"}, {0, "&Help"},     {3217, "&%s Help"},    {0, ""},
      {3215, "&About"}};
  EXPECT_EQ(items, expected_items);
}

TEST_F(WizardResourcesTest, ColoursTextsAndImagesLoadByNumber) {
  const std::pair<UINT, DWORD> colours[] = {
      {2600, 0x0200FF00}, {8200, 0x02000000}, {8201, 0x02FFD7D7}, {8202, 0x02FFFFFF},
      {8203, 0x02800000}, {8204, 0x02000000}, {8205, 0x02000000}, {8206, 0x02800000},
      {8207, 0x00800000}, {8209, 0x02C2C2C2}};
  for (const auto& [id, value] : colours) {
    std::string bytes = Bytes(id, "COLORREF");
    ASSERT_EQ(bytes.size(), 4u) << id;
    DWORD colour = 0;
    std::memcpy(&colour, bytes.data(), 4);
    EXPECT_EQ(colour, value) << id;
  }

  std::string agreement = Bytes(8208, "TEXT");
  EXPECT_EQ(agreement.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(agreement.find("\r\n"), std::string::npos);

  for (UINT id : {3000u, 3008u, 8100u, 8101u, 8102u, 8103u, 8104u})
    EXPECT_TRUE(LoadBitmap(module_, MAKEINTRESOURCE(static_cast<WORD>(id)))) << id;
  for (UINT id : {3327u, 3328u, 3329u})
    EXPECT_TRUE(LoadIcon(module_, MAKEINTRESOURCE(static_cast<WORD>(id)))) << id;
  EXPECT_TRUE(LoadCursor(module_, MAKEINTRESOURCE(3129)));
}

// The Initialize requests of the wizard's XML-driven controls, byte for byte: CR LF line ends,
// two blanks an indentation level, the controls' namespace on the method and the engine's in
// "Namespace"; 3531 has an empty line before its style flags, and 3532 indents its second and
// third SortBy with two tabs.
TEST_F(WizardResourcesTest, InitializeRequestsArePinned) {
  struct Column {
    const char* element;
    const char* title;
    int width;
    const char* sort_type;
    const char* sort_by;
    bool tabs;
  };
  auto request = [](const std::string& method, const std::string& get, const std::string& set,
                    const char* style, const char* windows_style, const char* empty,
                    std::vector<Column> columns, bool blank_line) {
    std::string text =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
        "  <SOAP-ENV:Body>\r\n"
        "    <m:" +
        method + " xmlns:m=\"" + kTalvoraControlsNamespace +
        "\">\r\n"
        "      <Get>" +
        get +
        "</Get>\r\n"
        "      <Set>" +
        set +
        "</Set>\r\n"
        "      <Namespace>" +
        kKYVEngineNamespace + "</Namespace>\r\n";
    if (blank_line)
      text += "\r\n";
    text += std::string("      <TalvoraStyleFlags>") + style + "</TalvoraStyleFlags>\r\n" +
            "      <WindowsStyleFlags>" + windows_style + "</WindowsStyleFlags>\r\n" +
            "      <EmptyText>" + empty + "</EmptyText>\r\n";
    for (const Column& column : columns)
      text += std::string("      <Column>\r\n") + "        <Element>" + column.element +
              "</Element>\r\n" + "        <Title>" + column.title + "</Title>\r\n" +
              "        <Justify>Left</Justify>\r\n" + "        <WidthPercent>" +
              std::to_string(column.width) + "</WidthPercent>\r\n" +
              (column.tabs ? "\t\t" : "        ") + "<SortBy Type=\"" + column.sort_type + "\">" +
              column.sort_by + "</SortBy>\r\n" + "      </Column>\r\n";
    return text + "    </m:" + method + ">\r\n  </SOAP-ENV:Body>\r\n</SOAP-ENV:Envelope>\r\n";
  };
  const std::pair<UINT, std::string> texts[] = {
      {3531, request("InitializeTree", "GetApplicationSettings", "SetApplicationSettings",
                     "070F0012", "00000007", "No applications were detected.", {}, true)},
      {3532,
       request("InitializeList", "GetEvents", "SetEvents", "01000012", "0000000d", "No events.",
               {{"Type", "Type", 20, "Value", "Name", false},
                {"Path", "Path", 40, "Text", "Path", true},
                {"Message", "Message", 40, "Text", "Message", true}},
               false)},
      {3533, request("InitializeList", "GetFilters", "SetFilters", "01070014", "0000000d",
                     "Add search filters.", {{"Name", "Description", 100, "Text", "Name", false}},
                     false)},
      {3534, request("InitializeTree", "GetFileTree", "SetFileTree", "070F0012", "00000007",
                     "No files to display.", {}, false)},
      {3535, request("InitializeTree", "GetSystemSettings", "SetSystemSettings", "070F0010",
                     "00000007", "System scripts are not available.", {}, false)},
  };
  for (const auto& [id, text] : texts)
    EXPECT_EQ(Bytes(id, "TEXT"), text) << id;
}

}  // namespace
}  // namespace win
