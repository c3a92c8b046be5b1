/*
 * Opens, fills and finishes the undo file. OpenArchive drives the opening: OpenFile creates or
 * finds the file, ProcessUndoHeader writes or checks the undo header, and MakeStorage builds the
 * storage and its storers on the same archive. Recorded commands then go through that archive, and
 * Close writes the option section and lets go of everything; the destructor runs it too. The
 * archive buffers on top of the file, so it is flushed before the file's position is read or
 * another archive takes over.
 */
#include "engine/storage/undo_recorder.h"

#include <cstring>

#include "engine/executor/environment_storer.h"
#include "engine/executor/executor_command.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/ini_storer.h"
#include "engine/executor/registry_storer.h"
#include "engine/files/file_storer.h"
#include "engine/kyvfile/kyv_file_header.h"
#include "engine/kyvfile/quor_self_extracting_file.h"
#include "engine/kyvfile/quor_undo_file.h"
#include "engine/kyvfile/self_extractor_adding_undo_files_process.h"
#include "engine/kyvfile/self_extractor_locator_process.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/option_command.h"
#include "engine/storage/undo_storage.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "shared/files/default_file_names.h"
#include "shared/files/file_helpers.h"
#include "shared/files/talvora_file.h"
#include "shared/logs/log.h"
#include "shared/paths/file_path.h"
#include "shared/time/operating_system_info.h"
#include "shared/time/system_time.h"
#include "shared/ui/quor_message_box.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kAccessDeniedString = 9800;
constexpr win::UINT kInvalidFileString = 9801;
constexpr win::UINT kOtherSystemString = 9802;
constexpr win::UINT kCreateFlags = mfc::CFile::modeCreate | mfc::CFile::modeWrite |
                                   mfc::CFile::shareDenyWrite | mfc::CFile::typeBinary;
constexpr win::UINT kReadWriteFlags =
    mfc::CFile::modeReadWrite | mfc::CFile::shareDenyWrite | mfc::CFile::typeBinary;
constexpr int kArchiveBufferSize = 4096;

// The structure goes into the file as raw bytes and is compared as such on reading, so its size is
// part of the format.
static_assert(sizeof(win::OSVERSIONINFOA) == 148);

bool BoolOption(const char* name) {
  OptionsManager* options = OptionsManager::GetInstance();
  return options && options->GetBoolOption(name);
}

Log* DebugLog() {
  return ExecutorLogs::GetLog(ExecutorLogs::kDebugLog);
}

// The header of an existing file: at its start, or behind an extractor shell.
bool ReadFileHeader(const std::string& path, KYVFileHeader& header) {
  mfc::CFile file;
  if (!file.Open(path, mfc::CFile::modeRead | mfc::CFile::shareDenyNone))
    return false;
  // The offsets ascend, so a file too short for one is too short for the next and the search can
  // stop. After a false result the header may hold rejected bytes.
  for (std::uint64_t offset : {std::uint64_t{0}, QuorSelfExtractingFile::kPayloadOffset}) {
    if (file.GetLength() < offset + KYVFileHeader::kSize)
      break;
    file.Seek(static_cast<win::LONGLONG>(offset), mfc::CFile::begin);
    if (file.Read(header.data(), KYVFileHeader::kSize) == KYVFileHeader::kSize &&
        KYVFileHeader::IsValid(&header)) {
      return true;
    }
  }
  return false;
}

}  // namespace

UndoOptionNode::UndoOptionNode() = default;
UndoOptionNode::~UndoOptionNode() = default;

UndoRecorder::UndoRecorder(std::string path) : path_(std::move(path)) {}

UndoRecorder::~UndoRecorder() {
  Close();
}

void UndoRecorder::Warn(unsigned text) {
  QuorMessageBox box(text, win::MB_OK | win::MB_ICONWARNING);
}

// FindFirstFile looks the name up without opening the file, so one that another program holds
// locked still counts as existing.
bool UndoRecorder::FileExists() const {
  win::WIN32_FIND_DATA data;
  win::HANDLE find = win::FindFirstFile(path_.c_str(), &data);
  if (find == win::INVALID_HANDLE_VALUE)
    return false;
  win::FindClose(find);
  return true;
}

