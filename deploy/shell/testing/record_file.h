// The record the test programs of self-extracting files leave on their machine.
#ifndef DEPLOY_SHELL_TESTING_RECORD_FILE_H_
#define DEPLOY_SHELL_TESTING_RECORD_FILE_H_

#include <string>

namespace extractorshell_testing {

inline constexpr char kRecordFile[] = "C:\\recorder.txt";

// Appends "<who>|<command line>|<working folder>|<the RunOnce value PickupSFX, or ->" and a
// line end to kRecordFile.
void AppendRecord(const std::string& who);

}  // namespace extractorshell_testing

#endif  // DEPLOY_SHELL_TESTING_RECORD_FILE_H_
