#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/win/error.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"
#include "shared/xml/xml_object.h"
#include "shared/xml/xml_time.h"

namespace {

using xml_test::Ansi;
using xml_test::Bstr;
using xml_test::Load;
using xml_test::Xml;

// A reading archive over <r> holding one element <v> with `text`.
template <class T>
T ReadOne(const std::string& text) {
  const XMLDOMDocument document = Load("<r><v>" + text + "</v></r>");
  XMLArchive archive(document, true, false);
  T value{};
  archive >> XMLArchive::Tag("v") >> value;
  return value;
}

template <class T>
std::string WriteOne(T value) {
  const XMLDOMDocument document = Load("<r/>");
  XMLArchive archive(document, false, false);
  archive << XMLArchive::Tag("v") << value;
  return Ansi(document.GetDocumentElement().GetFirstChild().GetText());
}

int CodeOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const XMLArchiveException& e) {
    return e.GetCode();
  }
  return 0;
}

TEST(XMLArchiveTest, TextFormsRead) {
  EXPECT_EQ(ReadOne<std::uint32_t>("0x1A"), 26u);
  EXPECT_EQ(ReadOne<std::uint32_t>("zz"), 0u);
  EXPECT_EQ(ReadOne<std::uint8_t>("1FF"), 0xFF);
  EXPECT_EQ(ReadOne<std::uint16_t>("ABCD"), 0xABCD);
  EXPECT_EQ(ReadOne<int>("12abc"), 12);
  EXPECT_EQ(ReadOne<int>("  -7"), -7);
  EXPECT_EQ(ReadOne<int>("4294967297"), 1);
  EXPECT_EQ(ReadOne<std::int16_t>("65535"), -1);
  EXPECT_TRUE(ReadOne<bool>(""));
  EXPECT_TRUE(ReadOne<bool>("true"));
  EXPECT_FALSE(ReadOne<bool>("False"));
  EXPECT_FALSE(ReadOne<bool>("0"));
  EXPECT_EQ(ReadOne<char>("xy"), 'x');
  EXPECT_EQ(ReadOne<char>(""), '\0');
  EXPECT_EQ(ReadOne<std::string>("a &amp; b"), "a & b");
  EXPECT_EQ(ReadOne<std::int64_t>("18446744073709551615"), -1);
}

TEST(XMLArchiveTest, TextFormsWritten) {
  EXPECT_EQ(WriteOne(std::uint8_t{10}), "0A");
  EXPECT_EQ(WriteOne(std::uint16_t{0xBEEF}), "BEEF");
  EXPECT_EQ(WriteOne(std::uint32_t{255}), "000000FF");
  EXPECT_EQ(WriteOne(std::int16_t{-2}), "-2");
  EXPECT_EQ(WriteOne(-12), "-12");
  EXPECT_EQ(WriteOne(XMLArchive::UnsignedInt{4000000000u}), "4000000000");
  EXPECT_EQ(WriteOne(true), "true");
  EXPECT_EQ(WriteOne(false), "false");
  EXPECT_EQ(WriteOne('c'), "c");
  EXPECT_EQ(WriteOne("text"), "text");
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(WriteOne(max), "18446744073709551615");
  EXPECT_EQ(static_cast<std::uint64_t>(ReadOne<std::int64_t>(WriteOne(max))), max);
}

TEST(XMLArchiveTest, NoSchemaTypesAndUnqualifiedElements) {
  const XMLDOMDocument document = Load("<m:Foo xmlns:m=\"urn:m\"/>");
  XMLArchive archive(document, false, false);
  archive << XMLArchive::Tag("Path") << "C:\\x" << XMLArchive::Tag("Count") << 3;
  EXPECT_EQ(Xml(document), "<m:Foo xmlns:m=\"urn:m\"><Path>C:\\x</Path><Count>3</Count></m:Foo>");
}

