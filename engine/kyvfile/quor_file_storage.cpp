/*
 * Stores files, keys and values in one KYV file and loads them back. When storing, Create opens
 * the file and leaves room for two blocks of offsets, records are added, and Close writes cached
 * records, properties and catalogs behind them before it fills in the blocks. When loading,
 * construction with parameters already opens the file, reads the blocks, checks the password and
 * reads the catalogs; Open then follows the offsets to the cached records and properties. archive_
 * buffers over file_, so it has to be flushed before the file's position means anything for the
 * catalogs.
 */
#include "engine/kyvfile/quor_file_storage.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "engine/files/file_record.h"
#include "engine/kyvfile/kyv_file_exception.h"
#include "engine/kyvfile/kyv_file_header.h"
#include "engine/kyvfile/kyv_media_control.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/kyvfile/quor_self_extracting_file.h"
#include "engine/kyvfile/quor_version_file.h"
#include "engine/kyvfile/self_extractor_locator_process.h"
#include "engine/kyvfile/sfx_media_control.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/cached_storage.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/key_record.h"
#include "engine/storage/local_file_list.h"
#include "engine/storage/local_value_list.h"
#include "engine/storage/storage_factory.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_record.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/system_info.h"
#include "shared/crypto/des_encryption.h"
#include "shared/files/file_helpers.h"
#include "shared/logs/file_log.h"
#include "shared/logs/log_manager.h"
#include "shared/paths/account_path.h"
#include "shared/paths/file_path.h"
#include "shared/paths/install_path.h"