bool UndoRecorder::EnsureOpen() {
  return archive_ ? true : LoadTree();
}

// Failure includes a user who answers no to the question about another system. Since enabled_
// takes the result, a later call ends at its first test.
bool UndoRecorder::OpenArchive(bool for_writing) {
  if (!enabled_)
    return false;
  bool opened = false;
  try {
    if (OpenFile(for_writing)) {
      archive_ = std::make_unique<mfc::CArchive>(
          file_.get(), for_writing ? mfc::CArchive::store : mfc::CArchive::load,
          kArchiveBufferSize);
      // Records are later read one by one from their positions, so none may lean on a class
      // description written earlier in the file.
      archive_->SetFullClassRecords(true);
      opened = ProcessUndoHeader(for_writing);
    }
  } catch (const mfc::CArchiveException&) {
    Warn(kInvalidFileString);
  } catch (const mfc::CException&) {
  }
  if (opened) {
    // Stays set once the file was opened for writing; Close asks it before finishing a
    // self-extracting file.
    written_ = written_ || for_writing;
    MakeStorage();
  } else {
    // The archive goes before the file it points to, and Abort keeps it from flushing a half-made
    // header on the way out.
    if (archive_)
      archive_->Abort();
    archive_.reset();
    if (file_)
      file_->Abort();
    file_.reset();
  }
  enabled_ = opened;
  return opened;
}

bool UndoRecorder::OpenFile(bool for_writing) {
  if (for_writing) {
    self_extracting_ = BoolOption(option_names::kCreateSelfExtractingUndoFiles);
  } else {
    // For reading, the file's own header decides its form, not the option. A header that cannot be
    // read, or has no undo flag, leaves self_extracting_ as it was.
    KYVFileHeader header;
    if (ReadFileHeader(path_, header) && header.TestFlag(KYVFileHeader::HeaderFlagUndo))
      self_extracting_ = header.TestFlag(KYVFileHeader::HeaderFlagSelfExtracting);
  }
  std::string shell;
  if (self_extracting_ && for_writing) {
    SelfExtractorLocatorProcess locator(1, StatusPtr(new Status(0, 100)));
    const bool found = locator.Initialize() && locator.Execute();
    locator.Finish();
    // A self-extracting file needs a shell to stand behind. If none is found, or its path or size
    // is empty, opening fails here, before any existing undo file is touched.
    if (!found || locator.GetShellPath().empty() || locator.GetShellSize() == 0) {
      if (status_)
        status_->SetErrorCode(win::ERROR_INVALID_FUNCTION);
      return false;
    }
    shell = locator.GetShellPath();
  }
  path_ = DefaultFileNames::GetInstance().MakeUndoFilePath(path_, false, self_extracting_);
  if (self_extracting_)
    file_ = std::make_unique<QuorSelfExtractingUndoFile>(for_writing, false, shell);
  else
    file_ = std::make_unique<QuorUndoFile>(for_writing);
  if (for_writing)
    return CreateFile();
  // Undoing also needs write access: reference counts and undone options are rewritten in place,
  // and Close writes the section again.
  mfc::CFileException error;
  if (file_->Open(path_, kReadWriteFlags, &error))
    return true;
  if (error.m_lOsError == static_cast<win::LONG>(win::ERROR_ACCESS_DENIED))
    Warn(kAccessDeniedString);
  return false;
}

