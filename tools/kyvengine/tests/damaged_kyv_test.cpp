// A KYV file stored on source-xp by the engine, damaged in the ways a copy or a medium damages a
// file, and applied on dest-xp by the command line: each damage fails the run with the error of
// invalid data, and never puts a wrong document on the machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/testing/sample_machines.h"
#include "tools/kyvengine/tests/migrated_state.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;
using engine_testing::ProgramOutcome;
using engine_testing::RunEngineProgram;
using kyvengine_testing::ReadHostFile;

constexpr char kNotes[] = "C:\\Documents and Settings\\Ann\\Desktop\\notes.txt";
constexpr char kNotesText[] = "Call the printer people on Monday.";
constexpr char kInvalidData[] = "kyvengine: failed: error 13: The data is invalid.";
// The same for a failure that names the file it could not read.
constexpr char kFileInvalidData[] =
    "kyvengine: failed: error 13: \"C:\\ann.kyv\": The data is invalid.";
// The Error events of a file whose catalogs refuse it, of one that cannot be loaded, and of a
// document left out.
constexpr char kRefusedStorage[] = "Failed to initialize storage: \"The data is invalid.";
constexpr char kKYVFileInvalid[] = "\"C:\\ann.kyv\": The data is invalid.";
constexpr char kNotesNotApplied[] = "The data is invalid.";

// The line the command line ends with, without the blank the system's texts end with.
std::string SummaryLine(const std::string& output) {
  std::string text = output;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

// Whether the event log holds an Error event whose text holds `text`: an event is its level's
// line, its context's line and its text.
bool HasErrorEvent(const std::string& logged, const std::string& text) {
  for (std::size_t at = logged.find(text); at != std::string::npos;
       at = logged.find(text, at + 1)) {
    const std::size_t context_end = logged.rfind("\r\n", at);
    if (context_end == std::string::npos || context_end == 0)
      continue;
    const std::size_t level_end = logged.rfind("\r\n", context_end - 1);
    if (level_end == std::string::npos || level_end == 0)
      continue;
    const std::size_t level = logged.rfind("\r\n", level_end - 1);
    if (level != std::string::npos && logged.substr(level + 2, level_end - level - 2) == "Error")
      return true;
  }
  return false;
}

class DamagedKYVTest : public engine_testing::SampleMachinesTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(MakeMachines("vrnl-damaged-"));
    const ProgramOutcome created =
        RunEngineProgram(Source(), "kyvengine", {"/D", "C:\\Migration\\ann.kyv", "/T", "ann.qmt"});
    ASSERT_EQ(created.status, 0) << created.output;
    stored_ = new std::string(ReadHostFile(DriveCPath(Source(), "C:\\Migration\\ann.kyv")));
  }
  static void TearDownTestSuite() {
    delete stored_;
    stored_ = nullptr;
    SampleMachinesTest::TearDownTestSuite();
  }

  // Applies `bytes` as C:\ann.kyv on dest-xp.
  static ProgramOutcome Apply(const std::string& bytes) {
    std::ofstream(DriveCPath(Destination(), "C:\\ann.kyv"), std::ios::binary | std::ios::trunc)
        << bytes;
    return RunEngineProgram(Destination(), "kyvengine", {"/A", "C:\\ann.kyv"});
  }

  inline static std::string* stored_ = nullptr;
};

TEST_F(DamagedKYVTest, EachDamageFailsTheRunWithInvalidData) {
  ASSERT_TRUE(stored_);
  const std::string& stored = *stored_;
  const std::size_t notes = stored.find(kNotesText);
  ASSERT_NE(notes, std::string::npos) << "the document is stored as it is";
  const std::string notes_file = ReadHostFile(DriveCPath(Source(), kNotes));
  // The file is in segments whose blocks carry checksums: overwritten bytes of a document are a
  // block whose checksum does not match, found before anything is applied.
  // (The header's flags word at 52: 4 in segments, 2 with checksums.)
  ASSERT_EQ(static_cast<unsigned char>(stored[52]) & 6, 6);
  struct Case {
    const char* name;
    std::function<std::string(std::string)> damage;
  };
  const Case cases[] = {
      {"header only", [](std::string bytes) { return bytes.substr(0, 128); }},
      {"offset blocks cut", [](std::string bytes) { return bytes.substr(0, 400); }},
      {"cut in half", [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); }},
      {"end cut off", [](std::string bytes) { return bytes.substr(0, bytes.size() - 100); }},
      {"document overwritten",
       [notes](std::string bytes) { return bytes.replace(notes, 16, 16, 'X'); }},
  };
  const fs::path events = EngineFolder(Destination()) / "Logs" / "DEST-PC_KYVEvent.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(events);
    fs::remove(DriveCPath(Destination(), kNotes));
    const ProgramOutcome applied = Apply(c.damage(stored));
    EXPECT_EQ(applied.status, 1) << applied.output;
    EXPECT_EQ(SummaryLine(applied.output), kInvalidData) << applied.output;
    const std::string logged = ReadHostFile(events);
    EXPECT_TRUE(HasErrorEvent(logged, kRefusedStorage)) << logged;
    // The document is either not there or as it was stored.
    const fs::path applied_notes = DriveCPath(Destination(), kNotes);
    if (fs::exists(applied_notes)) {
      EXPECT_EQ(ReadHostFile(applied_notes), notes_file);
    }
  }
  // The file as it was stored applies.
  const ProgramOutcome whole = Apply(stored);
  EXPECT_EQ(whole.status, 0) << whole.output;
  EXPECT_EQ(ReadHostFile(DriveCPath(Destination(), kNotes)), notes_file);
}