namespace {

constexpr std::uint32_t kRootFileFlags = 0x0D040000;
constexpr std::uint32_t kRootValueFlags = 0x01000000;
constexpr int kArchiveBuffer = 4096;

std::int32_t IntOption(const char* name) {
  OptionsManager* options = OptionsManager::GetInstance();
  return options ? options->GetIntOption(name) : 0;
}

// The yes/no options are kept, set and read as such; read as numbers they would never be set.
bool BoolOption(const char* name) {
  OptionsManager* options = OptionsManager::GetInstance();
  return options && options->GetBoolOption(name);
}

// The options manager's cipher and key protect every stored password.
std::string DecryptPassword(const EncryptedString& password) {
  // An empty result can mean no options manager, an invalid password or an empty text, so callers
  // must not take two empty results for a match.
  OptionsManager* options = OptionsManager::GetInstance();
  if (!options || !password.IsValid())
    return std::string();
  return password.Decrypt(options->GetCipher(), options->GetKey());
}

std::string CreationTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace

QuorFileStorage::QuorFileStorage() = default;

QuorFileStorage::QuorFileStorage(const LocalStorageParameters& parameters) {
  Initialize(parameters);
}

// A storage destroyed while still storing is completed by Close, as if the caller had closed it;
// when loading, Close only lets go of the file.
QuorFileStorage::~QuorFileStorage() {
  if (file_)
    Close();
}

void QuorFileStorage::Register() {
  StorageFactory::GetInstance().Register("QuorFileStorage", &QuorFileStorage::AcceptsParameters,
                                         &QuorFileStorage::CreateFromParameters, false);
}

bool QuorFileStorage::AcceptsParameters(const StorageParameters& parameters) {
  const auto* local = dynamic_cast<const LocalStorageParameters*>(&parameters);
  if (!local)
    return false;
  // Only full paths, with a drive or a UNC share, are taken; a relative one would depend on the
  // current directory.
  const FilePath::Kind kind = FilePath(local->GetPath()).GetKind();
  return kind == FilePath::kDriveAbsolute || kind == FilePath::kUNC;
}

std::unique_ptr<Storage> QuorFileStorage::CreateFromParameters(
    const StorageParameters& parameters) {
  // The unchecked cast relies on AcceptsParameters, registered together with this method, having
  // found the type right.
  return std::make_unique<QuorFileStorage>(static_cast<const LocalStorageParameters&>(parameters));
}

// Tries the password on a storage of its own, without cache or catalogs. The default constructor
// does not call Initialize, so the needed steps run here one by one, and the local storage closes
// the file when it goes out of scope.
bool QuorFileStorage::CheckSecurity(const LocalStorageParameters& parameters, Status& status) {
  QuorFileStorage storage;
  storage.ApplyParameters(parameters);
  try {
    storage.MakeFileObject();
    if (storage.OpenFile()) {
      if (storage.CheckPassword())
        return true;
      storage.SetError(win::ERROR_INVALID_PASSWORD);
    }
  } catch (const mfc::CException&) {
  }
  status.SetErrorCode(storage.GetStatus()->GetErrorCode());
  return false;
}

bool QuorFileStorage::Initialize(const LocalStorageParameters& parameters) {
  ApplyParameters(parameters);
  // A file to be stored gets its file object only in Create, where the options for spanning and
  // self-extraction are read.
  if (open_for_reading_) {
    try {
      MakeFileObject();
    } catch (const mfc::CFileException&) {
      return false;
    }
  }
  cache_ = std::make_unique<CachedStorage>(*this);
  ResetCatalogs();
  // This is true even when the catalogs could not be read. ready_ holds that result, and OpenFile
  // and Create refuse to go on without it.
  return true;
}

void QuorFileStorage::ApplyParameters(const LocalStorageParameters& parameters) {
  password_ = parameters.GetPassword();
  GetSummary().title = parameters.GetTitle();
  GetSummary().description = parameters.GetDescription();
  media_kind_ = parameters.GetMediaKind();
  path_ = parameters.GetPath();
  open_for_reading_ = parameters.IsOpenForReading();
  SetLog(parameters.GetLog());
}

void QuorFileStorage::ResetCatalogs() {
  // The blocks are cleared before CreateCatalogs, because loading fills them through OpenFile. A 0
  // in block_b_ means that the password or the properties are absent.
  block_a_.fill(0);
  block_b_.fill(0);
  CreateCatalogs();
}

// Storing starts with catalogs that are given a root entry and, where ListsThisMachine says so, a
// list of this machine to draw from. Loading opens the file and fills the catalogs from it; when
// that fails both are dropped and ready_ turns false, which blocks later opening.
bool QuorFileStorage::CreateCatalogs() {
  if (!open_for_reading_) {
    const bool listed = ListsThisMachine();
    SetFileCatalog(FileCatalogPtr(
        new FileCatalog(listed ? std::make_unique<LocalFileList>() : nullptr, true)));
    SetValueCatalog(ValueCatalogPtr(
        new ValueCatalog(listed ? std::make_unique<LocalValueList>() : nullptr, true)));
    GetFileCatalog()->Create(
        FileKYV("<root>", GetRootFileFlags(), FileKYV::kFolder, FileKYV::kDirectoryAttribute));
    GetValueCatalog()->Create(ValueKYV("<root>", kRootValueFlags));
    return ready_;
  }
  if (!OpenFile()) {
    ready_ = false;
  } else {
    SetFileCatalog(FileCatalogPtr(new FileCatalog(nullptr, false)));
    SetValueCatalog(ValueCatalogPtr(new ValueCatalog(nullptr, false)));
    bool accepted = false;
    try {
      // The order matters: after a wrong password the catalogs are not read at all. A plain
      // mismatch leaves no error behind and becomes ERROR_INVALID_PASSWORD, while damage that
      // CheckPassword has reported keeps its own code.
      accepted = CheckPassword() && ReadCatalogs();
      if (!accepted && !GetStatus()->HasError())
        SetError(win::ERROR_INVALID_PASSWORD);
    } catch (const mfc::CArchiveException& e) {
      LogText("bad catalogs = " + std::to_string(e.m_cause));
      SetError(win::ERROR_INVALID_DATA);
    } catch (const mfc::CFileException& e) {
      LogText("file exception = " + std::to_string(e.m_cause));
      NoteUnreadableMedium(*this, e);
      SetError(win::ERROR_INVALID_DATA);
    } catch (const mfc::CException&) {
      LogText("unknown exception");
      SetError(win::ERROR_INVALID_DATA);
    }
    if (!accepted) {
      // The cancelled status also stops a later Open, which checks it before it creates records.
      GetStatus()->SetCancelled(true);
      ready_ = false;
    } else if (GetFileCatalog()->Open() && GetValueCatalog()->Open()) {
      DumpCatalogs();
    } else {
      // The catalogs refused what the file holds (an entry name no machine path may have).
      SetError(win::ERROR_INVALID_DATA);
      GetStatus()->SetCancelled(true);
      ready_ = false;
    }
  }
  if (!ready_) {
    SetFileCatalog(FileCatalogPtr());
    SetValueCatalog(ValueCatalogPtr());
  }
  return ready_;
}

std::uint32_t QuorFileStorage::GetRootFileFlags() const {
  return kRootFileFlags;
}

bool QuorFileStorage::ReadCatalogs() {
  // Bytes the archive has read ahead belong to the old position, and Flush drops them so that the
  // next ones come from the offset sought. The same is needed between the two catalogs, since the
  // 4096-byte buffer can reach beyond the first. Failures leave as exceptions, which
  // CreateCatalogs catches.
  archive_->Flush();
  file_->Seek64(static_cast<win::LONGLONG>(block_a_[kFileCatalogOffset]), mfc::CFile::begin);
  GetFileCatalog()->Serialize(*archive_);
  archive_->Flush();
  file_->Seek64(static_cast<win::LONGLONG>(block_a_[kValueCatalogOffset]), mfc::CFile::begin);
  GetValueCatalog()->Serialize(*archive_);
  return true;
}

bool QuorFileStorage::CheckPassword() {
  // The offset comes from the blocks OpenFile has read; 0 means that the file was stored without a
  // password, and any caller may read on.
  const std::uint64_t at = block_b_[kPasswordOffset];
  if (at == 0)
    return true;
  file_->Seek64(static_cast<win::LONGLONG>(at), mfc::CFile::begin);
  std::uint8_t prefix[4] = {};
  if (file_->Read(prefix, sizeof prefix) != sizeof prefix)
    throw mfc::CFileException(mfc::CFileException::endOfFile);
  // The low byte comes first: 10 01 00 00 gives 0x110, so 272.
  const std::uint32_t length =
      prefix[0] | prefix[1] << 8 | prefix[2] << 16 | static_cast<std::uint32_t>(prefix[3]) << 24;
  // A password block is only written for a password: an empty one is damage, never a way in.
  if (length == 0)
    return false;
  // Checked before the vector is made, so that a damaged length cannot ask for gigabytes.
  if (length > kMaxPasswordLength) {
    SetError(win::ERROR_INVALID_DATA);
    return false;
  }
  std::vector<unsigned char> cipher(length);
  if (file_->Read(cipher.data(), length) != length)
    throw mfc::CFileException(mfc::CFileException::endOfFile);
  const EncryptedString stored(static_cast<int>(length), cipher.data(), static_cast<int>(length));
  if (!password_.IsValid())
    return false;
  const std::string expected = DecryptPassword(stored);
  // The decrypted texts are compared, not the ciphers. An empty expected text is refused, because
  // without an options manager both sides would be empty and so equal.
  return !expected.empty() && expected == DecryptPassword(password_);
}

// Builds the file object that fits media_kind_ and self_extracting_, which must be set before; the
// file itself is opened later by the callers. A kind outside the cases leaves file_ null, which
// OpenFile and Create treat as a failure.
void QuorFileStorage::MakeFileObject() {
  std::string shell_path;
  if (self_extracting_ && !open_for_reading_)
    shell_path = LocateExtractorShell();
  switch (media_kind_) {
    case LocalStorageParameters::kSegmented:
    case LocalStorageParameters::kSegmentedAndSpanned: {
      // The option counts in KB, so 1440 gives a span of 1474560 bytes; a file that is only
      // segmented is split at the limit found for path_.
      std::uint64_t span =
          media_kind_ == LocalStorageParameters::kSegmentedAndSpanned
              ? static_cast<std::uint64_t>(IntOption(option_names::kSpanningSizeKb)) * 1024
              : GetFileSystemSizeLimit(path_);
      const bool verify = BoolOption(option_names::kVerifyKYVFiles);
      std::unique_ptr<KYVMediaControl> control;
      if (self_extracting_) {
        span = std::min<std::uint64_t>(span, SelfExtractor::kMaxFileLength);
        // A span must have room for the bytes before the payload and for the whole header. A
        // smaller one is logged and refused before any file is opened.
        if (span < SFXMediaControl::kPayloadOffset + KYVFileHeader::kSize) {
          LogSpanTooSmall();
          throw mfc::CFileException(mfc::CFileException::genericException);
        }
        control = std::make_unique<KYVSFXMediaControl>(!open_for_reading_, verify, span, shell_path,
                                                       GetStatus());
      } else {
        control = std::make_unique<KYVMediaControl>(verify, span);
      }
      // The header is part of the control, whose address does not change when its ownership moves.
      // header_ is set only after SetFile, because SetFile clears it.
      KYVFileHeader* header = &control->GetHeader();
      SetFile(std::move(control));
      header_ = header;
      break;
    }
    case LocalStorageParameters::kPlain: {
      std::unique_ptr<QuorVersionFile> file;
      if (self_extracting_) {
        auto sfx = std::make_unique<KYVQuorSelfExtractingFile>(!open_for_reading_, false,
                                                               shell_path, GetStatus());
        sfx->SetInstallFolder(InstallPath::GetInstance().GetPath());
        file = std::move(sfx);
      } else {
        file = std::make_unique<QuorVersionFile>();
      }
      KYVFileHeader* header = &file->GetHeader();
      SetFile(std::move(file));
      header_ = header;
      // The size is added, not assigned, so location_ must be 0 before a new file object is asked
      // for; Create and the tries in OpenFile see to that.
      location_ += KYVFileHeader::kSize;
      break;
    }
    default:
      SetFile(nullptr);
      break;
  }
}

std::string QuorFileStorage::LocateExtractorShell() {
  SelfExtractorLocatorProcess locator(1, StatusPtr(new Status(0, 100)));
  const bool found = locator.Initialize() && locator.Execute();
  // Finish runs whether or not a shell was found, so it comes before the check that may throw.
  locator.Finish();
  if (!found || locator.GetShellPath().empty() || locator.GetShellSize() == 0)
    throw mfc::CFileException(mfc::CFileException::genericException);
  return locator.GetShellPath();
}

void QuorFileStorage::LogSpanTooSmall() {
  constexpr char kLine[] = "Spanning size too small.  Header does not fit in span file.";
  if (LogManager* logs = LogManager::GetInstance()) {
    logs->GetDebugLog().Write(kLine, 0);
    logs->GetEventLog().Write(kLine, 0);
  }
}

void QuorFileStorage::SetFile(std::unique_ptr<TalvoraFile> file) {
  // The archive works on the old file and header_ points into it, so both are given up before that
  // file is replaced.
  archive_.reset();
  header_ = nullptr;
  file_ = std::move(file);
}

// Opens path_ with the file object at hand and, when it is refused, with others until one fits. A
// plain file asked for as segmented fails first as segmented, then as segmented self-extracting,
// and opens on the second entry if the header was what was refused. media_kind_ and
// self_extracting_ keep the values that fitted, so GetParameters reports the kind found, not the
// one asked for.
bool QuorFileStorage::OpenFile() {
  if (!ready_ || !file_)
    return false;
  KYVFileException error;
  bool opened = false;
  try {
    opened = file_->Open(path_, kOpenFlags, &error);
    // The tries are fixed: the header flags make the unsuitable file objects refuse the file.
    struct Try {
      std::int32_t kind;
      bool self_extracting;
      bool only_after_bad_header;
    };
    // The first entry copies the requested kind now, before the loop changes media_kind_.
    const Try tries[] = {{media_kind_, true, false},
                         {LocalStorageParameters::kPlain, false, true},
                         {LocalStorageParameters::kPlain, true, false}};
    for (const Try& next : tries) {
      if (opened)
        break;
      if (next.only_after_bad_header && (error.m_cause != KYVFileException::badKYVHeader ||
                                         media_kind_ == LocalStorageParameters::kPlain)) {
        continue;
      }
      if (file_->IsOpen())
        file_->Abort();
      media_kind_ = next.kind;
      self_extracting_ = next.self_extracting;
      // MakeFileObject adds the header size for a plain file, so nothing from a failed try may
      // remain.
      location_ = 0;
      try {
        MakeFileObject();
      } catch (const mfc::CFileException&) {
        SetError(static_cast<win::DWORD>(-1));
        GetStatus()->SetCancelled(true);
        return false;
      }
      // With a fresh error, the test for the next entry sees only the cause of this try.
      error = KYVFileException();
      opened = file_->Open(path_, kOpenFlags, &error);
    }
  } catch (const mfc::CFileException& e) {
    // A generic exception is reported as damaged data and cancels the status; for other causes the
    // system error goes on to the checks below.
    if (e.m_cause == mfc::CFileException::genericException) {
      SetError(win::ERROR_INVALID_DATA);
      GetStatus()->SetCancelled(true);
      return false;
    }
    NoteUnreadableMedium(*this, e);
    error.m_lOsError = e.m_lOsError;
    opened = false;
  }
  if (!opened) {
    if (file_ && file_->IsOpen())
      file_->Abort();
    // A refusal with no system error behind it (a header, segment or span that is not in the
    // form it must have) is damaged data.
    const bool system_error = error.m_lOsError != 0 && error.m_lOsError != -1;
    // A system error such as 5, access denied, is passed on as it is, while 0 and -1 become
    // ERROR_INVALID_DATA.
    SetError(system_error ? static_cast<win::DWORD>(error.m_lOsError) : win::ERROR_INVALID_DATA);
    return false;
  }
  return ReadOffsetBlocks();
}

bool QuorFileStorage::ReadOffsetBlocks() {
  // From here on Close must not run CompleteFile, which would write into a file opened for
  // loading.
  open_for_reading_ = true;
  LogFileEvent("Opening");
  SetHeaderFlag1(header_->TestFlag(KYVFileHeader::HeaderFlagAccountProfiles));
  SetVerifyChecksums(header_->TestFlag(KYVFileHeader::HeaderFlagChecksum));
  std::uint8_t block[kBlockSize];
  for (auto* offsets : {&block_a_, &block_b_}) {
    if (file_->Read(block, kBlockSize) == 0) {
      LogText(offsets == &block_a_ ? "no catalog offsets" : "no reserved offsets");
      return false;
    }
    for (int i = 0; i < kOffsetCount; ++i) {
      std::uint64_t value = 0;
      // The low byte is stored first, so the loop starts at the last one: 00 10 00 00 00 00 00 00
      // becomes 0x1000, so 4096.
      for (int b = 7; b >= 0; --b)
        value = value << 8 | block[i * 8 + b];
      (*offsets)[i] = value;
    }
  }
  // The archive reads ahead, so it is made after the direct reads of the blocks. With
  // bNoFlushOnDelete it can be destroyed without being closed and without moving the file, which
  // CloseFile relies on when loading.
  archive_ = std::make_unique<mfc::CArchive>(
      file_.get(), mfc::CArchive::load | mfc::CArchive::bNoFlushOnDelete, kArchiveBuffer);
  return true;
}

bool QuorFileStorage::Open() {
  // The file's header says whether its records carry checksums: a file written without them
  // is read without them, whatever this machine's option asks for.
  try {
    // After construction for loading the file is normally still open with its blocks read; only a
    // closed one is opened anew.
    if (!file_ || !file_->IsOpen()) {
      if (!OpenFile())
        return false;
    }
    if (HasCachedRecords()) {
      file_->Seek64(static_cast<win::LONGLONG>(block_b_[kCachedRecordsOffset]), mfc::CFile::begin);
      if (!cache_->Load()) {
        LogText("Failed to load cached records");
        SetError(win::ERROR_INVALID_DATA);
        // There is no return here: the cancelled status ends the method at the next check, which
        // also covers a status cancelled earlier.
        GetStatus()->SetCancelled(true);
      }
    }
    if (GetStatus()->IsCancelled())
      return false;
    ReadProperties();
    return CreateRecords();
  } catch (const mfc::CException& e) {
    if (const auto* file_error = dynamic_cast<const mfc::CFileException*>(&e))
      NoteUnreadableMedium(*this, *file_error);
    LogText("Failed to open file");
    SetError(win::ERROR_INVALID_DATA);
    GetStatus()->SetCancelled(true);
    return false;
  }
}

// Reads in the order in which WriteProperties writes, six strings and then three counts, so the
// two methods must change together. The stored title and description replace those given in the
// parameters.
void QuorFileStorage::ReadProperties() {
  if (block_b_[kPropertiesOffset] == 0)
    return;
  file_->Seek64(static_cast<win::LONGLONG>(block_b_[kPropertiesOffset]), mfc::CFile::begin);
  StorageSummary& summary = GetSummary();
  for (std::string* text : {&summary.title, &summary.description, &summary.computer_name,
                            &summary.domain, &summary.user_name, &summary.creation_time}) {
    if (!ReadString(*text))
      throw mfc::CFileException(mfc::CFileException::endOfFile);
  }
  for (std::uint32_t* count : {&summary.folders, &summary.files, &summary.registry_values}) {
    std::uint8_t bytes[4];
    if (Read(bytes, 4) != 4)
      throw mfc::CFileException(mfc::CFileException::endOfFile);
    *count = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  }
}

// Makes a new file from the current options. They are read first because MakeFileObject depends on
// them, and the parent folders are created before Open needs them. Failures from opening onwards
// lead to DeletePartialFile, except a stopped medium prompt, which cancels the status and leaves
// the file alone.
bool QuorFileStorage::Create() {
  if (BoolOption(option_names::kVerifyKYVFiles))
    SetVerifyChecksums(true);
  if (!ready_)
    return false;
  GetStatus()->SetErrorCode(0);
  self_extracting_ = BoolOption(option_names::kCreateSelfExtractingKYVFile);
  const std::int32_t kind = IntOption(option_names::kSpanningOption);
  if (kind < LocalStorageParameters::kSegmented || kind > LocalStorageParameters::kPlain)
    return false;
  media_kind_ = kind;
  location_ = 0;
  try {
    MakeFileObject();
  } catch (const mfc::CFileException&) {
    return false;
  }
  if (!file_)
    return false;
  CreateFolderPath(FilePath(path_).GetParent().GetString());
  // The flags go into the header object before Open is called; ReadOffsetBlocks takes both
  // settings back from them when the file is loaded.
  header_->SetFlag(KYVFileHeader::HeaderFlagAccountProfiles, GetHeaderFlag1());
  header_->SetFlag(KYVFileHeader::HeaderFlagChecksum, GetVerifyChecksums());
  KYVFileException error;
  try {
    if (!file_->Open(path_, kCreateFlags, &error)) {
      // The last error is fetched before other calls can change it; when it is 0, the code kept in
      // the exception object is used.
      const win::DWORD last = win::GetLastError();
      SetError(last != 0 ? last : static_cast<win::DWORD>(error.m_lOsError));
      // Whatever the open left behind is no KYV file.
      DeletePartialFile();
      return false;
    }
  } catch (const mfc::CFileException& e) {
    if (e.m_cause == KYVFileException::mediumPromptStopped) {
      SetError(static_cast<win::DWORD>(-2));
      GetStatus()->SetCancelled(true);
    } else {
      SetError(static_cast<win::DWORD>(e.m_lOsError));
      DeletePartialFile();
    }
    return false;
  }
  LogFileEvent("Creating");
  // On failure WriteFirstStructures has already closed and deleted the file.
  if (!WriteFirstStructures())
    return false;
  if (!file_->BeginWriting()) {
    // The self-extracting file could not take the shell's files: it would not run.
    CloseFile();
    DeletePartialFile();
    return false;
  }
  // The position after the shell's files cannot be counted up from the block sizes, so it is taken
  // from the file.
  if (self_extracting_)
    location_ = file_->GetPosition();
  return true;
}

// The offsets are known only at the end, so room for the two blocks is passed over now and its
// start is kept in block_position_, to which WriteOffsetBlocks returns. The password block, if
// there is one, follows directly behind that room.
bool QuorFileStorage::WriteFirstStructures() {
  archive_ = std::make_unique<mfc::CArchive>(file_.get(), mfc::CArchive::store, kArchiveBuffer);
  block_a_.fill(0);
  block_b_.fill(0);
  RefreshSizeLimit();
  block_position_ = file_->GetPosition();
  bool written = false;
  try {
    written = SeekTo(kBlockSize) != 0 && SeekTo(kBlockSize) != 0;
    if (written) {
      location_ += 2 * kBlockSize;
      WritePassword();
      written = CreateRecords();
    }
  } catch (const mfc::CException&) {
    written = false;
  }
  if (!written) {
    CloseFile();
    DeletePartialFile();
  }
  return written;
}

void QuorFileStorage::WritePassword() {
  if (DecryptPassword(password_).empty() || password_.GetCipherLength() <= 0) {
    block_b_[kPasswordOffset] = 0;
    return;
  }
  // The position is taken before the write, as it must point to the start of the block.
  // CheckPassword expects a four-byte length there, followed by the cipher bytes.
  block_b_[kPasswordOffset] = file_->GetPosition();
  const auto length = static_cast<std::uint32_t>(password_.GetCipherLength());
  if (!WriteBuffer(password_.GetCipherData(), length))
    throw mfc::CFileException(mfc::CFileException::diskFull);
}

bool QuorFileStorage::Close() {
  if (!file_ || !file_->IsOpen())
    return false;
  // When loading, the short circuit skips CompleteFile. When storing, the file is closed even if
  // completing failed, and the result tells the caller so.
  const bool result = open_for_reading_ || CompleteFile();
  CloseFile();
  SetFileRecord(nullptr);
  SetKeyRecord(nullptr);
  SetValueRecord(nullptr);
  location_ = 0;
  return result;
}

// The order counts. The cached records are saved before the properties, which add the cache's
// value count; each part notes its position as it starts; and the offset blocks go last, when all
// these positions are known.
bool QuorFileStorage::CompleteFile() {
  try {
    DumpCatalogs();
    block_b_[kCachedRecordsOffset] = FlushedPosition();
    cache_->Save();
    WriteProperties();
    WriteCatalogs();
    file_->EndWriting();
    WriteOffsetBlocks();
    file_->Flush();
    return true;
  } catch (const mfc::CArchiveException& e) {
    LogText("archive exception = " + std::to_string(e.m_cause));
  } catch (const mfc::CFileException& e) {
    LogText("file exception = " + std::to_string(e.m_cause));
  } catch (const mfc::CException&) {
    LogText("unknown exception");
  }
  return false;
}

void QuorFileStorage::WriteProperties() {
  block_b_[kPropertiesOffset] = FlushedPosition();
  StorageSummary& summary = GetSummary();
  summary.creation_time = CreationTime();
  char name[256] = {};
  win::DWORD size = sizeof name;
  if (win::GetComputerName(name, &size))
    summary.computer_name = name;
  const AccountPath user = AccountPath::CurrentUser();
  summary.domain = user.GetDomainName();
  summary.user_name = user.GetAccountName();
  // This adds to the running total, so a second call for the same file would count the cache's
  // values twice.
  summary.registry_values += cache_->GetSummary().registry_values;
  bool written = true;
  for (const std::string* text : {&summary.title, &summary.description, &summary.computer_name,
                                  &summary.domain, &summary.user_name, &summary.creation_time}) {
    // After the first failed string nothing more is written, and one disk-full exception is thrown
    // below.
    written = written && WriteString(*text);
  }
  for (std::uint32_t count : {summary.folders, summary.files, summary.registry_values}) {
    // The low byte goes first, as ReadProperties expects: 300 becomes 2C 01 00 00.
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
        static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24)};
    written = written && Write(bytes, 4);
  }
  if (!written)
    throw mfc::CFileException(mfc::CFileException::diskFull);
}

