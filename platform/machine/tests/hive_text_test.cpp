/*
 * Checks the text form of a registry hive and the RegKey tree it is read into. WriteHive and
 * ParseHive have to undo each other, down to the same bytes of text, and ParseHive has to refuse
 * malformed or too deeply nested input with an error that names the file and the line. The RegKey
 * tests then pin down the order of values and subkeys and the matching of names, on which the
 * written text and lookups by index depend.
 */
#include "platform/machine/hive_text.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace machine {
namespace {

using namespace std::string_literals;

// Gives the bytes of UTF-16 text as the registry stores it, low byte first: U+20AC becomes AC 20.
// Without the terminator it makes strings that a program stored unterminated, which have to stay
// that way.
std::vector<std::uint8_t> Wide(std::u16string_view text, bool terminate) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  if (terminate)
    bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HiveTextTest, EveryValueTypeRoundTripsByteForByte) {
  std::vector<std::uint8_t> long_blob;
  // The cast keeps the low byte, so i = 37 gives 259, which is stored as 3.
  for (int i = 0; i < 300; ++i)
    long_blob.push_back(static_cast<std::uint8_t>(i * 7));
  // Several entries have data that does not fit their type: text without a terminator or with an
  // odd number of bytes, and a type 4 value of two bytes. They must come back unchanged too, not
  // padded or cut. The literal with the embedded null is split so that the digit 1 is not read as
  // part of the octal escape, and its length is given because a plain pointer would end at the
  // null.
  const RegValue values[] = {
      {u"", 1, Wide(u"default text", true)},
      {u"None", 0, {}},
      {u"Sz", 1, Wide(u"C:\\Program Files\\\"quoted\"\n\r\t caf\u00e9 \u20ac \u4e2d", true)},
      {u"SzUnterminated", 1, Wide(u"abc", false)},
      {u"SzOdd", 1, {0x41, 0x00, 0x42}},
      {u"SzEmbeddedNull", 1,
       Wide(std::u16string(u"a\0"
                           u"1b",
                           4),
            true)},
      {u"SzEmpty", 1, {}},
      {u"Expand", 2, Wide(u"%SystemRoot%\\system32", true)},
      {u"Binary", 3, {0x00, 0xFF, 0x10}},
      {u"BinaryLong", 3, long_blob},
      {u"BinaryEmpty", 3, {}},
      {u"Dword", 4, {0x2A, 0x00, 0x00, 0x80}},
      {u"DwordShort", 4, {0x01, 0x02}},
      {u"BigEndian", 5, {0x00, 0x00, 0x00, 0x2A}},
      {u"Link", 6, Wide(u"\\Registry\\Machine\\Target", false)},
      {u"Multi", 7, Wide(std::u16string(u"one\0two\0\0", 9), false)},
      {u"ResourceList", 8, {1, 2, 3, 4}},
      {u"FullResource", 9, {5, 6}},
      {u"Requirements", 10, {7}},
      {u"Qword", 11, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"Odd type", 0x1234, {9, 9}},
      {u"Name with \"quotes\" and \\ and ]", 1, Wide(u"x", true)},
  };
  RegKey root(u"");
  // The name contains a closing bracket, which also ends a key line, and a letter outside ASCII.
  RegKey& key = root.AddSubkey(u"Software", 0)
                    .AddSubkey(u"Vendor [x] \u00c9", kUnixEpochFileTime + 123456789);
  key.set_class_name(u"Class \"A\"");
  for (const auto& value : values)
    key.SetValue(value);
  // A key with neither values nor subkeys must be written as well, or it would vanish on the next
  // load.
  root.AddSubkey(u"Empty", kUnixEpochFileTime + 10000000);

  HiveHeader header;
  std::string text = WriteHive(root, header);
  HiveHeader read_header;
  auto read = ParseHive(text, "round.reg", &read_header);
  EXPECT_EQ(read_header.relative_to, header.relative_to);
  EXPECT_EQ(read_header.arch, header.arch);
  // Both the ASCII letters and the accented one differ in case from the name as created.
  const RegKey* read_key = read->Find({u"software", u"VENDOR [X] \u00e9"});
  ASSERT_NE(read_key, nullptr);
  // Stops here on a wrong count, since the loop below indexes the values read by position.
  ASSERT_EQ(read_key->values().size(), std::size(values));
  for (std::size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(read_key->value(i), values[i]) << "value " << i;
  EXPECT_EQ(read_key->class_name(), u"Class \"A\"");
  EXPECT_EQ(read_key->modified(), kUnixEpochFileTime + 123456789);
  EXPECT_TRUE(read->SameContent(root));
  // Writing what was read gives the same text again, so loading and saving an unchanged hive
  // alters nothing.
  EXPECT_EQ(WriteHive(*read, read_header), text);
}

TEST(HiveTextTest, WineStyleSampleLoads) {
  std::string path = VRNL_SOURCE_DIR "/fixtures/wine-style/user.reg";
  HiveHeader header;
  auto root = ParseHive(ReadFile(path), path, &header);
  EXPECT_EQ(header.relative_to, "\\\\User\\\\S-1-5-21-1000-2000-3000-1000");
  EXPECT_EQ(header.arch, "win32");

  const RegKey* recent = root->Find({u"Software", u"Sample Vendor", u"Editor", u"Recent"});
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(recent->class_name(), u"EditorClass");
  EXPECT_EQ(recent->modified(), 0x1d75e11e2b3c4d5u);
  ASSERT_EQ(recent->values().size(), 6u);
  EXPECT_EQ(recent->value(0).name, u"");
  EXPECT_EQ(recent->value(0).data, Wide(u"C:\\users\\ann\\Documents\\notes.txt", true));
  EXPECT_EQ(recent->FindValue(u"count")->data, (std::vector<std::uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(recent->FindValue(u"Files")->type, 7u);
  // The s suffix keeps the text past its first null. The literal ends in one null and Wide adds
  // another, which makes the double null that closes a list of strings.
  EXPECT_EQ(recent->FindValue(u"Files")->data, Wide(u"C:\\a.txt\0C:\\b caf\u00e9.txt\0"s, true));
  EXPECT_EQ(recent->FindValue(u"Window")->data.size(), 44u);
  EXPECT_EQ(recent->FindValue(u"Window")->data[41], 0x01);
  EXPECT_EQ(recent->FindValue(u"Size")->type, 11u);
  EXPECT_EQ(recent->FindValue(u"Quote")->data, Wide(u"say \"hi\"\ttab", true));
  // Keys named only as parents exist; subkeys come in case-insensitive order.
  const RegKey* software = root->Find({u"SOFTWARE"});
  ASSERT_NE(software, nullptr);
  ASSERT_EQ(software->subkey_count(), 2u);
  EXPECT_EQ(software->subkey(0).name(), u"Sample Vendor");
  EXPECT_EQ(software->subkey(1).name(), u"Wine");
  EXPECT_EQ(root->Find({u"Software", u"Wine"})->subkey_count(), 2u);
}

TEST(HiveTextTest, KeyOptionLinesReadBackAsTheyWere) {
  // Lines of a key that start with "#" and are not its time or class are kept as they stand; one
  // may end in a backslash, which elsewhere continues a line.
  const std::string head =
      "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n";
  // A single backslash at the end of an option line is dropped together with the blank line after
  // it, so the second case gives "#dir". A doubled one stands for one backslash, and carriage
  // returns before the line end are left out.
  const struct {
    std::string text;
    std::vector<std::string> options;
  } cases[] = {
      {head + "[A] 1\n#link\n\"V\"=\"x\"\n", {"#link"}},
      {head + "[A] 1\n#dir\\\n\n\"V\"=\"x\"\n", {"#dir"}},
      {head + "[A] 1\n#\\\\\n\n[B] 2\n", {"#\\"}},
      {head + "[]\n#\\\\\n\n[S]\n", {"#\\"}},
      {head + "[A] 1\n#x\r\r\n[B] 2\n", {"#x"}},
  };
  for (const auto& c : cases) {
    HiveHeader header;
    auto root = ParseHive(c.text, "options.reg", &header);
    const std::string written = WriteHive(*root, header);
    // The options are checked after a second reading, so the writer has to escape a trailing
    // backslash in a way that the parser turns back into one.
    auto read = ParseHive(written, "again.reg", &header);
    EXPECT_TRUE(read->SameContent(*root)) << written;
    // The case with an empty key name has no key A; its option belongs to the root.
    const RegKey* key = read->Find({u"A"}) ? read->Find({u"A"}) : read.get();
    EXPECT_EQ(key->options(), c.options) << written;
  }
}

TEST(HiveTextTest, MalformedFilesNameFileAndLine) {
  const std::string head =
      "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n";
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", "bad.reg:1: empty file"},
      {"REGEDIT4\n[A]\n", "bad.reg:1: not a registry hive"},
      {head + "[Software] 1\n\"A\"=\"unterminated\n", "bad.reg:5: unterminated string"},
      {head + "[Software] 1\n\"A\"=hex:01,02,\\\n", "bad.reg:5: the file ends inside a continued"},
      {head + "[Software] 1\n\"A\"=dword:\n", "bad.reg:5: expected hexadecimal digits"},
      {head + "[Software] 1\n\"A\"=qword:1\n", "bad.reg:5: unknown kind of value data"},
      {head + "[Software] 1\n\"A\"=\"x\" trailing\n", "bad.reg:5: unexpected text after"},
      {head + "\"A\"=\"x\"\n", "bad.reg:4: value before any key"},
      {head + "[Software 1\n", "bad.reg:4: key name without closing"},
      {head + "[Software] 1\n\"A\"=\"bad \\q escape\"\n", "bad.reg:5: unknown escape"},
      {head + "[Software] 1\ngarbage\n", "bad.reg:5: unexpected text"},
      {head + "[Software] 1\n\"A\"=hex:01,\\\n  02,zz\n", "bad.reg:5: unexpected text after"},
  };
  for (const auto& c : cases) {
    try {
      ParseHive(c.text, "bad.reg", nullptr);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const HiveFormatError& e) {
      // Looking backwards from position 0 can match only there, so this asks whether the message
      // starts with the expected text and leaves the rest of it open.
      EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
    }
  }
}

// "[A\\A\\...]" with `depth` names.
std::string DeepKeyLine(std::size_t depth) {
  std::string line = "[A";
  // Counts from 1 because the line already holds the first name: depth 3 gives two more, parted by
  // backslashes that are doubled as the file format wants them.
  for (std::size_t i = 1; i < depth; ++i)
    line += "\\\\A";
  return line + "] 1\n";
}

TEST(HiveTextTest, KeysDeeperThanWindowsAllowsAreRefused) {
  const std::string head =
      "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n";
  // The limit itself is still accepted, and one level more is refused. The far larger depth in the
  // loop has to end in the same error and not in an exhausted stack.
  auto deepest = ParseHive(head + DeepKeyLine(kMaxKeyDepth), "deep.reg", nullptr);
  EXPECT_NE(deepest->Find(KeyPath(kMaxKeyDepth, u"a")), nullptr);
  for (std::size_t depth : {kMaxKeyDepth + 1, std::size_t{200000}}) {
    try {
      ParseHive(head + DeepKeyLine(depth), "deep.reg", nullptr);
      ADD_FAILURE() << "accepted a key " << depth << " levels deep";
    } catch (const HiveFormatError& e) {
      EXPECT_EQ(std::string(e.what()), "deep.reg:4: key more than 512 levels deep");
    }
  }
}

TEST(HiveTextTest, ADeepTreeIsWrittenAndDestroyedOnASmallStack) {
  // Writing and destroying a tree must not take stack in proportion to its depth: both run on a
  // thread whose 64 KB stack a recursion through thousands of levels would overflow.
  struct Work {
    std::size_t lines = 0;
    static void* Run(void* arg) {
      auto* work = static_cast<Work*>(arg);
      // The tree is built, written and destroyed inside the thread, so the destructor, too, has to
      // manage with the small stack.
      auto root = std::make_unique<RegKey>(u"");
      RegKey* key = root.get();
      // The limit of 512 levels applies to parsing; AddSubkey lets a program build deeper trees,
      // so writing and destroying must cope with them.
      for (int i = 0; i < 4000; ++i)
        key = &key->AddSubkey(u"K", 0);
      key->SetValue({u"Leaf", 4, {1, 0, 0, 0}});
      std::string text = WriteHive(*root, HiveHeader{});
      // A key's line begins with the one bracket it contains, so the count tells how many keys
      // were written: 4000, with the root left out.
      work->lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '['));
      root.reset();
      return nullptr;
    }
  } work;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // The reason for using pthread here: std::thread has no way to set the stack size.
  pthread_attr_setstacksize(&attributes, 64 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, &Work::Run, &work), 0);
  // Joining comes before reading the count, which the thread writes without any lock.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(work.lines, 4000u);
}

