/*
 * Stores and loads the table that ends a self-extracting file. Write puts down the two flags, the
 * programs, their parameters and count, the entries and their count, then version and marker. Read
 * takes the same items in exactly the opposite order, which works because each text and list is
 * followed by its length or count. Any change to the order or width of an item in one of them has
 * to be mirrored in the other.
 */
#include "engine/kyvfile/self_extractor_table_of_contents.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/exception.h"
#include "shared/errors/string_utility.h"
#include "shared/files/talvora_file.h"
#include "shared/paths/confined_path.h"

namespace {

constexpr char kMarker[] = "VarnellTan SFX";
// Without the terminating zero, which is not written to the file: 14 bytes here, and 3 for the
// version.
constexpr std::uint32_t kMarkerLength = sizeof kMarker - 1;
constexpr char kVersion[] = "3.0";
constexpr std::uint32_t kVersionLength = sizeof kVersion - 1;
// Extract flag, offset, length and name length of an entry with an empty name.
constexpr std::uint64_t kSmallestEntry = 1 + 8 + 8 + 4;

class ForwardWriter {
 public:
  explicit ForwardWriter(TalvoraFile& file) : file_(file) {}

  void Bytes(const void* data, std::size_t count) {
    file_.Write(data, static_cast<win::UINT>(count));
  }
  void Byte(std::uint8_t value) { Bytes(&value, 1); }
  // Lowest byte first, whatever the machine's byte order: 258 in width 4 becomes 02 01 00 00. The
  // width must not exceed 8, the size of the buffer.
  void Number(std::uint64_t value, int width) {
    unsigned char bytes[8];
    for (int i = 0; i < width; ++i)
      bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    Bytes(bytes, static_cast<std::size_t>(width));
  }
  // The text, then its length.
  void Text(const std::string& text) {
    Bytes(text.data(), text.size());
    Number(text.size(), 4);
  }

 private:
  TalvoraFile& file_;
};

// Each item ends where the one read before it begins.
class BackwardReader {
 public:
  BackwardReader(TalvoraFile& file, std::uint64_t end) : file_(file), end_(end) {}

  std::uint64_t Left() const { return end_ - consumed_; }

  // Steps back by `count`, then reads forward from there, so the bytes arrive in their written
  // order. With the end at 100, the 14 marker bytes come from 86 to 99 and the 3 version bytes
  // from 83 to 85.
  void Bytes(void* buffer, std::uint64_t count) {
    if (count > Left())
      mfc::AfxThrowFileException(mfc::CFileException::badSeek, -1, file_.GetFilePath());
    consumed_ += count;
    file_.Seek64(static_cast<win::LONGLONG>(end_ - consumed_), mfc::CFile::begin);
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint64_t done = 0;
    while (done < count) {
      // A read may return fewer bytes than asked for, so it is repeated; 0 bytes means the file
      // has ended and throws instead of looping forever.
      const win::UINT got = file_.Read(bytes + done, static_cast<win::UINT>(count - done));
      if (got == 0)
        mfc::AfxThrowFileException(mfc::CFileException::endOfFile, -1, file_.GetFilePath());
      done += got;
    }
  }
  std::uint64_t Number(int width) {
    unsigned char bytes[8] = {};
    Bytes(bytes, static_cast<std::uint64_t>(width));
    std::uint64_t value = 0;
    // Starts with the highest byte, stored last, so 02 01 00 00 gives 258 again.
    for (int i = width - 1; i >= 0; --i)
      value = value << 8 | bytes[i];
    return value;
  }
  // Its length, then the text; false when the table cannot hold that many bytes.
  bool Text(std::string& text) {
    const std::uint64_t length = Number(4);
    // Checked before the text is sized, so a damaged length cannot ask for up to 4 GB of memory.
    if (length > Left())
      return false;
    text.assign(static_cast<std::size_t>(length), '\0');
    if (length > 0)
      Bytes(text.data(), length);
    return true;
  }