TEST(XMLArchiveTest, NameCheckAndSearch) {
  const XMLDOMDocument document = Load("<r><path>p</path><Other>o</Other><last>l</last></r>");
  std::string value;
  {
    XMLArchive archive(document, true, false);
    EXPECT_EQ(CodeOf([&] { archive >> XMLArchive::Tag("Path") >> value; }), 9);
  }
  {
    XMLArchive archive(document, true, true);
    archive >> XMLArchive::Tag("Path") >> value;
    EXPECT_EQ(value, "p");
    archive >> XMLArchive::Tag("Other") >> value;
    // Found before the current item; reading goes on from there.
    archive >> XMLArchive::Tag("PATH") >> value;
    EXPECT_EQ(value, "p");
    EXPECT_EQ(archive.CurrentName(), "Other");
    EXPECT_EQ(CodeOf([&] { archive >> XMLArchive::Tag("missing") >> value; }), 9);
  }
  {
    XMLArchive archive(document, true, false);
    archive >> XMLArchive::Tag("path") >> value >> XMLArchive::Tag("Other") >> value >>
        XMLArchive::Tag("last") >> value;
    EXPECT_EQ(archive.CurrentName(), "");
    EXPECT_EQ(CodeOf([&] { archive >> value; }), 9);
  }
}

TEST(XMLArchiveTest, ReplaceSameNamedElements) {
  const XMLDOMDocument document = Load("<r/>");
  XMLArchive archive(document, false, false);
  archive << XMLArchive::Tag("a") << 1 << XMLArchive::Tag("b") << 2 << XMLArchive::Tag("A") << 3;
  EXPECT_EQ(Xml(document), "<r><b>2</b><A>3</A></r>");
  archive.SetReplaceSameNamed(false);
  archive << XMLArchive::Tag("b") << 4;
  EXPECT_EQ(Xml(document), "<r><b>2</b><A>3</A><b>4</b></r>");
}

// A parent with many children: the same-named element is still the first of that name in any
// case, also after the parent was changed by other means between two writes.
TEST(XMLArchiveTest, ReplaceSameNamedInALargeParent) {
  std::string text = "<r>";
  for (int i = 0; i < 40; ++i) {
    text += "<e" + std::to_string(i) + "/>";
  }
  text += "<D>first</D><d>second</d></r>";
  const XMLDOMDocument document = Load(text);
  const XMLDOMNode root = document.GetDocumentElement();
  XMLArchive archive(document, false, false);
  auto names = [&] {
    std::string all;
    for (XMLDOMNode child = root.GetFirstChild(); child.IsValid(); child = child.GetNextSibling()) {
      all += Ansi(child.GetNodeName()) + ",";
    }
    return all;
  };
  auto count_of = [&](const std::string& name) {
    std::string all = "," + names();
    size_t count = 0;
    for (size_t at = all.find("," + name + ","); at != std::string::npos;
         at = all.find("," + name + ",", at + 1)) {
      ++count;
    }
    return count;
  };

  archive << XMLArchive::Tag("E5") << 1;
  EXPECT_EQ(count_of("e5"), 0u);
  EXPECT_TRUE(names().ends_with("D,d,E5,"));
  archive << XMLArchive::Tag("d") << 2;
  EXPECT_EQ(Ansi(root.SelectSingleNode(Bstr("d")).GetText()), "second");
  EXPECT_TRUE(names().ends_with("d,E5,d,"));

  // Changed behind the archive's back: one child removed and one appended.
  root.RemoveChild(root.GetFirstChild());
  root.AppendChild(document.CreateElement(Bstr("x")));
  archive << XMLArchive::Tag("X") << 3;
  EXPECT_EQ(count_of("x"), 0u);
  EXPECT_EQ(count_of("X"), 1u);
  // Appended behind its back only.
  root.AppendChild(document.CreateElement(Bstr("y")));
  archive << XMLArchive::Tag("y") << 4;
  EXPECT_EQ(count_of("y"), 1u);
  EXPECT_EQ(Ansi(root.GetLastChild().GetText()), "4");
}

