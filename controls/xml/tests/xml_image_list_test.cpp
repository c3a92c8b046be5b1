/*
 * Reads Icon elements into an image list and writes them back as an index, a file path or bitmaps.
 * The list keeps its images, a record of where each came from, the default file and a current
 * index, and SerializeIcon works on that current index. BeginSerialize opens each pass and, when
 * writing, a new reply, which decides whether a path has to be sent again. Most tests fill a list
 * with ReadIcons and compare the text from WriteIcons; the last one goes through a whole item.
 */
#include "controls/xml/xml_image_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "controls/xml/tests/archive_failure.h"
#include "controls/xml/xml_combo_item.h"
#include "platform/res/afx_resource.h"
#include "platform/ui/gdi.h"
#include "platform/win/error.h"
#include "platform/win/library.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

using xml_test::Load;
using xml_test::Xml;

constexpr char kShell[] = "C:\\WINDOWS\\system32\\shell32.dll";
constexpr int kIndex = 1;
constexpr int kPath = 2;
constexpr int kImage = 3;
constexpr int kColours16 = 0;
constexpr int kColoursTrue = 1;

// Reads the Icon elements of `icons` in turn; the current index after each.
std::vector<int> ReadIcons(XMLImageList& list, const std::string& icons) {
  const XMLDOMDocument document = Load("<Item>" + icons + "</Item>");
  XMLArchive archive(document, true, false);
  // Has to come before the first icon of a pass.
  list.BeginSerialize(true);
  std::vector<int> indexes;
  // The loop ends only because SerializeIcon moves the archive past the element it read. Format 0
  // is passed since the content of the element, path or bitmaps, decides how it is read.
  while (archive.CurrentName() == "Icon") {
    list.SerializeIcon(archive, 0, kColoursTrue);
    indexes.push_back(list.GetCurrentIndex());
  }
  return indexes;
}

// One reply: an Icon element for each index, written in `format`.
std::string WriteIcons(XMLImageList& list,
                       const std::vector<int>& indexes,
                       int format,
                       int colours = kColoursTrue) {
  const XMLDOMDocument document = Load("<Reply/>");
  XMLArchive archive(document, false, false);
  // Lives until the function returns, so that the Icon elements stay side by side under Reply.
  XMLArchive::KeepSameNamed icons(archive);
  list.BeginSerialize(false);
  for (int index : indexes) {
    // The index and the element name are inputs to SerializeIcon when writing. Clearing the name
    // keeps an ElementName attribute out of the result.
    list.SetCurrentIndex(index);
    list.SetElementName(std::string());
    list.SerializeIcon(archive, format, colours);
  }
  return Xml(document.GetDocumentElement());
}

// The colour of pixel (x, y) of a packed 24-bit DIB, as 0xRRGGBB.
unsigned PixelOf(const ByteBuffer& dib, int x, int y) {
  // Copied out because the buffer is plain bytes with no promise of alignment for the header.
  win::BITMAPINFOHEADER header;
  std::memcpy(&header, dib.GetData(), sizeof header);
  // DIB rows are padded to four bytes: 17 pixels take 51 bytes but a stride of 52, and 16 pixels
  // take exactly 48.
  const int stride = (header.biWidth * 24 + 31) / 32 * 4;
  // Rows are stored bottom up, and a 24-bit DIB has no colour table here, so pixels follow the
  // header. In a 16 by 16 image, pixel (8, 8) is in stored row 7, at 40 + 7 * 48 + 8 * 3 = 400.
  const unsigned char* pixel = dib.GetData() + header.biSize +
                               static_cast<std::size_t>(header.biHeight - 1 - y) * stride + x * 3;
  // The bytes of a pixel are blue, green, red.
  return (pixel[2] << 16) | (pixel[1] << 8) | pixel[0];
}

class XMLImageListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = win::LoadLibrary("Z:" VRNL_BINARY_DIR "/tests/ControlsTestResources.dll");
    ASSERT_TRUE(resources_);
    // The handle is global to the process, so it is set for each test and cleared again.
    mfc::AfxSetResourceHandle(resources_);
  }
  void TearDown() override {
    // Cleared before the library is freed, or later resource lookups would use an unloaded module.
    mfc::AfxSetResourceHandle(nullptr);
    win::FreeLibrary(resources_);
  }

  win::HMODULE resources_ = nullptr;
};

