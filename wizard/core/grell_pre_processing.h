// The start-up configuration: reads the command line, keeps a mode switch in the security
// component for later starts and Resets, and sets up the run it names: applying a KYV file
// ("/A file"), undoing a migration ("/UNDO file", run at once), or the interactive
// configurations "Server", "Client" and the default "Deferred".
#ifndef WIZARD_CORE_GRELL_PRE_PROCESSING_H_
#define WIZARD_CORE_GRELL_PRE_PROCESSING_H_

#include <string>

class GrellTaskRunner;
class ValuePropertyManager;

class GrellPreProcessing {
 public:
  GrellPreProcessing(std::string command_line, ValuePropertyManager* bag, GrellTaskRunner* runner)
      : command_line_(std::move(command_line)), bag_(bag), runner_(runner) {}
  GrellPreProcessing(const GrellPreProcessing&) = delete;
  GrellPreProcessing& operator=(const GrellPreProcessing&) = delete;
  virtual ~GrellPreProcessing() = default;

  // False ends the program.
  bool Run();
  // Cleared by the undo start: the agreement and the sheet are then not shown.
  bool ShouldShowWizard() const { return show_wizard_; }

 private:
  bool ApplyKYVFile(const std::string& file);
  bool Undo(const std::string& file);
  bool PrepareDefaults();
  void SetDefaultKYVFileName();
  bool FindTemplate();
  void StartServer();
  void StartClient();
  void StartDeferred();
  // Adds a unique text property, removable or not.
  void AddText(const std::string& name, const std::string& value, bool removable);

  std::string command_line_;
  ValuePropertyManager* bag_;
  GrellTaskRunner* runner_;
  bool show_wizard_ = true;
};

#endif  // WIZARD_CORE_GRELL_PRE_PROCESSING_H_