// Makes the file at the path; an existing file there is replaced only once the new one exists.
std::uint32_t UndoRecorder::CreateAt(const std::string& path) {
  mfc::CFileException error;
  // A missing old file is no error, but one that cannot be deleted ends the attempt with its error
  // code.
  if (self_extracting_) {
    // The extractor's table is finished at close, so this file cannot be reopened half-made: it
    // is built in place.
    if (!win::DeleteFile(path.c_str()) && win::GetLastError() != win::ERROR_FILE_NOT_FOUND)
      return win::GetLastError();
    if (file_->Open(path, kCreateFlags | mfc::CFile::modeReadWrite, &error))
      return win::ERROR_SUCCESS;
    // A failed open without a system error still has to return something other than 0, which
    // callers take as success.
    return error.m_lOsError ? static_cast<win::DWORD>(error.m_lOsError) : win::ERROR_GEN_FAILURE;
  }
  // For a path ending in a.dat the new file is first made as a.dat.new, closed, and moved over the
  // old one. Up to the move the old file is untouched.
  const std::string temporary = path + ".new";
  win::DeleteFile(temporary.c_str());
  if (!file_->Open(temporary, kCreateFlags | mfc::CFile::modeReadWrite, &error))
    return error.m_lOsError ? static_cast<win::DWORD>(error.m_lOsError) : win::ERROR_GEN_FAILURE;
  file_->Close();
  if (!win::MoveFileEx(temporary.c_str(), path.c_str(), win::MOVEFILE_REPLACE_EXISTING)) {
    // Fetched before DeleteFile, which can replace the thread's last error.
    const win::DWORD failure = win::GetLastError();
    win::DeleteFile(temporary.c_str());
    return failure;
  }
  // The moved file is opened as an existing one, with the same constructor argument and flags that
  // OpenFile uses for reading.
  file_ = std::make_unique<QuorUndoFile>(false);
  if (!file_->Open(path, kReadWriteFlags, &error))
    return error.m_lOsError ? static_cast<win::DWORD>(error.m_lOsError) : win::ERROR_GEN_FAILURE;
  // Puts the position behind what the first opening wrote, so the undo header is appended there.
  file_->Seek64(0, mfc::CFile::end);
  return win::ERROR_SUCCESS;
}

// Only a sharing violation earns a second attempt: under a unique name when the option asks for
// it, otherwise at the same path. Denied access warns the user; other errors return false
// silently.
bool UndoRecorder::CreateFile() {
  const FilePath folder = FilePath(path_).GetParent();
  if (!folder.IsEmpty())
    CreateFolderPath(folder.GetString());
  const win::DWORD error = CreateAt(path_);
  if (error == win::ERROR_SUCCESS)
    return true;
  if (error == win::ERROR_ACCESS_DENIED) {
    Warn(kAccessDeniedString);
    return false;
  }
  if (error != win::ERROR_SHARING_VIOLATION)
    return false;
  if (BoolOption(option_names::kCreateUniqueUndoLogs))
    path_ = FilePath::MakeUniqueName(FilePath(path_), Talvora::SystemTime::ClockTime()).GetString();
  if (CreateAt(path_) == win::ERROR_SUCCESS)
    return true;
  if (Log* log = DebugLog())
    log->Write(FormatString("Error creating undo file. %s", path_.c_str()), 0);
  return false;
}

bool UndoRecorder::ProcessUndoHeader(bool for_writing) {
  if (header_done_)
    return true;
  const OperatingSystemInfo here;
  const win::OSVERSIONINFOA& ours = here.GetVersionInfo();
  // Without the flush the file's position would not match the archive's, and header_position_
  // would be off.
  archive_->Flush();
  header_position_ = static_cast<std::int64_t>(file_->GetPosition());
  if (for_writing) {
    *archive_ << static_cast<win::DWORD>(option_count_) << section_position_;
    archive_->Write(&ours, sizeof ours);
    archive_->Flush();
    header_done_ = true;
    return true;
  }
  win::DWORD count = 0;
  win::OSVERSIONINFOA writer{};
  *archive_ >> count >> section_position_;
  // A file that ends inside the header is reported like other damage: OpenArchive catches this and
  // warns of an invalid file.
  if (archive_->Read(&writer, sizeof writer) != sizeof writer)
    throw mfc::CArchiveException(mfc::CArchiveException::endOfFile);
  option_count_ = count;
  // The comparison is byte by byte, so even another build number brings up the question. A yes
  // goes on with the undo.
  if (std::memcmp(&writer, &ours, sizeof writer) != 0) {
    QuorMessageBox box(kOtherSystemString, win::MB_YESNO | win::MB_ICONWARNING);
    if (box.GetAnswer() != win::IDYES)
      return false;
  }
  header_done_ = true;
  return true;
}