void QuorFileStorage::WriteCatalogs() {
  block_a_[kFileCatalogOffset] = FlushedPosition();
  GetFileCatalog()->Serialize(*archive_);
  // The flush moves the rest of the file catalog out of the archive's buffer, so this is where the
  // value catalog starts.
  const std::uint64_t values = FlushedPosition();
  block_a_[3] = block_a_[2] = block_a_[kValueCatalogOffset] = values;
  GetValueCatalog()->Serialize(*archive_);
  // WriteOffsetBlocks does not go through the archive, so the buffered rest must reach the file
  // before the file is moved back.
  archive_->Flush();
}

// Fills the room left by WriteFirstStructures, in the form ReadOffsetBlocks decodes: 4096 goes out
// as 00 10 and six zero bytes.
void QuorFileStorage::WriteOffsetBlocks() {
  file_->Seek64(static_cast<win::LONGLONG>(block_position_), mfc::CFile::begin);
  for (const auto* offsets : {&block_a_, &block_b_}) {
    std::uint8_t block[kBlockSize];
    for (int i = 0; i < kOffsetCount; ++i) {
      for (int b = 0; b < 8; ++b)
        block[i * 8 + b] = static_cast<std::uint8_t>((*offsets)[i] >> (8 * b));
    }
    if (!Write(block, kBlockSize))
      throw mfc::CFileException(mfc::CFileException::diskFull);
  }
}

