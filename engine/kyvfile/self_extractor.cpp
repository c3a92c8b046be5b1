/*
 * Collects files for a self-extracting file, appends them with a table of contents, and later
 * extracts them again. All of it works on one table, contents_: ReadExistingToc replaces it,
 * AddFile extends it, and AppendFilesAndWriteToc copies the entries not yet present before writing
 * it out. Extract picks a reader for the plain or the segment form, loads the table through it and
 * copies the marked entries out through the same reader, because the offsets in the table count in
 * that reader's positions.
 */
#include "engine/kyvfile/self_extractor.h"

#include <vector>

#include "engine/kyvfile/kyv_file_header.h"
#include "engine/kyvfile/quor_self_extracting_file.h"
#include "engine/kyvfile/sfx_media_control.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/win/volumes.h"
#include "shared/files/talvora_file.h"
#include "shared/paths/confined_path.h"
#include "shared/paths/file_path.h"

namespace {

constexpr win::UINT kPiece = 4096;

// Up to `count` bytes of `source` into `target` in pieces of kPiece; the bytes copied.
std::uint64_t CopyBytes(mfc::CFile& source, mfc::CFile& target, std::uint64_t count) {
  std::vector<unsigned char> piece(kPiece);
  std::uint64_t copied = 0;
  while (copied < count) {
    const std::uint64_t left = count - copied;
    const win::UINT got =
        source.Read(piece.data(), left < kPiece ? static_cast<win::UINT>(left) : kPiece);
    if (got == 0)
      break;
    target.Write(piece.data(), got);
    copied += got;
  }
  return copied;
}

// Whether the drive of `folder` has room for `needed` bytes; a drive that cannot tell is let be,
// the writes then tell.
bool HasRoomFor(const std::string& folder, std::uint64_t needed) {
  const std::string root = FilePath(folder).GetRoot();
  win::ULARGE_INTEGER free_to_caller{};
  if (!win::GetDiskFreeSpaceEx(root.c_str(), &free_to_caller, nullptr, nullptr))
    return true;
  return free_to_caller.QuadPart >= needed;
}

// Writes the `length` bytes at `offset` of `source` as `target`; whether all arrived.
bool ExtractEntry(mfc::CFile& source,
                  std::uint64_t offset,
                  std::uint64_t length,
                  const std::string& target) {
  // Stored names may contain folders, and opening a file for creation does not make them.
  if (!FilePath(target).GetParent().CreateDirectory())
    return false;
  mfc::CFile out;
  if (!out.Open(target, mfc::CFile::modeCreate | mfc::CFile::modeWrite | mfc::CFile::typeBinary))
    return false;
  try {
    source.Seek(static_cast<win::LONGLONG>(offset), mfc::CFile::begin);
    // A source that ends early counts as a failure; what was written until then stays in the
    // target.
    return CopyBytes(source, out, length) == length;
  } catch (const mfc::CException&) {
    return false;
  }
}

// Others may go on reading the file but not write to it while its table and entries are being
// read.
constexpr win::UINT kReadFlags =
    mfc::CFile::modeRead | mfc::CFile::shareDenyWrite | mfc::CFile::typeBinary;

// The KYV header behind the shell of the self-extracting file `path`; false when there is none.
bool ReadPayloadHeader(const std::string& path, KYVFileHeader* header) {
  mfc::CFile file;
  if (!file.Open(path, kReadFlags))
    return false;
  try {
    // A file shorter than the shell plus one header has no payload, which is settled before
    // seeking past the shell.
    if (file.GetLength() < SelfExtractor::kShellSize + KYVFileHeader::kSize)
      return false;
    file.Seek(static_cast<win::LONGLONG>(SelfExtractor::kShellSize), mfc::CFile::begin);
    return file.Read(header->data(), KYVFileHeader::kSize) == KYVFileHeader::kSize &&
           KYVFileHeader::IsValid(header);
  } catch (const mfc::CException&) {
    return false;
  }
}

}  // namespace

bool SelfExtractor::AddFile(const std::string& path,
                            std::int32_t folders_kept,
                            std::uint8_t extract,
                            bool* too_large) {
  // Cleared first, so that after any refusal the flag is set only if the size was the reason.
  if (too_large)
    *too_large = false;
  for (const SelfExtractorEntry& entry : contents_.entries) {
    if (entry.source_path == path)
      return false;
  }
  mfc::CFile file;
  // Opened just to learn the length; the contents are copied later by AppendFilesAndWriteToc,
  // which opens the file again and then denies writers.
  if (!file.Open(path, mfc::CFile::modeRead | mfc::CFile::shareDenyNone))
    return false;
  SelfExtractorEntry entry;
  try {
    entry.length = file.GetLength();
  } catch (const mfc::CException&) {
    return false;
  }
  if (entry.length > kMaxFileLength) {
    if (too_large)
      *too_large = true;
    return false;
  }
  const std::size_t slash = path.rfind('\\');
  entry.file_name = slash == std::string::npos ? path : path.substr(slash + 1);
  entry.stored_name = entry.file_name;
  entry.source_path = path;
  entry.folders_kept = folders_kept;
  entry.extract = extract;
  // Checked only now because the table name is asked of the entry, whose names and folder count
  // have to be set first.
  if (!IsConfinedRelativePath(entry.GetTableName()))
    return false;
  contents_.entries.push_back(std::move(entry));
  return true;
}