void UndoRecorder::MakeStorage() {
  // The storage must exist before the storers, which are constructed on it, and it works directly
  // on the recorder's archive.
  storage_ = std::make_unique<UndoStorage>(UndoStorageParameters(DebugLog(), archive_.get()));
  storage_->SetRecorder(this);
  storage_->CreateRecords();
  if (status_)
    storage_->SetStatus(status_);
  registry_storer_ = std::make_unique<RegistryStorer>(*storage_);
  ini_storer_ = std::make_unique<IniStorer>(*storage_);
  file_storer_ = std::make_unique<FileStorer>(*storage_);
  environment_storer_ = std::make_unique<EnvironmentStorer>(*storage_);
}

bool UndoRecorder::RecordCommand(ExecutorCommand& command) {
  // A counting pass reports success before the archive is looked at, so it works without an open
  // file.
  if (ExecutorCommand::IsCounting())
    return true;
  const StatusPtr shared = ExecutorCommand::GetDefaultStatus();
  if (!archive_ || !archive_->IsStoring() || shared->IsCancelled())
    return false;
  shared->SetChildEnabled(false);
  // Flushing first makes the file's position the exact start of the record, which the command
  // keeps so that it can be found again.
  archive_->Flush();
  command.SetStartPosition(static_cast<std::int64_t>(file_->GetPosition()));
  command.SetUndoStorage(storage_.get());
  archive_->WriteObject(&command);
  archive_->Flush();
  return true;
}

void UndoRecorder::MakeSavedStateDurable() {
  // TakeSavedState clears its flag as it answers, so a second call with nothing saved in between
  // costs no disk access. It is asked last, so the flag survives when there is no archive or file.
  if (!archive_ || !file_ || !storage_ || !storage_->TakeSavedState())
    return;
  // The order matters: the archive's buffer must be in the file before the file is forced to disk.
  archive_->Flush();
  file_->Flush();
}

bool UndoRecorder::RecordTreeCommand(ExecutorCommand& command, bool as_sibling) {
  // The file is created by the first tree command recorded, not when the recorder is constructed.
  if (!archive_ && !OpenArchive(true))
    return false;
  if (!RecordCommand(command))
    return false;
  // With no current option there is nothing to link from, and the record stands alone.
  if (current_)
    current_->LinkUndoRecord(*archive_, &command, as_sibling);
  return true;
}

void UndoRecorder::Close() {
  if (archive_ && file_) {
    try {
      // After an undo the archive is a loading one and cannot write the section. The flush gives
      // back what was read ahead before a storing archive takes its place.
      if (archive_->IsLoading()) {
        archive_->Flush();
        archive_ =
            std::make_unique<mfc::CArchive>(file_.get(), mfc::CArchive::store, kArchiveBufferSize);
        archive_->SetFullClassRecords(true);
      }
      WriteSection();
      // The finished file reaches the disk before the run reports its end.
      archive_->Flush();
      file_->Flush();
      if (written_ && self_extracting_) {
        file_->EndWriting();
        // The file is closed and released before the adding process works on it by its path.
        file_->Close();
        file_.reset();
        SelfExtractorAddingUndoFilesProcess adding(
            status_ ? status_ : StatusPtr(new Status(0, 100)), path_);
        adding.Run();
      }
    } catch (const mfc::CException&) {
    }
  }
  // Released from the users down: the storers refer to the storage, the storage to the archive,
  // and the archive to the file.
  root_.reset();
  current_ = nullptr;
  registry_storer_.reset();
  ini_storer_.reset();
  file_storer_.reset();
  environment_storer_.reset();
  storage_.reset();
  // Abort drops the archive without flushing, which matters where file_ has already been released
  // above.
  if (archive_)
    archive_->Abort();
  archive_.reset();
  if (file_) {
    try {
      // Close may run from the destructor, so a failing close is caught here and the handle is
      // given up with Abort.
      file_->Close();
    } catch (const mfc::CException&) {
      file_->Abort();
    }
  }
  file_.reset();
}
