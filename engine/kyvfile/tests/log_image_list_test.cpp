/*
 * Creates the event-level image list from the engine's resources, renders its three icons, and
 * shows that creation fails once the resource handle is null.
 */
#include "engine/kyvfile/log_image_list.h"

#include <gtest/gtest.h>

#include "engine/kyvfile/tests/icon_machine.h"
#include "engine/request/icon_format_parameter_info.h"

namespace {

using LogImageListTest = IconMachineTest;

TEST_F(LogImageListTest, TheThreeEventLevelIconsOfTheEngine) {
  LogImageList list(false);
  ASSERT_TRUE(list.Create());
  ASSERT_EQ(list.GetImageCount(), 3);
  const int numbers[] = {-9007, -9008, -9009};
  IconFormatParameterInfo request;
  std::vector<std::vector<unsigned char>> pictures;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.GetEntry(i).number, numbers[i]) << i;
    EXPECT_EQ(list.GetEntry(i).path, list.GetModulePath()) << i;
    auto dib = list.RenderIcon(i, &request);
    ASSERT_TRUE(dib);
    pictures.emplace_back(dib->GetData(), dib->GetData() + dib->GetSize());
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  ASSERT_TRUE(list.Create());  // made once
  EXPECT_EQ(list.GetImageCount(), 3);

  // The resource handle is global state, so the fixture's value is put back after the failed
  // Create; otherwise later code would look up its resources through null.
  mfc::AfxSetResourceHandle(nullptr);
  LogImageList without(true);
  EXPECT_FALSE(without.Create());
  mfc::AfxSetResourceHandle(resources_);
}

}  // namespace