TEST_F(XMLImageListTest, IndexedImagesAreMadeOnceAndReused) {
  XMLImageList list(false);
  std::vector<int> read = ReadIcons(
      list, std::string("<Icon Index=\"3\"><Path Number=\"2\">") + kShell + "</Path></Icon>");
  EXPECT_EQ(read, std::vector<int>{3});
  // Index 3 in an empty list makes four images: 0 to 2 only fill the gap, and their records keep
  // flags 0.
  EXPECT_EQ(list.GetImageCount(), 4);
  ASSERT_EQ(list.GetRecords().size(), 4u);
  // The path is held in upper case, which is what lets later paths match in any case.
  EXPECT_EQ(list.GetRecords()[3].path, "C:\\WINDOWS\\SYSTEM32\\SHELL32.DLL");
  EXPECT_EQ(list.GetRecords()[3].number, 2);
  EXPECT_EQ(list.GetRecords()[0].flags, 0);

  // A later Icon with Index 3 takes the image as it is, whatever else it says.
  read = ReadIcons(list, "<Icon Index=\"3\"/><Icon Index=\"3\"><Path>Z:\\none.ico</Path></Icon>");
  EXPECT_EQ(read, (std::vector<int>{3, 3}));
  EXPECT_EQ(list.GetImageCount(), 4);
  EXPECT_EQ(list.GetRecords()[3].number, 2);

  // Without an Index, a file and number already held give its image, in any case.
  read = ReadIcons(list,
                   "<Icon><Path Number=\"2\">c:\\windows\\System32\\SHELL32.dll</Path></Icon>"
                   "<Icon><Path Number=\"5\">c:\\windows\\system32\\shell32.dll</Path></Icon>"
                   "<Icon><Path Number=\"5\">C:\\WINDOWS\\system32\\shell32.DLL</Path></Icon>");
  // File and number together identify an image: number 2 is found at 3, number 5 is new and goes
  // to 4, and its repetition finds 4 again.
  EXPECT_EQ(read, (std::vector<int>{3, 4, 4}));
  EXPECT_EQ(list.GetImageCount(), 5);
}

TEST_F(XMLImageListTest, BadIconsFailTheItem) {
  XMLImageList list(false);
  EXPECT_EQ(FailureOf([&] { ReadIcons(list, "<Icon Index=\"-1\"/>"); }), "9/13");
  // An icon that names the default file must give a path; an empty one fails the item.
  EXPECT_EQ(FailureOf([&] { ReadIcons(list, "<Icon><Path DefaultFile=\"true\"></Path></Icon>"); }),
            "9/87");
  // An index beyond what an image list holds makes neither an image nor a record.
  EXPECT_EQ(
      ReadIcons(list, std::string("<Icon Index=\"2000000000\"><Path>") + kShell + "</Path></Icon>"),
      std::vector<int>{2000000000});
  EXPECT_TRUE(list.GetRecords().empty());
  // Bitmaps that are no packed DIBs leave the index as read, with no image.
  EXPECT_EQ(ReadIcons(list, "<Icon Index=\"2\"><Mask>AAAA</Mask><Image>AAAA</Image></Icon>"),
            std::vector<int>{2});
  // The gap before index 2 is not filled either when the bitmaps cannot be used.
  EXPECT_EQ(list.GetImageCount(), 0);
  // Nor do empty blocks, or a compressed header whose colour table would lie past any buffer.
  EXPECT_EQ(ReadIcons(list, "<Icon Index=\"3\"><Mask></Mask><Image></Image></Icon>"),
            std::vector<int>{3});
  EXPECT_EQ(
      ReadIcons(
          list,
          "<Icon "
          "Index=\"4\"><Mask>KAAAABAAAAAQAAAAAQAIAAEAAAAAAAAAAAAAAAAAAAD/////AAAAAA==</"
          "Mask><Image>KAAAABAAAAAQAAAAAQAIAAEAAAAAAAAAAAAAAAAAAAD/////AAAAAA==</Image></Icon>"),
      std::vector<int>{4});
  EXPECT_EQ(list.GetImageCount(), 0);
}

