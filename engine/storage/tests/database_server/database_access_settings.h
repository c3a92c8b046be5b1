// What the tests tell the stand-in database-access server, under one key of the test machine:
//   "Capabilities"         REG_BINARY, capability 0 to 7 (missing bytes are 0)
//   "Password"             REG_SZ, the password the four-text login accepts (any when missing)
//   "ReportedLongestName"  REG_DWORD, the longest subkey and value name the key information reports
//   "Fail <method>"        REG_DWORD, the Win32 code with which that method fails
//   "Calls"                REG_SZ, written by the server: one line per call, "GetCapability <n>"
//                          with its index, "Login4 <user>" with the user
#ifndef ENGINE_STORAGE_TESTS_DATABASE_SERVER_DATABASE_ACCESS_SETTINGS_H_
#define ENGINE_STORAGE_TESTS_DATABASE_SERVER_DATABASE_ACCESS_SETTINGS_H_

inline constexpr char kDatabaseAccessSettingsKey[] = "SOFTWARE\\VrnlTest\\DatabaseAccess";

#endif  // ENGINE_STORAGE_TESTS_DATABASE_SERVER_DATABASE_ACCESS_SETTINGS_H_
