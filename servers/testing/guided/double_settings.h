// What the test doubles of the two outside guided-migration servers read from the machine they
// run on: "C:\Guided\settings.txt" holds "name=value" lines ("fail" lists the methods that fail,
// comma-separated; "multiuser" the multi-user value; "scripts" the scripts folder; "broken" the
// script names whose scripts are written with a syntax error; "delay" the milliseconds each script
// takes; "replace" the methods that hand back an array of their own in place of the caller's),
// "C:\Guided\applications.txt" one
// installed application a line: "path|script name|settings path;settings path...".
#ifndef SERVERS_TESTING_GUIDED_DOUBLE_SETTINGS_H_
#define SERVERS_TESTING_GUIDED_DOUBLE_SETTINGS_H_

#include <string>
#include <vector>

#include "platform/com/hresult.h"

namespace guided_double {

inline constexpr char kSettingsFile[] = "C:\\Guided\\settings.txt";
inline constexpr char kApplicationsFile[] = "C:\\Guided\\applications.txt";
// The result of a method the settings make fail.
inline constexpr win::HRESULT kFailure = win::E_UNEXPECTED;

// The lines of a text file of the machine; none when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path);
// Writes `text` as the whole file; false when it cannot.
bool WriteText(const std::string& path, const std::string& text);
// The value of "name=" in the settings file, or `fallback`.
std::string Setting(const std::string& name, const std::string& fallback = std::string());
// Whether the settings name the method among those that fail.
bool Fails(const std::string& method);
// Whether `item` is one of the comma-separated items of `list`.
bool Lists(const std::string& list, const std::string& item);

}  // namespace guided_double

#endif  // SERVERS_TESTING_GUIDED_DOUBLE_SETTINGS_H_
