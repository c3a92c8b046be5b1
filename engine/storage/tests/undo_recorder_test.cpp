// The undo file as the recorder writes and reads it: the framing, the reference slots, the option
// tree and its section, the header patched at close, and reading back for undoing.
#include "engine/storage/undo_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/executor/executor_command.h"
#include "engine/settings/option_command.h"
#include "engine/storage/tests/undo_machine_test.h"
#include "engine/storage/undo_storage.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_path.h"
#include "platform/mfc/archive.h"
#include "platform/ui/responder.h"
#include "platform/win/files.h"
#include "shared/time/operating_system_info.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_archive_exception.h"
#include "shared/xml/xml_dom_element.h"

namespace {

using undo_testing::Bytes;
using undo_testing::Put;
using undo_testing::PutClass;
using undo_testing::PutText;

constexpr char kUndoFile[] = "C:\\Undo\\changes.undo";
constexpr std::size_t kBodyStart = 128;

// What the touch commands' undos were told, and the saved states they restored.
std::vector<int> g_releases;
std::vector<std::string> g_restored;
// The longest the undo file was when a touch's undo was done with it.
std::uint64_t g_longest = 0;

// A command touching one value of "HKLM\Software\A" (a reference with nothing to restore when it
// names none): its record is the command header, its name, the section position, then the
// value's slot and, behind a full slot, four bytes of saved state.
class TouchCommand : public ExecutorCommand {
  DECLARE_SERIAL(TouchCommand)

 public:
  TouchCommand() = default;
  TouchCommand(ExecutorThread* executor, std::string name)
      : ExecutorCommand(executor, true), name_(std::move(name)) {}

  void Serialize(mfc::CArchive& archive) override {
    ExecutorCommand::Serialize(archive);
    if (archive.IsLoading()) {
      archive >> name_;
      return;
    }
    archive << name_;
    auto& storage = static_cast<UndoStorage&>(*GetUndoStorage());
    const std::int64_t section = storage.WriteSectionPosition();
    if (name_.empty()) {
      storage.WriteReference();
    } else {
      storage.AddIndex(KYVCatalog::kValueCatalog, ValuePath("HKLM\\Software\\A"),
                       ValueKYV(name_, KYV::kValue));
      storage.Write("DATA", 4);
    }
    storage.PatchSectionPosition(section);
  }
  void Undo() override {
    auto& storage = static_cast<UndoStorage&>(*GetUndoStorage());
    const std::int64_t section = storage.ReadSectionPosition();
    const UndoStorage::Release release = storage.ReleaseReference();
    if (!ExecutorCommand::IsCounting()) {
      g_releases.push_back(release);
      if (release == UndoStorage::kRestore) {
        char data[4];
        storage.Read(data, sizeof data);
        g_restored.emplace_back(data, sizeof data);
      }
    }
    storage.SeekToSection(section);
    g_longest = std::max<std::uint64_t>(g_longest, storage.GetArchive()->GetFile()->GetLength());
  }

 private:
  std::string name_;
};
IMPLEMENT_SERIAL(TouchCommand, ExecutorCommand, 1)

class UndoRecorderTest : public undo_testing::UndoMachineTest {
 protected:
  void SetUp() override {
    UndoMachineTest::SetUp();
    g_releases.clear();
    g_restored.clear();
  }

  // Records the option "Desk", two touches of "v" and a reference.
  void RecordSample(UndoRecorder& recorder) {
    recorder.SetExecutor(&executor_);
    ASSERT_TRUE(recorder.AddOption(OptionCommand(&executor_, "Desk")));
    for (const char* name : {"v", "v", ""}) {
      TouchCommand touch(&executor_, name);
      ASSERT_TRUE(recorder.RecordCommand(touch));
    }
  }

