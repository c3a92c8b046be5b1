// The two processes that roll a migration back from its undo file, each in two passes: one that
// counts the steps (sizing the progress), then the one that changes the machine. UndoAllProcess
// undoes a whole file (the command line's /UNDO); UndoSelectedProcess the options the user ticked
// in the undo tree a recorder has loaded.
#ifndef ENGINE_STORAGE_UNDO_PROCESSES_H_
#define ENGINE_STORAGE_UNDO_PROCESSES_H_

#include <functional>
#include <memory>
#include <string>

#include "shared/process/exec_status_process.h"

class UndoRecorder;
struct UndoOptionNode;

// Stops the Windows shell for the length of an undo and restarts it at the end. What stops it is
// installed by the shell's own code; without it the scope does nothing.
class UndoShellScope {
 public:
  // Makes the held object whose destruction restarts the shell.
  using Maker = std::function<std::shared_ptr<void>(const StatusPtr& status)>;
  static void SetMaker(Maker maker);

  explicit UndoShellScope(const StatusPtr& status);
  UndoShellScope(const UndoShellScope&) = delete;
  UndoShellScope& operator=(const UndoShellScope&) = delete;

 private:
  std::shared_ptr<void> held_;
};

class UndoAllProcess : public ExecStatusProcess {
 public:
  // `path` may name the file or its folder (the default name is completed).
  UndoAllProcess(const StatusPtr& status, const std::string& path);

  // Installs the process as what the engine's command line runs for /UNDO.
  static void Register();

  bool Initialize() override;
  // A missing file puts error 2 on the status and changes nothing; the result is true.
  bool Execute() override;
  void Finish() override;

  const std::string& GetPath() const { return path_; }

 private:
  std::string path_;
};

class UndoSelectedProcess : public ExecStatusProcess {
 public:
  // The recorder holds the loaded tree and its selection; it is not owned.
  UndoSelectedProcess(const StatusPtr& status, UndoRecorder* recorder, bool undo_all);

  bool Initialize() override;
  // Nothing selected (and not undo-all): ends at once with a true result.
  bool Execute() override;
  void Finish() override;

  // Undoes each selected child option of the node with everything below it, the later first; an
  // unselected child is looked into.
  void UndoSelectedTree(UndoOptionNode& node, bool counting);
  // The options selected in the node's subtree, the node included.
  static int CountSelected(const UndoOptionNode& node);

 private:
  UndoRecorder* recorder_;
  bool undo_all_;
};

#endif  // ENGINE_STORAGE_UNDO_PROCESSES_H_