TEST(XMLArchiveTest, AttributesLandOnTheLastElementWritten) {
  const XMLDOMDocument document = Load("<r/>");
  XMLArchive archive(document, false, false);
  {
    XMLArchive::ElementScope scope(archive, "Item");
    archive << XMLArchive::Tag("Id", XMLArchive::kAttribute) << 7;
    archive << XMLArchive::Tag("Name") << "n";
    archive << XMLArchive::Tag("Lang", XMLArchive::kAttribute) << "en";
  }
  archive << XMLArchive::Tag("After") << 1;
  EXPECT_EQ(Xml(document),
            "<r><Item Id=\"7\"><Name Lang=\"en\">n</Name></Item><After>1</After></r>");
}

TEST(XMLArchiveTest, AttributesAreReadBeforeTheElementIsPassed) {
  const XMLDOMDocument document = Load("<r><Item Id=\"7\">text</Item><Next>n</Next></r>");
  XMLArchive archive(document, true, false);
  int id = 0;
  std::string text;
  archive >> XMLArchive::Tag("Id", XMLArchive::kAttribute) >> id;
  EXPECT_EQ(id, 7);
  EXPECT_EQ(archive.CurrentName(), "Item");
  EXPECT_EQ(archive.CurrentName(XMLArchive::kAttribute), "Id");
  archive >> XMLArchive::Tag("Item") >> text;
  EXPECT_EQ(text, "text");
  EXPECT_EQ(archive.CurrentName(), "Next");
  EXPECT_TRUE(CodeOf([&] { archive >> XMLArchive::Tag("Id", XMLArchive::kAttribute) >> id; }));
}

TEST(XMLArchiveTest, CDataRoundTrip) {
  const XMLDOMDocument document = Load("<r/>");
  {
    XMLArchive archive(document, false, false);
    archive << XMLArchive::Tag("Script", XMLArchive::kCData) << "a<b";
  }
  EXPECT_EQ(Xml(document), "<r><Script><![CDATA[a<b]]></Script></r>");
  XMLArchive archive(document, true, false);
  std::string script;
  archive >> XMLArchive::Tag("Script", XMLArchive::kCData) >> script;
  EXPECT_EQ(script, "a<b");
}

// A text holding the end mark of a section is written as two sections, which read back as one
// text after a trip through the message text.
TEST(XMLArchiveTest, CDataHoldingItsEndMarkRoundTripsThroughText) {
  for (const std::string script : {"x]]>y", "]]>", "a]]>b]]>c", "]]]]>>"}) {
    const XMLDOMDocument written = Load("<r/>");
    {
      XMLArchive archive(written, false, false);
      archive << XMLArchive::Tag("Script", XMLArchive::kCData) << script;
    }
    const XMLDOMDocument received = Load(Xml(written));
    XMLArchive archive(received, true, false);
    std::string read;
    archive >> XMLArchive::Tag("Script", XMLArchive::kCData) >> read;
    EXPECT_EQ(read, script);
  }
}

// XML has no form for these characters, not even a character reference: the archive refuses
// them in every kind of value rather than write a message its receiver cannot read.
TEST(XMLArchiveTest, ControlCharactersAreRefusedWhenWriting) {
  struct Case {
    std::string text;
    bool refused;
  };
  const Case cases[] = {{std::string("a\x01"
                                     "b"),
                         true},
                        {"\x1F", true},
                        {"\x0B", true},
                        {std::string(1, '\0'), true},
                        {"tab\tcr\rlf\n", false},
                        {"\x7F\x80\xFF", false}};
  for (const Case& c : cases) {
    for (const std::int32_t kind :
         {XMLArchive::kElement, XMLArchive::kAttribute, XMLArchive::kCData}) {
      const XMLDOMDocument document = Load("<r/>");
      XMLArchive archive(document, false, false);
      if (kind == XMLArchive::kAttribute) {
        archive << XMLArchive::Tag("Item") << 1;
      }
      std::uint32_t error = 0;
      try {
        archive << XMLArchive::Tag("v", kind) << c.text;
      } catch (const XMLArchiveException& e) {
        error = e.GetError();
      }
      EXPECT_EQ(error, c.refused ? win::ERROR_NO_UNICODE_TRANSLATION : 0u)
          << "kind " << kind << ": " << Xml(document);
      if (!c.refused) {
        // What is accepted is received as it was sent.
        EXPECT_TRUE(Load(Xml(document)).IsValid());
      }
    }
  }
}

