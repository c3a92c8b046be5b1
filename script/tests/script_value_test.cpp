#include "script/script_value.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "script/script_archive.h"
#include "script/tests/script_test_support.h"

namespace script {
namespace {

TEST(ScriptValueTest, ConversionsKeepWhatTheyCompute) {
  ScriptValue empty;
  EXPECT_EQ(empty.GetInteger(), 0);
  EXPECT_EQ(empty.GetString(), "");
  EXPECT_FALSE(empty.IsTrue());

  ScriptValue negative = ScriptValue::Integer(-12);
  EXPECT_EQ(negative.GetRepresentation(), ScriptValue::kIntegerOnly);
  EXPECT_EQ(negative.GetString(), "-12");
  EXPECT_EQ(negative.GetRepresentation(), ScriptValue::kBoth);

  struct Case {
    const char* text;
    int32_t integer;
  } cases[] = {
      {"42", 42},
      {"  \t-7x", -7},
      {"+3", 3},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"0", 0},
      {"- 5", 0},
      {"2147483647", 2147483647},
      {"99999999999", std::numeric_limits<int32_t>::max()},
      {"-99999999999", std::numeric_limits<int32_t>::min()},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : cases) {
    ScriptValue value = ScriptValue::String(c.text);
    EXPECT_EQ(value.GetInteger(), c.integer) << c.text;
    EXPECT_EQ(value.GetRepresentation(), ScriptValue::kBoth);
    EXPECT_EQ(value.GetString(), c.text);
    EXPECT_EQ(value.IsTrue(), c.integer != 0) << c.text;
  }
}

TEST(ScriptValueTest, EqualityIsDecidedByTheLeftValue) {
  using Maker = std::function<ScriptValue()>;
  const Maker empty = [] { return ScriptValue(); };
  const auto integer = [](int32_t n) { return Maker([n] { return ScriptValue::Integer(n); }); };
  const auto text = [](const char* t) { return Maker([t] { return ScriptValue::String(t); }); };
  const Maker read_five = [] {
    ScriptValue five = ScriptValue::String("5");
    five.GetInteger();
    return five;
  };
  struct Case {
    Maker left;
    Maker right;
    bool equal;
    const char* what;
  } cases[] = {
      {empty, integer(0), true, "empty == 0"},
      {integer(0), empty, true, "0 == empty"},
      {text("abc"), integer(0), false, "text abc compares as text with 0"},
      {integer(0), text("abc"), true, "0 compares with the parsed text"},
      {text("Yes"), text("YES"), true, "texts ignore case"},
      {text("\xE9t\xE9"), text("\xC9T\xC9"), true, "code-page letters ignore case"},
      {read_five, text("05"), true, "a read text has an integer form"},
      {text("5"), text("05"), false, "a fresh text compares as text"},
      {integer(10), text("010"), true, "10 == text 010"},
      {text("010"), integer(10), false, "text 010 != 10"},
      {text(""), integer(0), false, "empty text on the left compares as text"},
      {integer(0), text(""), true, "0 == empty text"},
  };
  for (const auto& c : cases) {
    ScriptValue left = c.left();
    ScriptValue right = c.right();
    EXPECT_EQ(left.Equals(right), c.equal) << c.what;
  }
  ScriptValue self = ScriptValue::String("x");
  EXPECT_TRUE(self.Equals(self));
}

TEST(ScriptValueTest, ConcatenationCopiesAnEmptySidesPartner) {
  ScriptValue empty_text = ScriptValue::String("");
  ScriptValue seven = ScriptValue::Integer(7);
  ScriptValue copy = ScriptValue::Concatenate(empty_text, seven);
  EXPECT_EQ(copy.GetRepresentation(), ScriptValue::kIntegerOnly);
  EXPECT_EQ(copy.GetInteger(), 7);

  ScriptValue one = ScriptValue::Integer(1);
  ScriptValue two = ScriptValue::Integer(2);
  ScriptValue joined = ScriptValue::Concatenate(one, two);
  EXPECT_EQ(joined.GetRepresentation(), ScriptValue::kTextOnly);
  EXPECT_EQ(joined.GetString(), "12");
}

TEST(ScriptValueTest, ValueChunkRoundTripsAndRejectsDamage) {
  MemoryArchive archive;
  ScriptValue integer = ScriptValue::Integer(-5);
  ScriptValue text = ScriptValue::String("C:\\Temp");
  integer.Serialize(archive);
  text.Serialize(archive);
  const std::vector<uint8_t> expected_integer = {'N', 'V', 'l', 'u', 0, 0, 0xFB, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(archive.bytes.begin(), archive.bytes.begin() + 10),
            expected_integer);
  archive.Rewind();
  ScriptValue read_integer;
  ScriptValue read_text;
  read_integer.Serialize(archive);
  read_text.Serialize(archive);
  EXPECT_EQ(read_integer.GetRepresentation(), ScriptValue::kIntegerOnly);
  EXPECT_EQ(read_integer.GetInteger(), -5);
  EXPECT_EQ(read_text.GetRepresentation(), ScriptValue::kTextOnly);
  EXPECT_EQ(read_text.GetString(), "C:\\Temp");

  struct Case {
    std::vector<uint8_t> bytes;
    int32_t code;
  } damaged[] = {
      {{'N', 'V', 'l', 'u', 0, 3}, ArchiveException::kBadSymbolKind},
      {{'N', 'V', 'L', 'u', 0, 0, 1, 0, 0, 0}, ArchiveException::kBadFormat},
      {{'N', 'V', 'l', 'u', 1, 0, 1, 0, 0, 0}, ArchiveException::kBadFormat},
      {{'N', 'V', 'l', 'u', 0, 1, 9, 0, 'a'}, ArchiveException::kEndOfFile},
  };
  for (const auto& c : damaged) {
    MemoryArchive bad;
    bad.bytes = c.bytes;
    bad.Rewind();
    ScriptValue value;
    try {
      value.Serialize(bad);
      ADD_FAILURE() << "accepted a damaged chunk";
    } catch (const ArchiveException& e) {
      EXPECT_EQ(e.GetCode(), c.code);
    }
  }
}

}  // namespace
}  // namespace script