// A file read without verification: names the catalog must refuse (each in place of
// "notes.txt", so of its length), fields of the document's stored form that point past its data
// and offsets of the offset blocks that point past the file. Each fails the run with invalid data,
// and its Error event never carries the success text.
TEST_F(DamagedKYVTest, WithoutVerificationEachDamageFailsTheRun) {
  ASSERT_TRUE(stored_);
  const ProgramOutcome set = RunEngineProgram(
      Destination(), "kyvsoap",
      {"SetOption=<Name>Verify KYV Files</Name><Type>BOOLEAN</Type><Value>false</Value>"});
  ASSERT_EQ(set.status, 0) << set.output;
  const std::string name = "notes.txt";
  const std::size_t at = stored_->find(name);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(stored_->find(name, at + 1), std::string::npos) << "the name is stored once";
  // The document's data, an uncompressed single stream: before it its 64-bit size, the name
  // block of the unnamed stream, the stream count, the two tags and the extension length.
  const std::size_t data = stored_->find(kNotesText);
  ASSERT_NE(data, std::string::npos);
  const auto little_endian = [](std::uint64_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i)
      text += static_cast<char>(value >> (8 * i) & 0xFF);
    return text;
  };
  ASSERT_EQ(stored_->substr(data - 8, 8),
            little_endian(std::string(kNotesText).size() + 2, 8));  // with its line end
  // The offset blocks: block A holds the value catalog's offset in its entries 0, 2 and 3 and
  // the file catalog's in entry 1, then zeros; block B follows it.
  std::size_t block_a = 0;
  for (std::size_t at = 0; at + 512 <= stored_->size() && !block_a; ++at) {
    const std::string value_catalog = stored_->substr(at, 8);
    if (value_catalog != std::string(8, '\0') && stored_->substr(at + 16, 8) == value_catalog &&
        stored_->substr(at + 24, 8) == value_catalog &&
        stored_->substr(at + 32, 224) == std::string(224, '\0'))
      block_a = at;
  }
  ASSERT_NE(block_a, 0u);
  const std::size_t block_b = block_a + 256;
  // A value's record in the cached records: its type, its length, then its data.
  const std::size_t font = stored_->find(std::string("Courier New\0", 12));
  ASSERT_NE(font, std::string::npos);
  ASSERT_EQ(stored_->substr(font - 8, 8), little_endian(1, 4) + little_endian(12, 4));
  // Its value catalog entry: the name's length and the name, then the record's location.
  const std::size_t font_entry = stored_->find(
                                     "\x04"
                                     "Font") +
                                 5;
  ASSERT_NE(font_entry, std::string::npos + 5);
  const std::string notes_file = ReadHostFile(DriveCPath(Source(), kNotes));
  struct Case {
    std::string name;
    std::size_t offset;
    std::string bytes;
    // The command line's last line, and the text of the Error event that says why.
    std::string failure = kInvalidData;
    std::string event = kRefusedStorage;
  };
  const Case cases[] = {
      {"name with ..\\", at, "..\\es.txt"},
      {"drive path name", at, "C:\\es.txt"},
      {"UNC name", at, "\\\\s\\e.txt"},
      {"name with /", at, "n/tes.txt"},
      {"stream name", at, "no:es.txt"},
      {"name with NUL", at, std::string("no\0es.txt", 9)},
      {"stream size 2^62", data - 8, little_endian(std::uint64_t{1} << 62, 8), kInvalidData,
       kNotesNotApplied},
      {"stream past the file's end", data - 8, little_endian(stored_->size(), 8), kInvalidData,
       kNotesNotApplied},
      {"extension block 0xFFFFFFF0", data - 29, little_endian(0xFFFFFFF0, 4), kInvalidData,
       kNotesNotApplied},
      {"box 0 beyond the file", block_b, little_endian(std::uint64_t{1} << 40, 8), kFileInvalidData,
       kKYVFileInvalid},
      {"cached records beyond the file", block_b + 23 * 8, little_endian(std::uint64_t{1} << 40, 8),
       kFileInvalidData, kKYVFileInvalid},
      {"value length 0xFFFFFFF0", font - 4, little_endian(0xFFFFFFF0, 4), kInvalidData,
       "\"Font\": The data is invalid."},
      {"value location past the cached records", font_entry, little_endian(0x100000, 8),
       "kyvengine: failed: error 9: The storage control block address is invalid.",
       "\"Font\": The storage control block address is invalid."},
  };
  const fs::path events = EngineFolder(Destination()) / "Logs" / "DEST-PC_KYVEvent.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = *stored_;
    bytes.replace(c.offset, c.bytes.size(), c.bytes);
    fs::remove(events);
    fs::remove(DriveCPath(Destination(), kNotes));
    const ProgramOutcome applied = Apply(bytes);
    EXPECT_EQ(applied.status, 1) << applied.output;
    EXPECT_EQ(SummaryLine(applied.output), c.failure) << applied.output;
    // The document is either not there or as it was stored.
    if (fs::exists(DriveCPath(Destination(), kNotes))) {
      EXPECT_EQ(ReadHostFile(DriveCPath(Destination(), kNotes)), notes_file);
    }
    const std::string logged = ReadHostFile(events);
    EXPECT_TRUE(HasErrorEvent(logged, c.event)) << logged;
    EXPECT_EQ(logged.find("The operation completed successfully."), std::string::npos) << logged;
  }
}

}  // namespace
