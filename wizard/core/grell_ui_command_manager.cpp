/*
 * Runs and removes commands by name over one list. Execute takes the first command with the name,
 * lets it work and then activates its target page if the command's activate flag is set.
 * Unregister clears the registered flag of what it removes, so whoever still holds such a command
 * can tell.
 */
#include "wizard/core/grell_ui_command_manager.h"

#include <algorithm>
#include <utility>

#include "platform/ui/app.h"
#include "platform/ui/property_sheet.h"
#include "shared/paths/wild_card_string.h"

GrellUICommandManager::GrellUICommandManager() = default;

GrellUICommandManager::~GrellUICommandManager() = default;

void GrellUICommandManager::Register(CommandPtr command) {
  commands_.push_back(std::move(command));
}

bool GrellUICommandManager::Execute(const std::string& name) {
  auto found = std::find_if(commands_.begin(), commands_.end(),
                            [&](const CommandPtr& command) { return command->GetName() == name; });
  if (found == commands_.end())
    return false;
  // A counted reference of its own keeps the command alive while it runs, even if its work
  // unregisters it; `found` may be invalid after that and is not used again.
  CommandPtr command = *found;
  if (!command->IsRegistered()) {
    commands_.erase(found);
    return false;
  }
  if (!command->CanExecute() || !command->Execute())
    return false;
  if (!command->GetActivate())
    return true;
  return ActivateTarget(command->GetTarget());
}

bool GrellUICommandManager::Unregister(const std::string& pattern) {
  const WildCardString matcher(pattern);
  bool removed = false;
  for (auto it = commands_.begin(); it != commands_.end();) {
    if (!matcher.Matches((*it)->GetName())) {
      ++it;
      continue;
    }
    (*it)->SetRegistered(false);
    it = commands_.erase(it);
    removed = true;
    if (!matcher.HasWildCards())
      break;
  }
  return removed;
}

// The pages live in the wizard's property sheet, the UI thread's main window; until the
// application makes that sheet, no window is one of its pages.
bool GrellUICommandManager::ActivateTarget(mfc::CWnd* target) {
  auto* sheet = dynamic_cast<mfc::CPropertySheet*>(mfc::AfxGetMainWnd());
  auto* page = dynamic_cast<mfc::CPropertyPage*>(target);
  return sheet && page && sheet->GetPageIndex(page) >= 0 && sheet->SetActivePage(page);
}
