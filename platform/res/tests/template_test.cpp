#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/res/resource.h"
#include "platform/win/library.h"

namespace win {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes ResourceBytes(HMODULE module, WORD id, const char* type) {
  HRSRC found = FindResource(module, MAKEINTRESOURCE(id), type);
  if (!found)
    return {};
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
  return Bytes(data, data + SizeofResource(module, found));
}

// UTF-16 little-endian bytes of an ASCII text with its terminator.
Bytes Wide(const std::string& text) {
  Bytes bytes;
  for (char c : text) {
    bytes.push_back(static_cast<unsigned char>(c));
    bytes.push_back(0);
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override { module_ = LoadLibrary("VrnlResSample.dll"); }
  void TearDown() override { FreeLibrary(module_); }
  HMODULE module_ = nullptr;
};

TEST_F(TemplateTest, MenuTemplateBytes) {
  Bytes expected = Join({{0, 0, 0, 0},
                         {0x10, 0},
                         Wide("&File"),
                         {0, 0, 100, 0},
                         Wide("&Open"),
                         {0, 0, 0, 0, 0, 0},
                         {0x81, 0, 101, 0},
                         Wide("E&xit"),
                         {0x90, 0},
                         Wide("&Help"),
                         {0x80, 0, 102, 0},
                         Wide("&About")});
  EXPECT_EQ(ResourceBytes(module_, 3430, RT_MENU), expected);
}

TEST_F(TemplateTest, AcceleratorTableBytes) {
  Bytes expected = {0x09, 0, 'O', 0, 100, 0, 0, 0, 0x81, 0, 0x70, 0, 102, 0, 0, 0};
  EXPECT_EQ(ResourceBytes(module_, 2500, RT_ACCELERATOR), expected);
}

TEST_F(TemplateTest, DialogTemplateBytes) {
  Bytes dialog = ResourceBytes(module_, 3107, RT_DIALOG);
  Bytes header =
      Join({{0x40, 0x00, 0xC0, 0x80, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 236, 0, 97, 0, 0, 0, 0, 0},
            Wide("Progress"),
            {8, 0},
            Wide("MS Sans Serif")});
  ASSERT_GT(dialog.size(), header.size());
  EXPECT_EQ(Bytes(dialog.begin(), dialog.begin() + static_cast<std::ptrdiff_t>(header.size())),
            header);
  std::size_t item = (header.size() + 3) & ~std::size_t{3};
  Bytes first = Join({{0x00, 0x00, 0x00, 0x50, 0, 0, 0, 0, 11, 0, 4, 0, 212, 0, 16, 0},
                      {0x95, 0x0E},              // id 3733
                      {0xFF, 0xFF, 0x82, 0x00},  // Static
                      Wide("Working caf")});
  first.resize(first.size() - 2);  // The text goes on with the converted é.
  first.insert(first.end(), {0xE9, 0x00, 0x00, 0x00, 0x00, 0x00});
  ASSERT_GE(dialog.size(), item + first.size());
  EXPECT_EQ(Bytes(dialog.begin() + static_cast<std::ptrdiff_t>(item),
                  dialog.begin() + static_cast<std::ptrdiff_t>(item + first.size())),
            first);
}

}  // namespace
}  // namespace win
