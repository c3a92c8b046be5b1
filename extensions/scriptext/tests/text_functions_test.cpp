/*
 * Runs the extension's text functions from one table. A row names the export, its argument, the
 * return value and the registry values that must or must not exist afterwards; the parameterized
 * test makes the call and then compares them. Each row becomes a test of its own with a fresh
 * fixture, so rows do not depend on one another, and a new input is covered by adding a row.
 */
#include "extensions/scriptext/tests/script_extension_test.h"

namespace scriptext_testing {
namespace {

// An empty text is not the same as nullopt: it demands a value that exists and holds nothing.
struct Expected {
  const char* sub_key;
  const char* name;
  std::optional<std::string> value;  // nullopt: no such value
};

struct TextCase {
  const char* function;
  std::string argument;
  // Not a uniform sign of success: QuoteString returns 1 with its answer written, BreakOutList
  // returns 1 for an empty list with nothing written.
  int result;
  std::vector<Expected> expected;
};

class TextFunctionsTest : public ScriptExtensionTest,
                          public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextFunctionsTest, WritesItsAnswer) {
  const TextCase& c = GetParam();
  // EXPECT lets the values be compared even when the return value is wrong.
  EXPECT_EQ(Call(c.function, c.argument), c.result);
  for (const Expected& e : c.expected)
    EXPECT_EQ(Result(e.sub_key, e.name), e.value) << e.sub_key << "\\" << e.name;
}

// Some rows need working out. LetterToPosition subtracts 64 from the character code: "A" is 65 and
// gives 1, and an empty text gives 0 - 64. The number after the dash in IsBitOn and SetBit is a
// mask, not a position: 12 & 4 is set, 12 & 3 is not, 15 without 4 is 11, and 8 with 3 is 11.
// ConvertStringToBinary includes the closing zero, hence 414200. In the multi-string row the two
// zeros after "bc" end the list, so the 64 behind them is not read. HexToDecimal stops at the
// first other character and is capped at 4294967295.
const TextCase kCases[] = {
    {"GetLeaf", "C:\\Dir\\File.txt", 0, {{"GetLeaf", "Value", "File.txt"}}},
    {"GetLeaf", "NoSlash", 0, {{"GetLeaf", "Value", "NoSlash"}}},
    {"RemoveLeaf", "C:\\Dir\\File.txt", 0, {{"RemoveLeaf", "Path", "C:\\Dir"}}},
    {"RemoveLeaf", "\\File.txt", 0, {{"RemoveLeaf", "Path", std::nullopt}}},
    {"GetFirstLeaf",
     "C:\\Dir\\File.txt",
     0,
     {{"GetFirstLeaf", "Leaf", "C:"}, {"GetFirstLeaf", "Rest", "\\Dir\\File.txt"}}},
    {"GetFirstLeaf", "C:", 0, {{"GetFirstLeaf", "Leaf", std::nullopt}}},
    {"GetPathEquals", "a==b=c", 0, {{"KYVRMPathEquals", "Path", "c"}}},
    {"MakePathUpper", "c:\\dir\xe9", 0, {{"KYVPathUpper", "Path", "C:\\DIR\xe9"}}},
    {"QuoteString", "", 1, {{"QuotedString", "", "\"\""}}},
    {"QuoteString", "a b", 1, {{"QuotedString", "", "\"a b\""}}},
    {"ReplaceFirstWithSecond",
     "\\/C:\\a\\b",
     0,
     {{"ReplaceFirstWithSecond", "ReplacedString", "C:/a/b"}}},
    {"ReplaceFirstWithSecond",
     "ab",
     0,
     {{"ReplaceFirstWithSecond", "ReplacedString", std::nullopt}}},
    {"LetterToPosition", "A", 0, {{"LetterToPosition", "Position", "1"}}},
    {"LetterToPosition", "a", 0, {{"LetterToPosition", "Position", "33"}}},
    {"LetterToPosition", "", 0, {{"LetterToPosition", "Position", "-64"}}},
    {"KYVGetFileType",
     "C:\\Dir.old\\File",
     0,
     {{"FileType", "Path", "C:\\Dir.old"}, {"FileType", "Name", "File"}, {"FileType", "Type", ""}}},
    {"KYVGetFileType",
     "a.tar.gz",
     0,
     {{"FileType", "Path", ""}, {"FileType", "Name", "a.tar"}, {"FileType", "Type", "gz"}}},
    {"IsUNCPath", "  \\\\srv\\share", 0, {{"UNC Path", "  \\\\srv\\share", "Yes"}}},
    {"IsUNCPath", "\\\\srv\\", 0, {{"UNC Path", "\\\\srv\\", "Yes"}}},
    {"IsUNCPath", "\\\\\\share", 0, {{"UNC Path", "\\\\\\share", "No"}}},
    {"IsUNCPath", "\\\\srv\\\\x", 0, {{"UNC Path", "\\\\srv\\\\x", "No"}}},
    {"IsUNCPath", "C:\\dir", 0, {{"UNC Path", "C:\\dir", "No"}}},
    {"BreakOutList",
     "a,b;;c(d)",
     0,
     {{"KYVList", "0", "a"},
      {"KYVList", "1", "b"},
      {"KYVList", "2", "c"},
      {"KYVList", "3", "d"},
      {"KYVList", "4", std::nullopt}}},
    {"BreakOutList", "", 1, {{"KYVList", "0", std::nullopt}}},
    {"BreakOutListSpaces", "  x  y", 0, {{"KYVList", "0", "x"}, {"KYVList", "1", "y"}}},
    {"BreakOutListVertical", "x||y", 0, {{"KYVList", "1", "y"}, {"KYVList", "2", std::nullopt}}},
    {"BreakOutListPeriod", "10.0.1", 0, {{"KYVList", "2", "1"}}},
    {"BreakOutListFwdSlash", "/a/b/", 0, {{"KYVList", "0", "a"}, {"KYVList", "1", "b"}}},
    {"ConvertMultiStringToString",
     "61,00,62,63,00,00,64,00",
     0,
     {{"KYVMultiString", "0", "a"},
      {"KYVMultiString", "1", "bc"},
      {"KYVMultiString", "2", std::nullopt}}},
    {"ConvertStringToBinary", "AB", 0, {{"KYVConversion", "StringToBinary", "414200"}}},
    {"ConvertStringToBinary", "\xff", 0, {{"KYVConversion", "StringToBinary", "FF00"}}},
    {"ConvertBinaryToString", "41 42", 0, {{"KYVConversion", "BinaryToString", "AB"}}},
    {"ConvertBinaryToString", "4a4B004c", 0, {{"KYVConversion", "BinaryToString", "JK"}}},
    {"ConvertBinaryToString", "", 1, {{"KYVConversion", "BinaryToString", std::nullopt}}},
    {"IpNumberToBinary", "10.0.0.255", 0, {{"KYVConversion", "IpBinary", "0a 00 00 ff "}}},
    {"IpNumberToBinary", "192.168.0.1", 0, {{"KYVConversion", "IpBinary", "c0 a8 00 01 "}}},
    {"HexToDecimal", "FFFFFFFF", 0, {{"HexToDecimal", "Decimal", "4294967295"}}},
    {"HexToDecimal", "0x1fz", 0, {{"HexToDecimal", "Decimal", "31"}}},
    {"HexToDecimal", "123456789A", 0, {{"HexToDecimal", "Decimal", "4294967295"}}},
    {"HexToDecimal", "", 0, {{"HexToDecimal", "Decimal", "0"}}},
    {"IsBitOn", "12-4", 0, {{"IsBitOn", "IsBitOn", "true"}}},
    {"IsBitOn", "12-3", 0, {{"IsBitOn", "IsBitOn", "false"}}},
    {"IsBitOn", "12", 0, {{"IsBitOn", "IsBitOn", "false"}}},
    {"SetBit", "N15-4", 0, {{"SetBit", "SetBit", "11"}}},
    {"SetBit", "y8-3", 0, {{"SetBit", "SetBit", "11"}}},
    {"SetBit", "Y5", 0, {{"SetBit", "SetBit", "5"}}},
    {"SetBit", "", 0, {{"SetBit", "SetBit", std::nullopt}}},
};

INSTANTIATE_TEST_SUITE_P(Cases,
                         TextFunctionsTest,
                         ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           // The index keeps names unique where a function has several rows.
                           // GoogleTest accepts only letters, digits and underscores here, so a
                           // function name must hold nothing else.
                           return info.param.function + std::to_string(info.index);
                         });

}  // namespace
}  // namespace scriptext_testing
