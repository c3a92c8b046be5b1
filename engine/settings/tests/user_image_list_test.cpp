#include "engine/settings/user_image_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/kyvfile/tests/icon_machine.h"
#include "engine/request/icon_format_parameter_info.h"

namespace {

using UserImageListTest = IconMachineTest;

// The picture of image `index` as a packed DIB.
std::vector<unsigned char> Picture(KYVImageList& list, int index) {
  IconFormatParameterInfo request;
  auto dib = list.RenderIcon(index, &request);
  EXPECT_TRUE(dib);
  return dib ? std::vector<unsigned char>(dib->GetData(), dib->GetData() + dib->GetSize())
             : std::vector<unsigned char>();
}

TEST_F(UserImageListTest, SevenIconsOfTheEngineEachTimeItIsMade) {
  UserImageList list(false);
  ASSERT_TRUE(list.Create());
  ASSERT_EQ(list.GetImageCount(), 7);
  const int numbers[] = {-9002, -9002, -9003, -9004, -9005, -9006, -9010};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(list.GetEntry(i).number, numbers[i]) << i;
    EXPECT_EQ(list.GetEntry(i).path, list.GetModulePath()) << i;
    EXPECT_EQ(list.GetEntry(i).flags, KYVImageList::kHasImage) << i;
  }
  EXPECT_EQ(Picture(list, 0), Picture(list, 1));
  EXPECT_NE(Picture(list, 1), Picture(list, 2));
  ASSERT_TRUE(list.Create());
  EXPECT_EQ(list.GetImageCount(), 14);
  EXPECT_EQ(Picture(list, 13), Picture(list, 6));

  // Without the engine's resources no list is made.
  mfc::AfxSetResourceHandle(nullptr);
  UserImageList without(false);
  EXPECT_FALSE(without.Create());
  mfc::AfxSetResourceHandle(resources_);
}

TEST_F(UserImageListTest, EngineIconsComeFromItsResourceLibrary) {
  TKYVImageList<TalvoraImageList> list(true);
  ASSERT_TRUE(list.Create());
  std::set<std::vector<unsigned char>> pictures;
  for (win::UINT id = 9001; id <= 9010; ++id) {
    const int index = list.AddProgramIcon(id);
    ASSERT_GE(index, 0) << id;
    pictures.insert(Picture(list, index));
  }
  EXPECT_EQ(pictures.size(), 10u);
  EXPECT_NE(list.GetModulePath().find("KYVEngineResource"), std::string::npos);
}

}  // namespace
