/*
 * Moves one file or folder between disk and storage through the format chosen for its record, and
 * handles what stands in the way at the destination. Apply clears the old file's attributes,
 * probes whether it is in use, chooses a target name, has the format write there, and then moves
 * the target into place or schedules the move. The storage's read position is shared by these
 * steps, so a path is refused before anything is read. A failure removes the target and puts the
 * old attributes back where the old file survived.
 */
#include "engine/files/file_record.h"

#include <string>

#include "engine/executor/executor_logs.h"
#include "engine/files/file_failure_reports.h"
#include "engine/files/file_format_list.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/storage.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "shared/errors/string_utility.h"
#include "shared/errors/system_error.h"
#include "shared/paths/file_path.h"
#include "shared/paths/ini_value.h"
#include "shared/process/status.h"
#include "shared/time/system_information.h"
#include "shared/time/system_time.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr char kTruncatedFilesFolder[] = "VRNL Truncated Files";
constexpr char kRestartMessage[] = "\"%s\" will be automatically updated at restart.";
constexpr char kRenamedMessage[] =
    "Renamed a file in use to \"%s\". This file will no longer be used after restart and should "
    "be deleted.";
// The name a new file is written under before it replaces an existing one.
constexpr char kTemporaryName[] = "~vrnl.tmp";

// A path of 258 characters passes and one of 259 is refused.
bool IsTooLong(const FilePath& path) {
  return path.GetString().size() >= FileRecord::kTooLongPath;
}

// Error 206 in both logs, under the path.
void ReportTooLong(const FilePath& path) {
  const std::string text = SystemError(win::ERROR_FILENAME_EXCED_RANGE).Message();
  LogFileMessage(path, text, 0, 1);
}

// A free name beside the destination, or the destination itself when none fits the length limit.
FilePath TemporaryNameFor(const FilePath& destination) {
  // The name lies in the destination's own folder, so the later move is a rename within one
  // volume. MoveFileEx is called without leave to copy, so it would fail across volumes.
  const FilePath candidate(destination.GetParent(), kTemporaryName);
  const FilePath temporary = FilePath::MakeUniqueName(candidate, Talvora::SystemTime::MinTime());
  return IsTooLong(temporary) ? destination : temporary;
}

