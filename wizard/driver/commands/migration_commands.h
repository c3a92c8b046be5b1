// The commands around a migration run: loading its template, cancelling it, undoing it.
#ifndef WIZARD_DRIVER_COMMANDS_MIGRATION_COMMANDS_H_
#define WIZARD_DRIVER_COMMANDS_MIGRATION_COMMANDS_H_

#include <string>

#include "wizard/driver/commands/kyv_engine_driver_command.h"

class LoadTemplateRequest;

using LoadTemplateRequestPtr = ShareableReferenceCounterPtr<LoadTemplateRequest>;

class LoadTemplateCommand : public KYVEngineDriverCommand {
 public:
  LoadTemplateCommand(const KYVEngineDriverPtr& driver, const std::string& path);
  ~LoadTemplateCommand() override;

  bool Execute(bool synchronous) override;
  // The package built by the last Execute; none before.
  LoadTemplateRequestPtr GetRequest() const;

 private:
  KYVEngineDriverPtr driver_;
  std::string path_;
  LoadTemplateRequestPtr request_;
};

// A "Cancel" with stop flag 0: it never changes the driver's record of a running migration.
class CancelCommand : public KYVEngineDriverCommand {
 public:
  explicit CancelCommand(const KYVEngineDriverPtr& driver) : driver_(driver) {}

  bool Execute(bool synchronous) override;

 private:
  KYVEngineDriverPtr driver_;
};

// Holds the caller's undo path by reference, so it sends the path as it reads at Execute; the
// text must outlive the command.
class UndoKYVDriverCommand {
 public:
  UndoKYVDriverCommand(const KYVEngineDriverPtr& driver, const std::string& path)
      : driver_(driver), path_(path) {}
  virtual ~UndoKYVDriverCommand() = default;

  bool Execute(bool synchronous);

 private:
  KYVEngineDriverPtr driver_;
  const std::string& path_;
};

#endif  // WIZARD_DRIVER_COMMANDS_MIGRATION_COMMANDS_H_
