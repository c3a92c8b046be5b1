// OptionCommand: a settings-tree item by its path, as the applying pass records each option it
// applies, so that the undo archive and its listing know which options were applied. The
// detection events Option and DocExt are its subclasses, which add their item to a tree.
#ifndef ENGINE_SETTINGS_OPTION_COMMAND_H_
#define ENGINE_SETTINGS_OPTION_COMMAND_H_

#include <memory>
#include <string>

#include "engine/executor/executor_command.h"
#include "shared/paths/settings_path.h"

class XMLArchive;

class OptionCommand : public ExecutorCommand {
  DECLARE_SERIAL(OptionCommand)

 public:
  // For reading an archive: an empty path.
  OptionCommand();
  // Enabled when the path is not empty.
  OptionCommand(ExecutorThread* executor, const std::string& path);
  OptionCommand(const OptionCommand& other) = default;
  OptionCommand& operator=(const OptionCommand& other) = default;

  // Nothing to do: the option is only recorded.
  bool Execute() override;
  // Marks the option undone, outside a counting pass.
  void Undo() override;
  // The same mark alone, for a subclass whose Undo does more.
  void MarkUndone();
  // Entered around the undoing of the options below this one; a plain option needs nothing.
  virtual bool Load() { return true; }
  virtual bool Unload() { return true; }
  bool IsCountedOnly() const override;
  // The undo record header, the path and the undone flag (32 bits).
  void Serialize(mfc::CArchive& archive) override;
  // "Name" (the last component), "Selected" and "Path"; reading drops the name.
  void WriteXML(XMLArchive& archive);
  // A plain OptionCommand with this one's header, path and flags, unless the class keeps more.
  virtual std::unique_ptr<OptionCommand> Clone() const;

  // The two paths' texts are equal byte for byte.
  bool IsSamePath(const OptionCommand& other) const;

  const SettingsPath& GetPath() const { return path_; }
  // The path's last component (the whole path when it has one), and the path without it.
  std::string GetItemName() const;
  std::string GetParentPath() const;
  bool IsUndone() const { return undone_; }
  bool IsSelected() const { return selected_; }
  void SetSelected(bool selected) { selected_ = selected; }

 private:
  SettingsPath path_;
  bool undone_ = false;
  bool selected_ = false;
};

#endif  // ENGINE_SETTINGS_OPTION_COMMAND_H_
