/*
 * Holds a command's name and target, and lets it execute unless a subclass objects.
 */
#include "wizard/core/grell_ui_command.h"

#include <utility>

GrellUICommand::GrellUICommand(std::string name, mfc::CWnd* target)
    : name_(std::move(name)), target_(target) {}

GrellUICommand::~GrellUICommand() = default;

bool GrellUICommand::CanExecute() {
  return true;
}
