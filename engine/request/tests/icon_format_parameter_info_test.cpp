/*
 * Loads icon elements from small XML snippets through an XMLArchive and compares what
 * IconFormatParameterInfo holds afterwards with a table of cases. Each row also names the element
 * the archive stands on after the read, which tells a consumed icon element from one left alone.
 * Rows with a non-zero error expect Serialize to throw instead.
 */
#include "engine/request/icon_format_parameter_info.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/request/tests/options_fixture.h"
#include "platform/com/bstr.h"
#include "platform/win/error.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

using IconFormatParameterInfoTest = request_testing::OptionsManagerTest;

TEST_F(IconFormatParameterInfoTest, ReadsTheIconElement) {
  // Format and colours start at -1: an absent element sets only the format.
  const struct {
    const char* elements;
    std::int32_t format;
    std::int32_t colors;
    const char* current;  // the element current after reading
    std::uint32_t error;  // of XMLArchiveException code 9; 0 when read
  } cases[] = {
      {"", IconFormatParameterInfo::kNone, -1, "Next", 0},
      {"<icon Format=\"Image\"/>", IconFormatParameterInfo::kNone, -1, "icon", 0},
      {"<Icon/>", IconFormatParameterInfo::kPath, 1, "Next", 0},
      {"<Icon Format=\"iMAGE\" Colors=\"16\">ignored</Icon>", IconFormatParameterInfo::kImage, 0,
       "Next", 0},
      {"<Icon Format=\"index\" Colors=\"TRUE\"/>", IconFormatParameterInfo::kIndex, 1, "Next", 0},
      {"<Icon Format=\"All\"/>", IconFormatParameterInfo::kAll, 1, "Next", 0},
      {"<Icon Format=\"None\"/>", IconFormatParameterInfo::kNone, 1, "Next", 0},
      {"<Icon Format=\"Picture\"/>", 0, 0, "", win::ERROR_INVALID_PARAMETER},
      {"<Icon Colors=\"256\"/>", 0, 0, "", win::ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    XMLDOMDocument document;
    // The closing Next element gives the archive somewhere to stand once an icon element has been
    // consumed. The lower-case icon element does not match, so it stays current and its Format is
    // ignored, while attribute values such as iMAGE do match in another case.
    ASSERT_TRUE(document.LoadXML(
        win::AnsiToBstr(std::string("<Method>") + c.elements + "<Next/></Method>")));
    XMLArchive archive(document.GetDocumentElement(), true, false);
    IconFormatParameterInfo icons;
    icons.SetFormat(-1);
    icons.SetColors(-1);
    try {
      icons.Serialize(archive);
      // Only reached when Serialize returns, so a row that should have been refused fails here,
      // before its placeholder values are compared.
      EXPECT_EQ(c.error, 0u);
      EXPECT_EQ(icons.GetFormat(), c.format);
      EXPECT_EQ(icons.GetColors(), c.colors);
      EXPECT_EQ(archive.CurrentName(), c.current);
    } catch (const XMLArchiveException& e) {
      EXPECT_EQ(e.GetCode(), XMLArchiveException::kReadFailed);
      EXPECT_EQ(e.GetError(), c.error);
    }
  }
}

}  // namespace
