/*
 * Adds programs and files to an undo file that already exists, once its header shows that it is
 * one. OpenTargetFile checks the header, opens the file for writing and keeps it in file_;
 * FinishTargetFile stores the end of the new table in the header and lets the file go. toc_offset_
 * holds the old table's offset first and the new end afterwards.
 */
#include "engine/kyvfile/self_extractor_adding_undo_files_process.h"

#include "engine/kyvfile/kyv_file_header.h"
#include "engine/kyvfile/quor_file.h"
#include "engine/kyvfile/quor_self_extracting_file.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "platform/mfc/exception.h"

namespace {

constexpr char kDefaultParameters[] = "/UNDO \"%ThisFile%\"";

// The header at the payload offset, when it is a valid undo header.
bool HasUndoHeader(const std::string& path) {
  QuorFile file;
  if (!file.Open(path, mfc::CFile::modeRead | mfc::CFile::shareDenyNone | mfc::CFile::typeBinary))
    return false;
  KYVFileHeader header;
  try {
    // A file too short to hold a header at the payload offset is turned down here, before any seek
    // or read.
    if (file.GetLength() < QuorSelfExtractingFile::kPayloadOffset + KYVFileHeader::kSize)
      return false;
    file.Seek64(static_cast<win::LONGLONG>(QuorSelfExtractingFile::kPayloadOffset),
                mfc::CFile::begin);
    if (file.Read(header.data(), KYVFileHeader::kSize) != KYVFileHeader::kSize)
      return false;
  } catch (const mfc::CException&) {
    return false;
  }
  return KYVFileHeader::IsValid(&header) && header.TestFlag(KYVFileHeader::HeaderFlagUndo);
}

}  // namespace

SelfExtractorAddingUndoFilesProcess::SelfExtractorAddingUndoFilesProcess(const StatusPtr& status,
                                                                         std::string undo_file)
    : SelfExtractorAddingGenericFilesProcess(status) {
  target_name_ = std::move(undo_file);
}

// Defined here because destroying file_ needs the complete QuorSelfExtractingUndoFile type, which
// the header only declares.
SelfExtractorAddingUndoFilesProcess::~SelfExtractorAddingUndoFilesProcess() = default;

// The option wins over the ini file's parameters, and the default counts only when both are empty:
// with no option set and "/X" in the ini file, "/X" stays.
void SelfExtractorAddingUndoFilesProcess::AdjustMainParameters(std::string& parameters) {
  OptionsManager* options = OptionsManager::GetInstance();
  const std::string option =
      options ? options->GetStringOption(option_names::kSelfExtractingUndoMainParameters)
              : std::string();
  if (!option.empty())
    parameters = option;
  else if (parameters.empty())
    parameters = kDefaultParameters;
}

std::string SelfExtractorAddingUndoFilesProcess::GetIniPath() {
  return GetSelfExtractorUndoIniPath();
}

void SelfExtractorAddingUndoFilesProcess::AddExtraFiles(SelfExtractor& extractor) {
  extractor.SetLeaveLastRunning(true);
}

TalvoraFile* SelfExtractorAddingUndoFilesProcess::OpenTargetFile() {
  if (!HasUndoHeader(target_name_))
    return nullptr;
  // Raw: the new files go behind the undo data.
  auto file = std::make_unique<QuorSelfExtractingUndoFile>(false, true, std::string());
  try {
    if (!file->Open(target_name_, mfc::CFile::modeReadWrite | mfc::CFile::shareDenyWrite |
                                      mfc::CFile::typeBinary)) {
      return nullptr;
    }
  } catch (const mfc::CException&) {
    return nullptr;
  }
  // Both members change only after a successful open, so a refused file leaves file_ null and
  // FinishTargetFile then does nothing.
  toc_offset_ = file->GetTableOfContentsOffset();
  file_ = std::move(file);
  return file_.get();
}

void SelfExtractorAddingUndoFilesProcess::FinishTargetFile(std::uint64_t end_offset) {
  if (!file_)
    return;
  toc_offset_ = end_offset;
  try {
    file_->WriteTableOfContentsOffset(end_offset);
    file_->Close();
  } catch (const mfc::CException&) {
    // Abort closes the file without throwing, so a failed write or close does not reach the
    // caller.
    file_->Abort();
  }
  file_.reset();
}