// Archive and file exceptions are logged here and not passed on, so Close can go on to drop the
// records. A storing archive is closed before the file, because closing it writes the last
// buffered bytes.
void QuorFileStorage::CloseFile() {
  try {
    if (archive_ && archive_->IsStoring())
      archive_->Close();
  } catch (const mfc::CArchiveException& e) {
    LogText("archive exception = " + std::to_string(e.m_cause));
  } catch (const mfc::CFileException& e) {
    LogText("file exception = " + std::to_string(e.m_cause));
  }
  archive_.reset();
  try {
    file_->Close();
    LogFileEvent("Closed");
  } catch (const mfc::CException&) {
    LogText("file exception: failed to close file");
    // Abort gives up the handle of a file that could not be closed in the normal way.
    if (file_->IsOpen())
      file_->Abort();
  }
}

void QuorFileStorage::DeletePartialFile() {
  // An open file would keep Windows from deleting it, so it is let go first; Abort, unlike Close,
  // throws nothing.
  if (file_ && file_->IsOpen())
    file_->Abort();
  win::DeleteFile(FilePath(path_).GetString().c_str());
}

bool QuorFileStorage::IsOpen() {
  return file_ && file_->IsOpen();
}

bool QuorFileStorage::GetParameters(StorageParameters* parameters) {
  auto* local = dynamic_cast<LocalStorageParameters*>(parameters);
  if (!local || !Storage::GetParameters(parameters))
    return false;
  *local = LocalStorageParameters(path_, open_for_reading_ ? LocalStorageParameters::kReadMode : 0,
                                  GetLog(), media_kind_, password_, GetSummary().title,
                                  GetSummary().description);
  return true;
}

