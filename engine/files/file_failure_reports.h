// What a failed file store or apply means for the migration. Errors that leave the rest of the
// migration sound (not found, access denied, sharing, too long, and those the option "Non-Fatal
// Migration Errors" lists) are logged and cleared from the status; any other cancels it.
#ifndef ENGINE_FILES_FILE_FAILURE_REPORTS_H_
#define ENGINE_FILES_FILE_FAILURE_REPORTS_H_

#include <string>

class FilePath;
class Status;

// After a failed apply to `path`: true when the migration goes on with `go_on` set. An error
// of 0 logs nothing.
bool ReportFileApplyFailure(Status& status, bool go_on, const FilePath& path);
// After a failed store of `path`: always false, except for the error -1 (nothing was sent),
// which is cleared silently and answers true unless the status is cancelled.
bool ReportFileStoreFailure(Status& status, const FilePath& path);

// `text` to the event log at `event_level` under its context extended by `path`, and to the
// debug log at `debug_level`.
void LogFileMessage(const FilePath& path,
                    const std::string& text,
                    int event_level,
                    int debug_level);

#endif  // ENGINE_FILES_FILE_FAILURE_REPORTS_H_
