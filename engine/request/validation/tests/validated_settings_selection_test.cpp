// The settings that "FixValidated" selects from the groups the user ticked among the validation
// messages.
#include "engine/request/validation/validated_settings_selection.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/request/message_tree.h"
#include "engine/settings/settings_tree.h"

namespace {

class ValidatedSettingsSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* path :
         {"Desktop\\Colors", "Desktop\\Wallpaper", "Mouse\\Speed", "Printers\\Default"}) {
      const std::string text(path);
      const std::size_t split = text.find('\\');
      settings_.InsertAtPath(SettingsObject(text.substr(split + 1)), text.substr(0, split));
    }
    settings_.SetAllSelected(false);
    settings_.UpdateStates();
    messages_.AddMessage("Desktop", MessageItem("Wallpaper missing", false, 0));
    messages_.AddMessage("Mouse", MessageItem("Speed missing", false, 0));
    messages_.AddMessage("Network\\Drives", MessageItem("Drive missing", false, 0));
  }

  void SelectGroup(const char* path) {
    messages_.FindGroup(Path(path))->GetItem().SetSelected(true);
    messages_.PropagateSelection();
  }

  SettingsObject::State StateOf(const char* path) {
    return settings_.FindByPath(path)->item.GetState();
  }

  SettingsTree settings_{"System", 0};
  MessageTree messages_;
};

TEST_F(ValidatedSettingsSelectionTest, ASelectedGroupSelectsItsSettingWithEverythingBelow) {
  SelectGroup("Desktop");
  SelectValidatedSettings(messages_, settings_);
  for (const char* path : {"Desktop", "Desktop\\Colors", "Desktop\\Wallpaper"})
    EXPECT_EQ(StateOf(path), SettingsObject::Selected) << path;
  // A group after it that is not selected selects nothing, under its own node or the earlier one.
  for (const char* path : {"Mouse", "Mouse\\Speed", "Printers", "Printers\\Default"})
    EXPECT_EQ(StateOf(path), SettingsObject::Unselected) << path;
  EXPECT_EQ(settings_.GetRoot().item.GetState(), SettingsObject::PartlySelected);
}

TEST_F(ValidatedSettingsSelectionTest, GroupsWithoutASettingOrNotSelectedChangeNothing) {
  SelectGroup("Network");
  SelectValidatedSettings(messages_, settings_);
  EXPECT_EQ(settings_.GetRoot().item.GetState(), SettingsObject::Unselected);

  // The next group does not reach below the node of the one before it.
  SelectGroup("Desktop");
  messages_.FindGroup(Path("Network"))->GetItem().SetSelected(false);
  messages_.FindGroup(Path("Network\\Drives"))->GetItem().SetSelected(false);
  SelectValidatedSettings(messages_, settings_);
  EXPECT_EQ(StateOf("Desktop"), SettingsObject::Selected);
  EXPECT_EQ(StateOf("Mouse\\Speed"), SettingsObject::Unselected);
}

}  // namespace