 private:
  TalvoraFile& file_;
  std::uint64_t end_;
  std::uint64_t consumed_ = 0;
};

std::string AfterLastBackslash(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// For "C:\Data\Tools\run.exe" with one folder kept and the stored name "run.exe", the folders are
// Data and Tools and the result is "Tools\run.exe". For "\\srv\pub\a\f.txt" only "a" counts as a
// folder, however many are to be kept.
std::string SelfExtractorEntry::GetTableName() const {
  // Folders below a drive ("C:"), a share ("\\server\share") or the root only.
  std::size_t first = 0;
  if (source_path.size() >= 2 && source_path[1] == ':') {
    first = 2;
  } else if (source_path.rfind("\\\\", 0) == 0) {
    const std::size_t server_end = source_path.find('\\', 2);
    first = server_end == std::string::npos ? source_path.size()
                                            : source_path.find('\\', server_end + 1);
    if (first == std::string::npos)
      first = source_path.size();
  }
  const std::size_t last = source_path.rfind('\\');
  std::vector<std::string> folders;
  for (std::size_t start = first; last != std::string::npos && start < last;) {
    const std::size_t stop = source_path.find('\\', start);
    // Skips the empty piece before a leading backslash or between two in a row.
    if (stop > start)
      folders.push_back(source_path.substr(start, stop - start));
    start = stop + 1;
  }
  // A negative number is treated as 0 before the cast, which would otherwise turn it into a huge
  // count and keep every folder.
  const std::size_t kept =
      folders_kept <= 0 ? 0 : std::min(folders.size(), static_cast<std::size_t>(folders_kept));
  std::string name;
  for (std::size_t i = folders.size() - kept; i < folders.size(); ++i)
    name += folders[i] + '\\';
  return name + stored_name;
}

int SelfExtractorTableOfContents::Write(TalvoraFile& file) const {
  try {
    ForwardWriter out(file);
    out.Byte(automatic_cleanup ? 1 : 0);
    out.Byte(leave_last_running ? 1 : 0);
    for (const std::string& program : programs)
      out.Text(program);
    // Programs without parameters get an empty text, and surplus parameters are dropped, because
    // one count serves both lists when they are read.
    for (std::size_t i = 0; i < programs.size(); ++i)
      out.Text(i < parameters.size() ? parameters[i] : std::string());
    out.Number(programs.size(), 4);
    for (const SelfExtractorEntry& entry : entries) {
      out.Byte(entry.extract);
      out.Number(entry.offset, 8);
      out.Number(entry.length, 8);
      out.Text(entry.GetTableName());
    }
    out.Number(entries.size(), 4);
    out.Bytes(kVersion, kVersionLength);
    out.Bytes(kMarker, kMarkerLength);
  } catch (const mfc::CException&) {
    return kWriteFailed;
  }
  return kDone;
}

// The members are replaced only at the very end, so any other result, or an exception, leaves the
// table as it was.
int SelfExtractorTableOfContents::Read(TalvoraFile& file, std::uint64_t end_offset) {
  if (end_offset == 0)
    return kNotATable;
  BackwardReader in(file, end_offset);
  char marker[kMarkerLength];
  // Tested here so that a file too short for a table gives kNotATable instead of the reader's
  // exception.
  if (in.Left() < kMarkerLength + kVersionLength)
    return kNotATable;
  in.Bytes(marker, kMarkerLength);
  if (std::memcmp(marker, kMarker, kMarkerLength) != 0)
    return kNotATable;
  char version[kVersionLength];
  in.Bytes(version, kVersionLength);
  if (std::memcmp(version, kVersion, kVersionLength) != 0)
    return kNotATable;
  const std::uint64_t count = in.Number(4);
  if (count == 0)
    return kNoEntries;
  // Bounds the count by the bytes that remain before the vector is sized: 50 bytes hold at most 2
  // entries of 21, so a count of 3 is refused.
  if (count > in.Left() / kSmallestEntry)
    return kNotATable;
  std::vector<SelfExtractorEntry> read(static_cast<std::size_t>(count));
  // The last entry is met first, so filling from the back restores the written order.
  for (std::size_t i = read.size(); i-- > 0;) {
    SelfExtractorEntry& entry = read[i];
    if (!in.Text(entry.source_path) || !IsConfinedRelativePath(entry.source_path))
      return kNotATable;
    // The whole name stays the stored name, so that writing the table again keeps it.
    entry.stored_name = entry.source_path;
    entry.file_name = AfterLastBackslash(entry.source_path);
    entry.length = in.Number(8);
    entry.offset = in.Number(8);
    entry.extract = static_cast<std::uint8_t>(in.Number(1));
  }
  const std::uint64_t program_count = in.Number(4);
  // Two lengths per program and the two flags.
  if (program_count * 8 + 2 > in.Left())
    return kNotATable;
  std::vector<std::string> read_parameters(static_cast<std::size_t>(program_count));
  std::vector<std::string> read_programs(static_cast<std::size_t>(program_count));
  // Parameters come first because Write puts them behind the programs.
  for (auto* list : {&read_parameters, &read_programs}) {
    for (std::size_t i = list->size(); i-- > 0;) {
      if (!in.Text((*list)[i]))
        return kNotATable;
    }
  }
  leave_last_running = in.Number(1) != 0;
  automatic_cleanup = in.Number(1) != 0;
  entries = std::move(read);
  programs = std::move(read_programs);
  parameters = std::move(read_parameters);
  return kDone;
}

// After Read the source path is the name in the table, so a search then needs that name and not
// the path the file was shipped from.
int SelfExtractorTableOfContents::FindEntry(std::string_view source_path) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (StringUtility::CompareNoCase(entries[i].source_path, source_path) == 0)
      return static_cast<int>(i);
  }
  return -1;
}