TEST(RegKeyTest, ValuesKeepCreationOrderThroughRemovalsAndWalks) {
  // A model of the expected order, checked after every step through walks by index.
  RegKey key(u"K");
  std::vector<std::u16string> model;
  auto check = [&] {
    ASSERT_EQ(key.value_count(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i)
      ASSERT_EQ(key.value(i).name, model[i]) << i;
  };
  for (int i = 0; i < 50; ++i) {
    // The letter runs through 26 and the digit counts the rounds: 0 gives VA0, 25 gives VZ0, 26
    // gives VA1 and 49 gives VX1, so no name repeats.
    std::u16string name = u"V" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                          std::u16string(1, static_cast<char16_t>(u'0' + i / 26));
    key.SetValue({name, 4, {0, 0, 0, 0}});
    model.push_back(name);
  }
  check();
  // Remove the first (as a loop over index 0 does), one in the middle while a walk stands past
  // it, and the last; then add one back at the end.
  const std::u16string removals[] = {model[0], model[25], model[49]};
  // The names were copied before the loop, so erasing from the model does not shift which values
  // are meant.
  for (const auto& name : removals) {
    // Index 30 stays in range in each round, as 48 values are still there when the last one
    // begins.
    key.value(30);
    EXPECT_TRUE(key.RemoveValue(name));
    EXPECT_FALSE(key.RemoveValue(name));
    model.erase(std::find(model.begin(), model.end(), name));
    check();
  }
  // This name was the first one removed. It must come back as a new value at the end, with the new
  // type and not its old one.
  key.SetValue({u"VA0", 1, {}});
  model.push_back(u"VA0");
  check();
  EXPECT_EQ(key.FindValue(u"va0")->type, 1u);
}

TEST(RegKeyTest, NamesCompareCaseInsensitivelyAndKeepTheirCase) {
  RegKey key(u"Root");
  key.AddSubkey(u"beta", 0);
  key.AddSubkey(u"Alpha", 0);
  key.AddSubkey(u"\u00e9t\u00e9", 0);
  key.AddSubkey(u"_under", 0);
  bool created = true;
  // Finds Alpha and returns it, so no second key appears and the spelling from its creation stays.
  key.AddSubkey(u"ALPHA", 0, &created);
  EXPECT_FALSE(created);
  ASSERT_EQ(key.subkey_count(), 4u);
  EXPECT_EQ(key.subkey(0).name(), u"Alpha");
  EXPECT_EQ(key.subkey(1).name(), u"beta");
  // Names are therefore compared in upper case: '_' is 0x5F, above 'Z' at 0x5A but below 'a' at
  // 0x61, so comparing in lower case would put it first.
  EXPECT_EQ(key.subkey(2).name(), u"_under");  // '_' sorts after the upper-case letters
  EXPECT_NE(key.FindSubkey(u"\u00c9T\u00c9"), nullptr);

  key.SetValue({u"Zed", 1, {}});
  key.SetValue({u"apple", 4, {1, 0, 0, 0}});
  // Setting a value under another spelling replaces the data but keeps the position and the name
  // it was created with.
  key.SetValue({u"APPLE", 4, {2, 0, 0, 0}});
  ASSERT_EQ(key.values().size(), 2u);
  EXPECT_EQ(key.value(0).name, u"Zed");  // creation order, not alphabetical
  EXPECT_EQ(key.value(1).name, u"apple");
  EXPECT_EQ(key.value(1).data[0], 2);
  EXPECT_TRUE(key.RemoveValue(u"zED"));
  EXPECT_EQ(key.FindValue(u"Apple")->data[0], 2);
}

}  // namespace
}  // namespace machine
