/*
 * Turns text ids and log levels into the words the logs write, falling back to the built-in form
 * when no string can be loaded.
 */
#include "shared/logs/log_strings.h"

#include "platform/res/afx_resource.h"
#include "platform/res/resource.h"

std::string LoadLogText(const LogText& text) {
  return win::LoadStringText(mfc::AfxGetResourceHandle(), text.id).value_or(text.text);
}

std::string LevelWord(int level) {
  switch (level) {
    case 0:
      return LoadLogText(kErrorWord);
    case 1:
      return LoadLogText(kWarningWord);
    case 2:
    case 3:
      return LoadLogText(kInformationWord);
    default:
      return std::string();
  }
}