  static Bytes OsInfo() {
    const OperatingSystemInfo os;
    const win::OSVERSIONINFOA& info = os.GetVersionInfo();
    Bytes bytes(sizeof info);
    std::memcpy(bytes.data(), &info, sizeof info);
    return bytes;
  }
  static void PutHeader(Bytes& bytes,
                        std::int64_t first,
                        std::int64_t second,
                        std::int64_t start,
                        bool enabled) {
    Put(bytes, static_cast<std::uint64_t>(first), 8);
    Put(bytes, static_cast<std::uint64_t>(second), 8);
    Put(bytes, static_cast<std::uint64_t>(start), 8);
    PutText(bytes, "");
    bytes.push_back(enabled ? 1 : 0);
  }
  static void PutOption(Bytes& bytes,
                        std::int64_t first,
                        std::int64_t start,
                        const std::string& path,
                        bool undone) {
    PutClass(bytes, "OptionCommand", 6);
    PutHeader(bytes, first, -1, start, !path.empty());
    PutText(bytes, path);
    Put(bytes, undone ? 1 : 0, 4);
  }
};

TEST_F(UndoRecorderTest, UndoFileBytesWhileRecordingAndAfterClose) {
  UndoRecorder recorder(kUndoFile);
  RecordSample(recorder);

  // While recording: count 0, no section, this machine's version record.
  Bytes header;
  Put(header, 0, 4);
  Put(header, ~std::uint64_t{0}, 8);
  const Bytes os = OsInfo();
  header.insert(header.end(), os.begin(), os.end());
  const Bytes recording = FileBytes(kUndoFile);
  ASSERT_GE(recording.size(), kBodyStart + header.size());
  EXPECT_EQ(Bytes(recording.begin() + kBodyStart, recording.begin() + kBodyStart + header.size()),
            header);
  recorder.Close();

  Bytes expected;
  Put(expected, 2, 4);    // options in the section
  Put(expected, 585, 8);  // where the section begins
  expected.insert(expected.end(), os.begin(), os.end());
  PutOption(expected, 338, 288, "", false);     // the root, linked to its first child
  PutOption(expected, -1, 338, "Desk", false);  // 338
  // 392: the first touch, a full slot (count 2 after the second touch) and the saved state.
  PutClass(expected, "TouchCommand", 1);
  PutHeader(expected, -1, -1, 392, true);
  PutText(expected, "v");
  Put(expected, 460, 8);  // section position: the record's end
  Put(expected, 446, 8);  // full slot: its own position
  Put(expected, 2, 2);    // and the count
  expected.insert(expected.end(), {'D', 'A', 'T', 'A'});
  // 460: the second touch, a back reference to the full slot; its data is dropped.
  PutClass(expected, "TouchCommand", 1);
  PutHeader(expected, -1, -1, 460, true);
  PutText(expected, "v");
  Put(expected, 522, 8);
  Put(expected, 446, 8);
  // 522: a reference with nothing to restore.
  PutClass(expected, "TouchCommand", 1);
  PutHeader(expected, -1, -1, 522, true);
  PutText(expected, "");
  Put(expected, 585, 8);
  Put(expected, 575, 8);
  Put(expected, 0, 2);
  // 585: the section, root first.
  PutOption(expected, 338, 288, "", false);
  PutOption(expected, -1, 338, "Desk", false);

  const Bytes closed = FileBytes(kUndoFile);
  ASSERT_EQ(closed.size(), kBodyStart + expected.size());
  EXPECT_EQ(Bytes(closed.begin() + kBodyStart, closed.end()), expected);
}

TEST_F(UndoRecorderTest, UndoTakesTheLaterRecordsFirstAndRestoresAtTheLastReference) {
  {
    UndoRecorder recorder(kUndoFile);
    RecordSample(recorder);
  }
  {
    UndoRecorder undo(kUndoFile);
    undo.SetExecutor(&executor_);
    ASSERT_TRUE(undo.LoadTree());
    ASSERT_NE(undo.FindOption("Desk", undo.GetRoot()), nullptr);
    EXPECT_TRUE(undo.UndoAll());
  }
  EXPECT_EQ(g_releases,
            (std::vector<int>{UndoStorage::kKeep, UndoStorage::kKeep, UndoStorage::kRestore}));
  EXPECT_EQ(g_restored, std::vector<std::string>{"DATA"});
  // The options are marked undone in their records (root at 288, "Desk" at 338) and in the
  // section rewritten at close (at 585 and 635).
  const Bytes closed = FileBytes(kUndoFile);
  for (std::size_t undone_flag : {334u, 388u, 631u, 685u})
    EXPECT_EQ(closed.at(undone_flag), 1u) << undone_flag;
}

TEST_F(UndoRecorderTest, ARecordingNeverClosedIsUndoneFromItsLinks) {
  const std::string copy = "C:\\Undo\\crashed.undo";
  {
    UndoRecorder recorder(kUndoFile);
    RecordSample(recorder);
    ASSERT_TRUE(recorder.AddOption(OptionCommand(&executor_, "Desk\\Icons")));
    // What a process that ended here leaves: records only, count 0 and no section.
    WriteBytes(copy, FileBytes(kUndoFile));
  }
  UndoRecorder undo(copy);
  undo.SetExecutor(&executor_);
  ASSERT_TRUE(undo.LoadTree());
  ASSERT_NE(undo.FindOption("Desk\\Icons", undo.GetRoot()), nullptr);
  EXPECT_EQ(undo.FindOption("Desk\\Lost", undo.GetRoot()), nullptr);
  EXPECT_TRUE(undo.UndoAll());
  EXPECT_EQ(g_restored, std::vector<std::string>{"DATA"});
}

TEST_F(UndoRecorderTest, TreeXmlRoundTripAndAnUnknownOptionPath) {
  {
    UndoRecorder recorder(kUndoFile);
    RecordSample(recorder);
    ASSERT_TRUE(recorder.AddOption(OptionCommand(&executor_, "Desk\\Icons")));
    ASSERT_TRUE(recorder.AddOption(OptionCommand(&executor_, "Mail")));
    EXPECT_FALSE(recorder.AddOption(OptionCommand(&executor_, "Mail")));
  }
  UndoRecorder undo(kUndoFile);
  undo.SetExecutor(&executor_);
  const XMLDOMDocument document = xml_test::Load("<r/>");
  {
    XMLArchive archive(document.GetDocumentElement(), false, false);
    undo.SerializeTreeXML(archive, nullptr, true);
  }
  EXPECT_EQ(xml_test::Xml(document.GetDocumentElement()),
            "<r><UndoCommand><Name>Desk</Name><Selected>false</Selected><Path>Desk</Path>"
            "<SubTree><UndoCommand><Name>Icons</Name><Selected>false</Selected>"
            "<Path>Desk\\Icons</Path></UndoCommand></SubTree></UndoCommand>"
            "<UndoCommand><Name>Mail</Name><Selected>false</Selected><Path>Mail</Path>"
            "</UndoCommand></r>");

  const XMLDOMDocument selection = xml_test::Load(
      "<r><UndoCommand><Name>Desk</Name><Selected>true</Selected><Path>Desk</Path>"
      "</UndoCommand></r>");
  {
    XMLArchive archive(selection.GetDocumentElement(), true, false);
    undo.SerializeTreeXML(archive, nullptr, true);
  }
  undo.PropagateSelection();
  EXPECT_TRUE(undo.FindOption("Desk\\Icons", undo.GetRoot())->option->IsSelected());
  EXPECT_FALSE(undo.FindOption("Mail", undo.GetRoot())->option->IsSelected());

  const XMLDOMDocument unknown = xml_test::Load(
      "<r><UndoCommand><Name>Gone</Name><Selected>true</Selected><Path>Gone</Path>"
      "</UndoCommand></r>");
  XMLArchive archive(unknown.GetDocumentElement(), true, false);
  try {
    undo.SerializeTreeXML(archive, nullptr, true);
    ADD_FAILURE() << "an unknown option path was read";
  } catch (const XMLArchiveException& e) {
    EXPECT_EQ(e.GetCode(), XMLArchiveException::kReadFailed);
    EXPECT_EQ(e.GetError(), 13u);
  }
}

TEST_F(UndoRecorderTest, AFileFromAnotherSystemAsksBeforeAnythingIsUndone) {
  {
    UndoRecorder recorder(kUndoFile);
    RecordSample(recorder);
  }
  Bytes bytes = FileBytes(kUndoFile);
  bytes.at(kBodyStart + 12 + 4) ^= 1;  // the writer's major version
  WriteBytes(kUndoFile, bytes);
  for (const int answer : {win::IDNO, win::IDYES}) {
    SCOPED_TRACE(answer);
    ui::Responder::Instance().AnswerNextBox("created on a different system", answer);
    UndoRecorder undo(kUndoFile);
    undo.SetExecutor(&executor_);
    EXPECT_EQ(undo.LoadTree(), answer == win::IDYES);
    EXPECT_EQ(undo.UndoAll(), answer == win::IDYES);
  }
  EXPECT_EQ(g_restored, std::vector<std::string>{"DATA"});
}

TEST_F(UndoRecorderTest, AnUndoFileThatCannotBeReplacedIsKeptAndRecordingStops) {
  {
    UndoRecorder recorder(kUndoFile);
    RecordSample(recorder);
  }
  const Bytes before = FileBytes(kUndoFile);
  ASSERT_TRUE(win::SetFileAttributes(kUndoFile, win::FILE_ATTRIBUTE_READONLY));
  ui::Responder::Instance().AnswerNextBox("Access denied opening undo file", win::IDOK);
  UndoRecorder recorder(kUndoFile);
  recorder.SetExecutor(&executor_);
  EXPECT_FALSE(recorder.AddOption(OptionCommand(&executor_, "Desk")));
  EXPECT_FALSE(recorder.IsEnabled());
  EXPECT_FALSE(recorder.OpenArchive(true));
  recorder.Close();
  EXPECT_EQ(FileBytes(kUndoFile), before);
  std::vector<std::string> boxes;
  for (const ui::ShownWindow& shown : ui::Responder::Instance().Shown())
    boxes.push_back(shown.text);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(UndoRecorderTest, RecordPositionsBeyondTheFileDoNotGrowIt) {
  {
    UndoRecorder recorder(kUndoFile);
    RecordSample(recorder);
  }
  const Bytes good = FileBytes(kUndoFile);
  struct Case {
    const char* what;
    std::size_t at;
    bool touches_undone;
  } cases[] = {
      // The first touch's section position (its record ends at 460), the second touch's back
      // reference to the first one's slot (at 446), and the start of "Desk" (at 338) as the
      // section at the end holds it.
      {"section beyond the file", 438, true},
      {"slot beyond the file", 514, true},
      {"option beyond the file", 670, false},
  };
  ASSERT_EQ(good.at(670), 338 & 0xFF);
  ASSERT_EQ(good.at(671), 338 >> 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = good;
    for (int i = 0; i < 8; ++i)
      bytes.at(c.at + static_cast<std::size_t>(i)) =
          static_cast<std::uint8_t>((1ull << 20) >> (8 * i));
    WriteBytes(kUndoFile, bytes);
    g_longest = 0;
    UndoRecorder undo(kUndoFile);
    undo.SetExecutor(&executor_);
    ASSERT_TRUE(undo.LoadTree());
    undo.UndoAll();
    EXPECT_EQ(g_longest > 0, c.touches_undone);
    EXPECT_LE(g_longest, good.size());
    EXPECT_LE(std::filesystem::file_size(options_testing::HostOf(kUndoFile)), good.size());
  }
}

TEST_F(UndoRecorderTest, LoopsAndPositionsOutsideTheFileAreDamage) {
  {
    UndoRecorder recorder(kUndoFile);
    RecordSample(recorder);
  }
  const Bytes good = FileBytes(kUndoFile);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint64_t value;
  } cases[] = {
      // The section position beyond the file, then the root's first link to itself (no section).
      {"section outside", kBodyStart + 4, 1u << 30},
      {"linked loop", 288 + 19, 288},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = good;
    for (int i = 0; i < 8; ++i)
      bytes.at(c.at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(c.value >> (8 * i));
    if (c.at != kBodyStart + 4) {
      for (int i = 0; i < 12; ++i)  // no section: count 0, position -1
        bytes.at(kBodyStart + static_cast<std::size_t>(i)) = i < 4 ? 0 : 0xFF;
    }
    WriteBytes(kUndoFile, bytes);
    ui::Responder::Instance().AnswerNextBox("The selected undo file is invalid", win::IDOK);
    UndoRecorder undo(kUndoFile);
    undo.SetExecutor(&executor_);
    EXPECT_FALSE(undo.LoadTree());
  }
}

}  // namespace
