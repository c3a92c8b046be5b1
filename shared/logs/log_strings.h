// The engine's texts that the logs write, with what they say when the engine's string table is
// not loaded.
#ifndef SHARED_LOGS_LOG_STRINGS_H_
#define SHARED_LOGS_LOG_STRINGS_H_

#include <string>

#include "platform/win/types.h"

struct LogText {
  win::UINT id;
  const char* text;
};

inline constexpr LogText kErrorWord = {9839, "Error"};
inline constexpr LogText kWarningWord = {9840, "Warning"};
inline constexpr LogText kInformationWord = {9841, "Information"};
inline constexpr LogText kEventLogHeader = {
    9842,
    "Varnell Tan Event Log\r\nLog level: %s\r\n\r\nDetails at end of file\r\n\r\nEvents:\r\n"};
inline constexpr LogText kDateTimeStamp = {9857, "Date/Time Stamp"};
inline constexpr LogText kEventLogName = {9508, "%KYV_machine_name%_KYVEvent.log"};
inline constexpr LogText kDebugLogName = {9510, "%KYV_machine_name%_KYVDebug.log"};
inline constexpr LogText kNetworkLogName = {9511, "%KYV_machine_name%_KYVNetwork.log"};

// The text from the engine's string table, else its built-in form.
std::string LoadLogText(const LogText& text);
// "Error" (0), "Warning" (1), "Information" (2 and 3); empty for another level.
std::string LevelWord(int level);

#endif  // SHARED_LOGS_LOG_STRINGS_H_
