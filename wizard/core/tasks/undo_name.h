// The name of the undo file of a migration that starts now.
#ifndef WIZARD_CORE_TASKS_UNDO_NAME_H_
#define WIZARD_CORE_TASKS_UNDO_NAME_H_

#include <string>

// "Undo MM-dd-yyyy hh-mm-ss AM|PM Migration.exe" for the local time now (string 1095 around the
// user's date and time pictures), with the extension "exe".
std::string MakeUndoName();

#endif  // WIZARD_CORE_TASKS_UNDO_NAME_H_