TEST_F(XMLImageListTest, PathsAreDeliveredOncePerReplyOrOnceForIndexFormat) {
  XMLImageList list(false);
  ReadIcons(list, std::string("<Icon Index=\"0\"><Path>") + kShell +
                      "</Path></Icon><Icon Index=\"1\"><Path Number=\"4\">" + kShell +
                      "</Path></Icon>");
  const std::string path0 =
      "<Icon Index=\"0\"><Path>C:\\WINDOWS\\SYSTEM32\\SHELL32.DLL</Path></Icon>";
  const std::string path1 =
      "<Icon Index=\"1\"><Path Number=\"4\">C:\\WINDOWS\\SYSTEM32\\SHELL32.DLL</Path></Icon>";
  // The third icon repeats index 0, whose path this reply already holds, so the index is enough.
  EXPECT_EQ(WriteIcons(list, {0, 1, 0}, kPath),
            "<Reply>" + path0 + path1 + "<Icon Index=\"0\"/></Reply>");
  // A new call is a new reply, and the path is sent again.
  EXPECT_EQ(WriteIcons(list, {0}, kPath), "<Reply>" + path0 + "</Reply>");

  // A second list is needed because what has been delivered is remembered in the list, and the
  // first one has already sent its paths.
  XMLImageList indexed(false);
  ReadIcons(indexed, std::string("<Icon Index=\"0\"><Path>") + kShell + "</Path></Icon>");
  EXPECT_EQ(WriteIcons(indexed, {0, 0}, kIndex), "<Reply>" + path0 + "<Icon Index=\"0\"/></Reply>");
  // In index format the path went out with the earlier reply and is not repeated in this one.
  EXPECT_EQ(WriteIcons(indexed, {0}, kIndex), "<Reply><Icon Index=\"0\"/></Reply>");
  // An index without an image says nothing more.
  EXPECT_EQ(WriteIcons(indexed, {7}, kPath), "<Reply><Icon Index=\"7\"/></Reply>");
}

TEST_F(XMLImageListTest, DefaultFileIsNamedOncePerReply) {
  XMLImageList list(false);
  // The first icon makes its file the default, and the second, with an empty Path, takes the file
  // from there.
  ReadIcons(list, std::string("<Icon Index=\"0\"><Path DefaultFile=\"1\" Number=\"1\">") + kShell +
                      "</Path></Icon><Icon Index=\"1\"><Path Number=\"3\"></Path></Icon>");
  EXPECT_EQ(list.GetDefaultFile(), "C:\\WINDOWS\\SYSTEM32\\SHELL32.DLL");
  EXPECT_EQ(list.GetRecords()[1].path, "C:\\WINDOWS\\SYSTEM32\\SHELL32.DLL");
  // Whichever icon is written first carries the file name and the DefaultFile mark, here index 1,
  // although index 0 set the default. The next one needs only its number.
  const std::string reply =
      "<Reply><Icon Index=\"1\"><Path Number=\"3\" DefaultFile=\"true\">"
      "C:\\WINDOWS\\SYSTEM32\\SHELL32.DLL</Path></Icon>"
      "<Icon Index=\"0\"><Path Number=\"1\"/></Icon></Reply>";
  EXPECT_EQ(WriteIcons(list, {1, 0}, kPath), reply);
  // The same text again shows that the mark is reset for each reply.
  EXPECT_EQ(WriteIcons(list, {1, 0}, kPath), reply);
}

TEST_F(XMLImageListTest, FileWithoutTheIconGivesTheFallbackIcon) {
  for (bool large : {false, true}) {
    SCOPED_TRACE(large);
    XMLImageList list(large);
    // The constructor flag picks the icon size, 32 or 16 pixels, and the sampled point moves with
    // it.
    const int size = large ? 32 : 16;
    // One icon has a number the file lacks and the other a file that does not exist. Both still
    // get an image and an index of their own.
    EXPECT_EQ(ReadIcons(list, std::string("<Icon><Path Number=\"999\">") + kShell +
                                  "</Path></Icon><Icon><Path>C:\\missing.ico</Path></Icon>"),
              (std::vector<int>{0, 1}));
    for (int index : {0, 1}) {
      list.SetCurrentIndex(index);
      ReferenceCounterPtr<ByteBuffer> bits = list.GetImageBits(24);
      // The buffer must hold more than the 40-byte header before a pixel is read from it.
      ASSERT_TRUE(bits && bits->GetSize() > 40);
      EXPECT_EQ(PixelOf(*bits, size / 2, size / 2), 0x4080C0u);
    }
  }
}