int SelfExtractor::ReadExistingToc(TalvoraFile& file, std::uint64_t end_offset) {
  // Read into a local table, so one that does not read leaves contents_ untouched.
  SelfExtractorTableOfContents read;
  if (read.Read(file, end_offset) != SelfExtractorTableOfContents::kDone)
    return kCannotOpen;
  for (SelfExtractorEntry& entry : read.entries)
    entry.present = true;
  contents_ = std::move(read);
  return kDone;
}

int SelfExtractor::AppendFilesAndWriteToc(TalvoraFile& file, const EntryCallBack& call_back) {
  if (contents_.entries.empty())
    return kNothingToWrite;
  // New data go behind everything in the file, the previous table included, so that table stays
  // intact if the copying fails.
  file.Seek64(0, mfc::CFile::end);
  for (SelfExtractorEntry& entry : contents_.entries) {
    if (entry.present)
      continue;
    mfc::CFile source;
    if (!source.Open(entry.source_path, mfc::CFile::modeRead | mfc::CFile::shareDenyWrite))
      return kCannotOpen;
    try {
      // Taken from the target before copying, so the offset counts the way the class of `file`
      // counts its positions.
      entry.offset = file.GetPosition();
      // A file that shrank since it was added: the table tells what was really copied.
      entry.length = CopyBytes(source, file, entry.length);
    } catch (const mfc::CException&) {
      return kCopyFailed;
    }
    source.Close();
    // Set only after the copy succeeded. If a later file fails, calling again on the same file
    // goes on with the entries still missing.
    entry.present = true;
    if (call_back)
      call_back(entry);
  }
  if (contents_.Write(file) != SelfExtractorTableOfContents::kDone)
    return kCopyFailed;
  // Changes only once a table is complete, so callers can take 0 to mean that this object has
  // written none.
  toc_end_offset_ = file.GetPosition();
  return kDone;
}

int SelfExtractor::CopyShell(const std::string& shell_path, mfc::CFile& target) {
  mfc::CFile shell;
  if (!shell.Open(shell_path, mfc::CFile::modeRead | mfc::CFile::shareDenyWrite))
    return kCannotOpen;
  try {
    CopyBytes(shell, target, kShellSize);
  } catch (const mfc::CException&) {
    return kCopyFailed;
  }
  return kDone;
}

// Lists the KYV data in the table without causing any work: being present it is not copied, and
// with extract 0 it is not written out.
SelfExtractorEntry SelfExtractor::MakePayloadEntry(std::uint64_t length) {
  SelfExtractorEntry entry;
  entry.source_path = entry.file_name = entry.stored_name = kPayloadEntryName;
  entry.offset = kShellSize;
  entry.length = length;
  entry.extract = 0;
  entry.present = true;
  return entry;
}

void SelfExtractor::SetEntries(std::vector<SelfExtractorEntry> entries) {
  contents_.entries = std::move(entries);
}

void SelfExtractor::SetPrograms(std::vector<std::string> programs,
                                std::vector<std::string> parameters) {
  contents_.programs = std::move(programs);
  contents_.parameters = std::move(parameters);
}

int SelfExtractor::Extract(const std::string& file_path, const std::string& folder) {
  KYVFileHeader header;
  if (!ReadPayloadHeader(file_path, &header))
    return kCannotOpen;
  // The flag in the payload header decides which class has to read the file, so the header is read
  // on its own first.
  if (header.TestFlag(KYVFileHeader::HeaderFlagMediaControl))
    return ExtractSegments(file_path, folder);
  // Positions of the plain form, the table's entries included, count from the header.
  QuorSelfExtractingFile file(false, true, std::string());
  // Stays the result unless the file opens and its table reads; extraction is not tried before
  // both have worked.
  int result = kCannotOpen;
  try {
    if (file.Open(file_path, kReadFlags) &&
        ReadExistingToc(file, file.GetTableOfContentsOffset()) == kDone)
      result = ExtractMarkedEntries(file, folder);
    file.Close();
  } catch (const mfc::CException&) {
    return kCannotOpen;
  }
  return result;
}

int SelfExtractor::ExtractSegments(const std::string& file_path, const std::string& folder) {
  SFXMediaControl control(false, false, kMaxFileLength, std::string());
  int result = kCannotOpen;
  try {
    if (control.Open(file_path, kReadFlags) &&
        ReadExistingToc(control, control.GetTocOffset()) == kDone)
      result = ExtractMarkedEntries(control, folder);
    control.Close();
  } catch (const mfc::CException&) {
    return kCannotOpen;
  }
  return result;
}

// Takes either reader through the common CFile base. Without marked entries it does nothing and
// returns kDone.
int SelfExtractor::ExtractMarkedEntries(mfc::CFile& source, const std::string& folder) {
  std::uint64_t needed = 0;
  for (const SelfExtractorEntry& entry : contents_.entries) {
    if (entry.extract)
      needed += entry.length;
  }
  // Tested for the sum of all marked entries before the first write, so kNoDiskSpace means that
  // nothing was extracted.
  if (!HasRoomFor(folder, needed))
    return kNoDiskSpace;
  int result = kDone;
  for (const SelfExtractorEntry& entry : contents_.entries) {
    if (!entry.extract)
      continue;
    // After reading, the source path holds the table name.
    if (!IsConfinedRelativePath(entry.source_path) ||
        !ExtractEntry(source, entry.offset, entry.length, folder + "\\" + entry.source_path))
      result = kCopyFailed;
  }
  return result;
}
