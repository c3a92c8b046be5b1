/*
 * Reads a list parameter from XML and checks the three things it collects in order: an item name,
 * an icon format and the set of element names that follow. Each case is then queried with
 * Contains.
 */
#include "engine/request/list_parameter_info.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/request/tests/options_fixture.h"
#include "platform/com/bstr.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

using ListParameterInfoTest = request_testing::OptionsManagerTest;

TEST_F(ListParameterInfoTest, ReadsTheItemNameTheIconAndTheListedNames) {
  // In the second row Drives appears twice and is kept once, its text ignored. In the third the
  // icon comes first, so the item name stays empty.
  const struct {
    const char* body;
    const char* item_name;
    std::int32_t format;
    std::set<std::string> names;
  } cases[] = {
      {"", "", IconFormatParameterInfo::kNone, {}},
      {"<ItemName>Ann</ItemName><Icon Format=\"Index\"/><Drives>x</Drives><Shares/><Drives/>",
       "Ann",
       IconFormatParameterInfo::kIndex,
       {"Drives", "Shares"}},
      // Whatever follows the known elements is a listed name, the known ones out of order too.
      {"<Icon/><ItemName>Ann</ItemName>", "", IconFormatParameterInfo::kPath, {"ItemName"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    XMLDOMDocument document;
    ASSERT_TRUE(document.LoadXML(win::AnsiToBstr(std::string("<Method>") + c.body + "</Method>")));
    XMLArchive archive(document.GetDocumentElement(), true, false);
    ListParameterInfo list;
    list.Serialize(archive);
    EXPECT_EQ(list.GetItemName(), c.item_name);
    EXPECT_EQ(list.GetFormat(), c.format);
    EXPECT_EQ(list.GetNames(), c.names);
    // A list without names contains every name: the first row answers true for both Shares and
    // Printers, the second only for Shares, the third for neither.
    EXPECT_EQ(list.Contains("Shares"), c.names.empty() || c.names.count("Shares") != 0);
    EXPECT_EQ(list.Contains("Printers"), c.names.empty());
  }
}

}  // namespace