TEST(XMLArchiveTest, ElementScopesReadAndSkip) {
  const XMLDOMDocument document = Load("<r><Outer><a>1</a><b>2</b></Outer><Tail>t</Tail></r>");
  XMLArchive archive(document, true, false);
  int a = 0;
  {
    XMLArchive::ElementScope scope(archive, "Outer");
    archive >> XMLArchive::Tag("a") >> a;
  }
  std::string tail;
  archive >> XMLArchive::Tag("Tail") >> tail;
  EXPECT_EQ(a, 1);
  EXPECT_EQ(tail, "t");
  EXPECT_EQ(CodeOf([&] { XMLArchive::ElementScope scope(archive, "Missing"); }), 9);
}

TEST(XMLArchiveTest, OptionalReaderReadsOnlyWhatComesNext) {
  const XMLDOMDocument document = Load("<r><Name>n</Name><Flag>false</Flag><Rest>1</Rest></r>");
  XMLArchive archive(document, true, false);
  XMLArchive::OptionalReader optional(archive);
  std::string name;
  int count = 42;
  bool flag = true;
  optional = "Name";
  optional >> name;
  optional = "Count";
  optional >> count;
  optional = "Flag";
  optional >> flag;
  EXPECT_EQ(name, "n");
  EXPECT_EQ(count, 42);
  EXPECT_FALSE(flag);
  EXPECT_EQ(archive.CurrentName(), "Rest");
}

TEST(XMLArchiveTest, BinaryBlocks) {
  const unsigned char bytes[] = {0, 1, 2, 0xFE, 0xFF, 0x80};
  const XMLDOMDocument document = Load("<r/>");
  {
    XMLArchive archive(document, false, false);
    XMLArchive::Binary block(bytes, 6);
    archive << XMLArchive::Tag("Data") << block;
    EXPECT_EQ(block.GetLength(), 6);
  }
  EXPECT_EQ(Xml(document), "<r><Data>AAEC/v+A</Data></r>");
  {
    XMLArchive archive(document, true, false);
    XMLArchive::Binary block(static_cast<void*>(nullptr), 0);
    archive >> XMLArchive::Tag("Data") >> block;
    EXPECT_EQ(block.GetSize(), 6);
    ASSERT_EQ(block.GetLength(), 6);
    EXPECT_EQ(std::string(block.GetData(), block.GetData() + 6), std::string(bytes, bytes + 6));
  }
  {
    XMLArchive archive(document, true, false);
    unsigned char small[2];
    XMLArchive::Binary block(small, 2);
    EXPECT_EQ(CodeOf([&] { archive >> XMLArchive::Tag("Data") >> block; }), 9);
    EXPECT_EQ(block.GetLength(), 0);
  }
  const XMLDOMDocument bad = Load("<r><Data>A*==</Data></r>");
  XMLArchive archive(bad, true, false);
  XMLArchive::Binary block(static_cast<void*>(nullptr), 0);
  EXPECT_EQ(CodeOf([&] { archive >> XMLArchive::Tag("Data") >> block; }), 9);
}

TEST(XMLArchiveTest, ParserFailuresBecomeCode10) {
  const XMLDOMDocument document = Load("<r/>");
  XMLArchive archive(document, false, false);
  EXPECT_EQ(CodeOf([&] { archive << 5; }), 10);
  EXPECT_EQ(CodeOf([&] { archive << XMLArchive::Tag("bad name") << 5; }), 10);
}

