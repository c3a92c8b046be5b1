// The script event Option: a settings item with the functions that store, apply and validate it,
// added to the tree that the running detection fills.
#ifndef ENGINE_SETTINGS_SETTINGS_TREE_OPTION_COMMAND_H_
#define ENGINE_SETTINGS_SETTINGS_TREE_OPTION_COMMAND_H_

#include <string>

#include "engine/settings/option_command.h"

class SettingsTreeOptionCommand : public OptionCommand {
  DECLARE_SERIAL(SettingsTreeOptionCommand)

 public:
  SettingsTreeOptionCommand() = default;
  SettingsTreeOptionCommand(ExecutorThread* executor,
                            const std::string& path,
                            std::string store_function,
                            std::string apply_function,
                            std::string validate_function);

  // On a source: adds the item below its parent path in the tree of the running detection's
  // kind, with the script's detected file; a top-level item titles the application path that
  // its script's detection found. Always true.
  bool Execute() override;
  // OptionCommand's record, then the three function names.
  void Serialize(mfc::CArchive& archive) override;

  const std::string& GetStoreFunction() const { return store_function_; }
  const std::string& GetApplyFunction() const { return apply_function_; }
  const std::string& GetValidateFunction() const { return validate_function_; }

 private:
  std::string store_function_;
  std::string apply_function_;
  std::string validate_function_;
};

#endif  // ENGINE_SETTINGS_SETTINGS_TREE_OPTION_COMMAND_H_