bool IsExistingFile(const FilePath& path) {
  // A folder and a path whose attributes cannot be read both count as no existing file.
  const win::DWORD attributes = win::GetFileAttributes(path.GetString().c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES &&
         !(attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

void DeleteTarget(const FilePath& target) {
  // DeleteFile refuses a read-only file, so the attributes are reset first. Both results are
  // ignored: the target may not exist.
  win::SetFileAttributes(target.GetString().c_str(), win::FILE_ATTRIBUTE_NORMAL);
  win::DeleteFile(target.GetString().c_str());
}

// The new file takes the destination's place now.
bool ReplaceDestination(Status& status, const FilePath& temporary, const FilePath& destination) {
  if (win::MoveFileEx(temporary.GetString().c_str(), destination.GetString().c_str(),
                      win::MOVEFILE_REPLACE_EXISTING))
    return true;
  // The error is read straight after the failed move, before another system call can overwrite it.
  status.SetErrorCode(win::GetLastError());
  return false;
}

std::string LowerLastComponent(const FilePath& path) {
  return StringUtility::ToLower(path.GetLastComponent());
}

}  // namespace

FileRecord::FileRecord(Storage& storage) : KYVRecord(storage) {}

bool FileRecord::Verify(Status& status, bool check_checksums) {
  // All formats share one stored layout, so the default format can read through any item, and no
  // record is needed to select one.
  return FileFormatList::GetInstance().GetDefaultFormat().Verify(&status, GetStorage(),
                                                                 check_checksums);
}

bool FileRecord::Store(Status& status, const FilePath& source, const FileKYV& record) {
  // The mark is cleared first so that each early return leaves the item unwritten. A store that
  // finishes but was cancelled is still marked written, although the call returns false.
  SetWritten(false);
  if (IsTooLong(source)) {
    ReportTooLong(source);
    return false;
  }
  FileFormat& format = SelectFileFormat(record);
  if (!format.Store(&status, source, record, GetStoragePathMap(), GetStorage()))
    return ReportFileStoreFailure(status, source);
  SetWritten(true);
  return !status.IsCancelled();
}

bool FileRecord::Apply(Status& status,
                       const FilePath& destination,
                       const FileKYV& record,
                       bool truncated) {
  // Nothing has been read from the storage at this point, so the retry finds the same item at the
  // read position. The result is false even when the retry writes its copy, because the
  // destination itself was not written. The truncated flag stops a second redirection if the new
  // path is too long as well.
  if (IsTooLong(destination)) {
    ReportTooLong(destination);
    if (!truncated)
      ApplyTruncated(status, destination, record);
    return false;
  }
  FileFormat& format = SelectFileFormat(record);
  const std::string destination_text = destination.GetString();
  // The attributes are saved before they are cleared, because the failure path needs them. The
  // value is INVALID_FILE_ATTRIBUTES when nothing was there.
  const win::DWORD old_attributes = win::GetFileAttributes(destination_text.c_str());
  // Clearing has to come before the probe: a read-only file cannot be opened for writing and would
  // look as if it were in use. A missing file or folder is no error here, since the destination
  // may be new; other errors stop before any data is read.
  if (!win::SetFileAttributes(destination_text.c_str(), win::FILE_ATTRIBUTE_NORMAL)) {
    const win::DWORD error = win::GetLastError();
    if (error != win::ERROR_FILE_NOT_FOUND && error != win::ERROR_PATH_NOT_FOUND) {
      status.SetErrorCode(error);
      return false;
    }
  }
  const bool in_use = IsFileInUse(destination);
  // The target is one of three: a unique name when the destination is in use, a temporary name
  // when it exists and is free, or else the destination itself. The temporary name can also fall
  // back to the destination, which is then written over directly.
  FilePath target = destination;
  if (in_use) {
    target = FilePath::MakeUniqueName(destination, Talvora::SystemTime::ClockTime());
    ExecutorLogs::WriteDebug("deferred file replacement = \"" + target.GetString() + "\"", 3);
  } else if (!GetStorage().HasCapability7() && IsExistingFile(destination)) {
    // The old file stays until the new one is whole.
    target = TemporaryNameFor(destination);
  }
  status.SetStatusText(destination_text);
  bool applied = format.Apply(&status, target, record, GetPathMap(), GetStorage());
  if (applied && in_use)
    applied = ScheduleReplacement(status, target, destination);
  else if (applied && target != destination)
    applied = ReplaceDestination(status, target, destination);
  if (applied) {
    status.SetStatusText(std::string());
    return !status.IsCancelled();
  }
  // What was written so far is removed. If writing "~vrnl.tmp" fails, that file goes, and a
  // destination that was read-only becomes read-only again.
  if (!GetStorage().HasCapability7())
    DeleteTarget(target);
  // A destination the new file was not written over keeps what it was.
  if (target != destination && old_attributes != win::INVALID_FILE_ATTRIBUTES)
    win::SetFileAttributes(destination_text.c_str(), old_attributes);
  return ReportFileApplyFailure(status, true, in_use ? target : destination);
}

bool FileRecord::ApplyTruncated(Status& status,
                                const FilePath& destination,
                                const FileKYV& record) {
  // A unique name, so that two long paths that end in one name keep both files.
  const FilePath folder(FilePath(destination.GetRoot()), kTruncatedFilesFolder);
  // The last component is kept under the new folder: a long path on C: ending in "report.txt"
  // becomes "C:\VRNL Truncated Files\report.txt", or a unique variant if that is taken.
  const FilePath moved = FilePath::MakeUniqueName(FilePath(folder, destination.GetLastComponent()),
                                                  Talvora::SystemTime::MinTime());
  LogFileMessage(destination,
                 "\"" + destination.GetString() + "\" -> \"" + moved.GetString() + "\"", 1, 1);
  return Apply(status, moved, record, true);
}

bool FileRecord::IsFileInUse(const FilePath& destination) {
  if (GetStorage().HasCapability7() || !IsExistingFile(destination))
    return false;
  // A share mode of 0 asks for exclusive access, so the open fails while another handle to the
  // file exists. OPEN_EXISTING keeps the probe from creating a file.
  const win::HANDLE probe = win::CreateFile(destination.GetString().c_str(),
                                            win::GENERIC_READ | win::GENERIC_WRITE | win::DELETE, 0,
                                            nullptr, win::OPEN_EXISTING, 0, nullptr);
  if (probe == win::INVALID_HANDLE_VALUE) {
    const win::DWORD error = win::GetLastError();
    // The file may vanish between the check and the open, which leaves it free. Other errors,
    // access denied among them, count as in use.
    return error != win::ERROR_FILE_NOT_FOUND && error != win::ERROR_PATH_NOT_FOUND;
  }
  win::CloseHandle(probe);
  return false;
}

// On Windows NT the move is left to the restart, or failing that the old file is renamed aside at
// once. Other systems go through wininit.ini. On false the caller deletes the temporary file.
bool FileRecord::ScheduleReplacement(Status& status,
                                     const FilePath& temporary,
                                     const FilePath& destination) {
  const std::string temporary_text = temporary.GetString();
  const std::string destination_text = destination.GetString();
  if (SystemInformation::Instance().IsWindowsNT()) {
    if (win::MoveFileEx(temporary_text.c_str(), destination_text.c_str(),
                        win::MOVEFILE_DELAY_UNTIL_REBOOT | win::MOVEFILE_REPLACE_EXISTING)) {
      LogFileMessage(destination,
                     FormatString(kRestartMessage, destination.GetLastComponent().c_str()), 2, 2);
      return true;
    }
    // Windows lets a loaded program file be renamed although it cannot be overwritten, so "a.dll"
    // can move to "a.del" while in use and free its name.
    FilePath aside = destination;
    aside.SetExtension("del");
    aside = FilePath::MakeUniqueName(aside, Talvora::SystemTime::MinTime());
    if (!win::MoveFile(destination_text.c_str(), aside.GetString().c_str())) {
      status.SetErrorCode(win::GetLastError());
      return false;
    }
    if (!win::MoveFile(temporary_text.c_str(), destination_text.c_str())) {
      // The error is saved before the move back, which could replace it.
      const win::DWORD error = win::GetLastError();
      // The old file goes back where it was rather than be left under the aside name.
      win::MoveFile(aside.GetString().c_str(), destination_text.c_str());
      status.SetErrorCode(error);
      return false;
    }
    LogFileMessage(destination, FormatString(kRenamedMessage, aside.GetLastComponent().c_str()), 0,
                   0);
    return true;
  }
  // The renames in wininit.ini run before long file names are available, so both paths are written
  // in their short form.
  FilePath short_temporary = temporary;
  short_temporary.ConvertNames(false);
  FilePath short_destination = destination;
  short_destination.ConvertNames(false);
  // The rename would leave the file under its short name, so a destination whose long name differs
  // is refused. "readme.txt" passes, while "longfilename.dll" with the short name "LONGFI~1.DLL"
  // does not. Lower-casing keeps a difference in case from counting.
  if (LowerLastComponent(destination) != LowerLastComponent(short_destination)) {
    status.SetErrorCode(win::ERROR_ACCESS_DENIED);
    return false;
  }
  // In the Rename section the destination is the key and the file that replaces it is the value.
  IniValue rename(FilePath(FilePath::GetWindowsDirectory(), "wininit.ini"), "Rename",
                  short_destination.GetString());
  if (!rename.SetString(short_temporary.GetString())) {
    status.SetErrorCode(win::ERROR_ACCESS_DENIED);
    return false;
  }
  LogFileMessage(destination, FormatString(kRestartMessage, destination.GetLastComponent().c_str()),
                 2, 2);
  return true;
}