bool QuorFileStorage::SetParameters(const StorageParameters* parameters) {
  const auto* local = dynamic_cast<const LocalStorageParameters*>(parameters);
  // A storage cannot change between storing and loading. While loading, path and kind are fixed as
  // well, the kind being the one OpenFile settled on.
  if (!local || !AcceptsParameters(*local) || local->IsOpenForReading() != open_for_reading_)
    return false;
  if (open_for_reading_ && (local->GetPath() != path_ || local->GetMediaKind() != media_kind_))
    return false;
  password_ = local->GetPassword();
  GetSummary().title = local->GetTitle();
  GetSummary().description = local->GetDescription();
  path_ = local->GetPath();
  if (!open_for_reading_)
    media_kind_ = local->GetMediaKind();
  return Storage::SetParameters(parameters);
}

Storage* QuorFileStorage::GetCache() {
  return cache_.get();
}

// When storing, or when loading a file with cached records, file records work on this storage
// while key and value records work on the cache. Other files get the records of the base class.
// The path map is passed on after either choice, once the records are in place.
bool QuorFileStorage::CreateRecords() {
  if (!open_for_reading_ || HasCachedRecords()) {
    SetFileRecord(std::make_unique<FileRecord>(*this));
    SetKeyRecord(std::make_unique<KeyRecord>(*cache_));
    SetValueRecord(std::make_unique<ValueRecord>(*cache_));
  } else {
    Storage::CreateRecords();
  }
  PropagatePathMap();
  return true;
}

// The file does not count bytes still in the archive's buffer, so without the flush an offset
// noted while storing would be too low.
std::uint64_t QuorFileStorage::FlushedPosition() {
  if (archive_)
    archive_->Flush();
  return file_->GetPosition();
}

// The line reads like Closed "D:\a.kyv" and is written only to an active log.
void QuorFileStorage::LogFileEvent(const std::string& word) {
  Log* log = GetLog();
  if (log && log->IsActive())
    log->Write(word + " \"" + path_ + "\"", 0);
}

void QuorFileStorage::LogText(const std::string& text) {
  if (Log* log = GetLog())
    log->Write(text, 0);
}
