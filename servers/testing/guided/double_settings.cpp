/*
 * Reads and writes small text files and answers questions about the settings file, which steers
 * how the test doubles behave. Fails looks up the "fail" setting and searches it with Lists.
 * Nothing is cached, so a changed file counts from the next call on.
 */
#include "servers/testing/guided/double_settings.h"

#include <sstream>

#include "platform/win/files.h"
#include "platform/win/handle_table.h"

namespace guided_double {

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                     win::OPEN_EXISTING, 0, nullptr);
  // A file that cannot be opened looks the same as an empty one.
  if (file == win::INVALID_HANDLE_VALUE)
    return lines;
  std::string text;
  char buffer[4096];
  win::DWORD read = 0;
  while (win::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
    text.append(buffer, read);
  win::CloseHandle(file);
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool WriteText(const std::string& path, const std::string& text) {
  win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_WRITE, 0, nullptr,
                                     win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE)
    return false;
  win::DWORD written = 0;
  // A partial write counts as a failure too.
  const bool done =
      win::WriteFile(file, text.data(), static_cast<win::DWORD>(text.size()), &written, nullptr) &&
      written == text.size();
  win::CloseHandle(file);
  return done;
}

std::string Setting(const std::string& name, const std::string& fallback) {
  for (const std::string& line : ReadLines(kSettingsFile)) {
    // The name must be followed directly by '=', so "fail" does not match "failure=x". The first
    // matching line wins.
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
        line[name.size()] == '=')
      return line.substr(name.size() + 1);
  }
  return fallback;
}

bool Fails(const std::string& method) {
  return Lists(Setting("fail"), method);
}

// Entries must match exactly, spaces included: "A, B" lists "A" and " B", not "B".
bool Lists(const std::string& list, const std::string& item) {
  std::istringstream stream(list);
  for (std::string entry; std::getline(stream, entry, ',');) {
    if (entry == item)
      return true;
  }
  return false;
}

}  // namespace guided_double