TEST(XMLArchiveTest, ReadTextRefusesCharactersOutsideTheCodePage) {
  const XMLDOMDocument document = Load("<r><v>\x80</v><w>&#x4E2D;</w></r>");
  XMLArchive archive(document, true, false);
  std::string text;
  archive >> XMLArchive::Tag("v") >> text;
  EXPECT_EQ(text, "\x80");
  EXPECT_EQ(CodeOf([&] { archive >> XMLArchive::Tag("w") >> text; }), 9);
}

TEST(XMLTimeTest, AcceptedAndRefusedForms) {
  XMLTime time;
  EXPECT_TRUE(time.Parse("2002-03-04T05:06:07"));
  EXPECT_EQ(time.Format(), "2002-03-04T05:06:07");
  const win::SYSTEMTIME local = time.GetAsSystemTime();
  EXPECT_EQ(local.wYear, 2002);
  EXPECT_EQ(local.wMonth, 3);
  EXPECT_EQ(local.wSecond, 7);
  const XMLTime::Time kept = time.GetTime();
  EXPECT_FALSE(time.Parse("2002-03-04 05:06"));
  EXPECT_EQ(time.GetTime(), kept);
  for (const char* refused : {"2002/03/04T05-06-07", "2002-13-01T00:00:00", "1960-01-01T00:00:00",
                              "2040-01-01T00:00:00"}) {
    EXPECT_FALSE(time.Parse(refused)) << refused;
  }
  EXPECT_EQ(XMLTime(-5).Format(), "");
}

TEST(XMLTimeTest, TravelsThroughTheArchive) {
  const XMLDOMDocument document = Load("<r><When>2002-13-01T00:00:00</When></r>");
  XMLArchive reading(document, true, false);
  XMLTime time;
  EXPECT_EQ(CodeOf([&] { reading >> XMLArchive::Tag("When") >> time; }), 9);

  const XMLDOMDocument written = Load("<r/>");
  XMLArchive writing(written, false, false);
  ASSERT_TRUE(time.Parse("2010-06-30T23:59:58"));
  writing << XMLArchive::Tag("When") << time;
  EXPECT_EQ(Xml(written), "<r><When>2010-06-30T23:59:58</When></r>");
}

TEST(XMLObjectTest, ReadsUpToTheStopNameAndWritesBack) {
  const XMLDOMDocument document =
      Load("<r><Name>Level</Name><Type>INTEGER</Type><Value>3</Value></r>");
  XMLArchive archive(document, true, false);
  XMLObject object;
  object.Serialize(archive, "Value");
  EXPECT_TRUE(object.Has("Name"));
  EXPECT_EQ(object.Get("Type"), "INTEGER");
  EXPECT_FALSE(object.Has("Value"));
  EXPECT_EQ(archive.CurrentName(), "Value");

  XMLArchive rest(document, true, false);
  XMLObject all;
  const std::set<std::string> names = {"Name", "Value"};
  all.Serialize(rest, std::string(), &names);
  EXPECT_FALSE(all.Has("Type"));
  EXPECT_EQ(all.GetInt("Value"), 3);

  const XMLDOMDocument out = Load("<o/>");
  XMLArchive writing(out, false, false);
  object.Serialize(writing);
  EXPECT_EQ(Xml(out), "<o><Name>Level</Name><Type>INTEGER</Type></o>");

  XMLObject flags;
  flags.Set("a", "True");
  flags.SetBool("b", false);
  EXPECT_TRUE(flags.GetBool("a"));
  EXPECT_FALSE(flags.GetBool("b"));
  EXPECT_FALSE(flags.GetBool("missing"));
  XMLObject copy = flags;
  copy.Set("a", "0");
  EXPECT_TRUE(flags.GetBool("a"));
}

}  // namespace
