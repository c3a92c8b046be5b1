// The record the test programs of self-extracting files leave on their machine.
#ifndef DEPLOY_SHELL_TESTING_RECORD_FILE_H_
#define DEPLOY_SHELL_TESTING_RECORD_FILE_H_

#include <filesystem>
#include <string>
#include <vector>

namespace extractorshell_testing {

inline constexpr char kRecordFile[] = "C:\\recorder.txt";

// The RunOnce value `name` of the current machine; "-" when missing.
std::string RunOnceValue(const std::string& name);

// Appends "<who>|<command line>|<working folder>|<the RunOnce value PickupSFX, or ->" and a
// line end to kRecordFile.
void AppendRecord(const std::string& who);

// The records in the host file `record_file` (a machine's kRecordFile), each split at "|".
std::vector<std::vector<std::string>> ReadRecords(const std::filesystem::path& record_file);

// As a test asks through named events: sets "<who>Running" when it exists, then, while
// "<who>Hold" exists and is not set, waits for it (a minute at most).
void HoldIfAsked(const std::string& who);

}  // namespace extractorshell_testing

#endif  // DEPLOY_SHELL_TESTING_RECORD_FILE_H_
