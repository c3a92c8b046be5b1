/*
 * Formats the date and the time into one buffer and puts the result into a string resource.
 */
#include "wizard/core/tasks/undo_name.h"

#include "platform/win/date_format.h"
#include "shared/paths/file_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

// "Undo %s Migration".
constexpr win::UINT kUndoName = 1095;

}  // namespace

std::string MakeUndoName() {
  char text[256] = {};
  const int date =
      win::GetDateFormat(win::LOCALE_USER_DEFAULT, 0, nullptr, "MM-dd-yyyy", text, sizeof text);
  if (date > 0) {
    // The returned length counts the null: "03-07-2024" gives 11, so text[10] becomes the space
    // and the time starts at text[11].
    text[date - 1] = ' ';
    win::GetTimeFormat(win::LOCALE_USER_DEFAULT, 0, nullptr, "hh'-'mm'-'ss tt", text + date,
                       static_cast<int>(sizeof text) - date);
  }
  FilePath name(FormatString(kUndoName, text));
  name.SetExtension("exe");
  return name.GetString();
}