TEST_F(XMLImageListTest, BitmapsRoundTrip) {
  for (int colours : {kColours16, kColoursTrue}) {
    SCOPED_TRACE(colours);
    XMLImageList source(false);
    ReadIcons(source, std::string("<Icon><Path>") + kShell + "</Path></Icon>");
    // The Icon element without the reply around it.
    auto icon_of = [](const std::string& reply) { return reply.substr(7, reply.size() - 15); };
    const std::string written = WriteIcons(source, {0}, kImage, colours);
    // Packed DIBs: a BITMAPINFOHEADER (40 bytes) first.
    EXPECT_NE(written.find("<Mask>KAAAABAAAAAQAAAAAQABAA"), std::string::npos);
    EXPECT_NE(written.find(colours == kColours16 ? "<Image>KAAAABAAAAAQAAAAAQAEAA"
                                                 : "<Image>KAAAABAAAAAQAAAAAQAYAA"),
              std::string::npos);

    // Partly transparent pixels become opaque or clear on the way; after that the image
    // travels unchanged.
    XMLImageList copy(false);
    // The lambda drops the 7 characters of <Reply> in front and the 8 of </Reply> behind, 15 in
    // all.
    EXPECT_EQ(ReadIcons(copy, icon_of(written)), std::vector<int>{0});
    EXPECT_EQ(copy.GetImageCount(), 1);
    // An image made from bitmaps has no file behind it, so this is the only flag set.
    EXPECT_EQ(copy.GetRecords()[0].flags, XMLImageList::kPresent);
    const std::string copied = WriteIcons(copy, {0}, kImage, colours);
    // Only the part before Image is compared: the mask survives the first trip, while the colours
    // may change.
    EXPECT_EQ(copied.substr(0, copied.find("<Image>")), written.substr(0, written.find("<Image>")));
    XMLImageList again(false);
    ReadIcons(again, icon_of(copied));
    // The second trip starts from an image without partial transparency, so the whole text has to
    // be equal.
    EXPECT_EQ(WriteIcons(again, {0}, kImage, colours), copied);
  }
}

// The item reader places icons on the columns named by their ElementName.
TEST_F(XMLImageListTest, ItemIconsGoToTheirColumns) {
  XMLImageList list(false);
  // The position in this list is the column number: Title is 0 and Size is 1.
  const std::vector<std::string> columns = {"Title", "Size"};
  const XMLDOMDocument document =
      Load(std::string("<Item><Name>A</Name><Icon ElementName=\"Size\"><Path>") + kShell +
           "</Path></Icon><Icon><Path Number=\"1\">" + kShell + "</Path></Icon></Item>");
  XMLArchive archive(document, true, false);
  XMLComboItem item;
  // Icons enter the list in document order, so the Size icon becomes image 0 and the unnamed one
  // image 1.
  item.Data().SerializeItem(archive, kPath, kColoursTrue, nullptr, &list, &columns);
  // The combo keeps column 0 only: the icon without an element name lands there.
  EXPECT_EQ(item.GetImage(0), 1);

  const XMLDOMDocument out = Load("<Item/>");
  XMLArchive writer(out, false, false);
  // Starts a reply, so the path is written in full and not just the index.
  list.BeginSerialize(false);
  // One Icon comes out, because the item kept one image. It now names its column, Title, although
  // it was read without an ElementName.
  item.Data().SerializeItem(writer, kPath, kColoursTrue, nullptr, &list, &columns);
  EXPECT_EQ(Xml(out.GetDocumentElement()),
            "<Item><Name>A</Name><Title/><Selected>false</Selected><Enabled>true</Enabled>"
            "<Icon Index=\"1\" ElementName=\"Title\"><Path Number=\"1\">"
            "C:\\WINDOWS\\SYSTEM32\\SHELL32.DLL</Path></Icon></Item>");
}

}  // namespace
