// The undo recorder of an executor. While a migration applies, it writes the undo file: one
// object record per command that changes the machine, each holding the prior state of its items
// (captured by the recorder's own storers into its UndoStorage), grouped by the settings-tree
// options they belong to. The options form a tree whose records are linked in the file (first
// child, next sibling) and which is written again as a section of its own at close. Undoing reads
// the tree back and lets each recorded command restore what it changed.
//
// File body behind the 128-byte header: the undo header (uint32 option count, int64 position of
// the option section, the writer's 148-byte OSVERSIONINFOA; 0 and -1 while recording), the
// command records, the option section. Every record carries its full class description.
#ifndef ENGINE_STORAGE_UNDO_RECORDER_H_
#define ENGINE_STORAGE_UNDO_RECORDER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/process/status.h"

class EnvironmentStorer;
class ExecutorCommand;
class ExecutorThread;
class FileStorer;
class IniStorer;
class OptionCommand;
class RegistryStorer;
class TalvoraFile;
class UndoStorage;
class XMLArchive;

namespace mfc {
class CArchive;
}

// One option of the recorder's tree with its child options in recording order.
struct UndoOptionNode {
  std::unique_ptr<OptionCommand> option;
  std::vector<std::unique_ptr<UndoOptionNode>> children;

  UndoOptionNode();
  ~UndoOptionNode();
};

class UndoRecorder {
 public:
  // Bytes of the undo header: count, section position, OSVERSIONINFOA.
  static constexpr std::uint32_t kUndoHeaderSize = 4 + 8 + 148;

  explicit UndoRecorder(std::string path);
  UndoRecorder(const UndoRecorder&) = delete;
  UndoRecorder& operator=(const UndoRecorder&) = delete;
  ~UndoRecorder();

  void SetExecutor(ExecutorThread* executor) { executor_ = executor; }
  ExecutorThread* GetExecutor() const { return executor_; }
  void SetStatus(const StatusPtr& status) { status_ = status; }
  const StatusPtr& GetStatus() const { return status_; }

  // Opens the undo file and its archive, writing or checking the undo header. A failure disables
  // the recorder for good: the migration goes on without undo.
  bool OpenArchive(bool for_writing);
  // Nothing when the archive is open, else LoadTree.
  bool EnsureOpen();
  // Opens the file for undoing and rebuilds the option tree from its section, or from the links
  // of a recording that was never closed.
  bool LoadTree();
  // Writes the command as one record; its Serialize captures the prior state of its items.
  // Nothing in a counting pass; false when cancelled or the archive is not being written.
  bool RecordCommand(ExecutorCommand& command);
  // Makes the file durable when a record since the last durable point saved the state of an
  // item, which the change that follows replaces: an item the change only creates is left to
  // the host's write-back, as the change itself is.
  void MakeSavedStateDurable();
  // Records an option node and links the current option to it (as next sibling or first child).
  bool RecordTreeCommand(ExecutorCommand& command, bool as_sibling);
  // Inserts an option (and the missing options above it) into the tree; false for one already
  // there. Nothing in a counting pass.
  bool AddOption(const OptionCommand& option);
  // The node of the option path below `node`, level by level; null when a level is missing.
  UndoOptionNode* FindOption(const std::string& path, UndoOptionNode* node);
  // The tree as "UndoCommand" elements with "SubTree" children (or one option alone), or the
  // selection read back from such elements.
  void SerializeTreeXML(XMLArchive& archive, UndoOptionNode* node, bool recurse);
  void SerializeTreeXML(XMLArchive& archive, const OptionCommand& option);
  // Marks every option below a selected one selected.
  void PropagateSelection();

  // Undoes the whole tree with the recorder's executor current.
  bool UndoAll();
  // The node's child options (the later first), then the node's own records.
  bool UndoTree(UndoOptionNode* node);
  // An option and everything below it.
  bool UndoOptionAt(const OptionCommand& option);
  // The records of one option, the later first, then marks it undone in the file.
  bool UndoOption(OptionCommand& option);

  bool FileExists() const;
  // Writes the option section, patches the undo header and closes the file.
  void Close();

  const std::string& GetPath() const { return path_; }
  UndoOptionNode* GetRoot() { return root_.get(); }
  UndoStorage* GetStorage() const { return storage_.get(); }
  RegistryStorer* GetRegistryStorer() const { return registry_storer_.get(); }
  FileStorer* GetFileStorer() const { return file_storer_.get(); }
  IniStorer* GetIniStorer() const { return ini_storer_.get(); }
  EnvironmentStorer* GetEnvironmentStorer() const { return environment_storer_.get(); }
  mfc::CArchive* GetArchive() const { return archive_.get(); }
  bool IsEnabled() const { return enabled_; }

 private:
  bool OpenFile(bool for_writing);
  bool CreateFile();
  // Creates the file at `path`; the Win32 error, 0 on success.
  std::uint32_t CreateAt(const std::string& path);
  bool ProcessUndoHeader(bool for_writing);
  void MakeStorage();
  bool InsertOption(UndoOptionNode& node, const OptionCommand& option, std::size_t level);
  // Adds a new option node below `parent`, recording and linking it when insert-records is set.
  UndoOptionNode* AddNode(UndoOptionNode& parent, std::unique_ptr<OptionCommand> option);
  // Reads the object at `position` (null when it is none or not an option).
  std::unique_ptr<OptionCommand> ReadOptionAt(std::int64_t position);
  void LoadLinkedTree(std::int64_t root_position);
  void LoadSection();
  void WriteSection();
  // The start positions of the records of the option whose record starts at `position`.
  std::vector<std::int64_t> ScanOptionRecords(std::int64_t position);
  void UndoRecordAt(std::int64_t position);
  void MarkUndone(const OptionCommand& option);
  void WriteTreeXML(XMLArchive& archive, UndoOptionNode& node, bool recurse);
  // Selections by option path, each found from the root.
  void ReadTreeXML(XMLArchive& archive, bool recurse);
  // A tree command gets the executor and undo storage, and a status that counts no step.
  void Adopt(OptionCommand& option);
  static void Warn(unsigned text);

  std::string path_;
  bool self_extracting_ = false;
  std::unique_ptr<TalvoraFile> file_;
  std::unique_ptr<mfc::CArchive> archive_;
  OptionCommand* current_ = nullptr;
  bool enabled_ = true;
  std::unique_ptr<UndoStorage> storage_;
  bool header_done_ = false;
  std::unique_ptr<RegistryStorer> registry_storer_;
  std::unique_ptr<IniStorer> ini_storer_;
  std::unique_ptr<FileStorer> file_storer_;
  std::unique_ptr<EnvironmentStorer> environment_storer_;
  ExecutorThread* executor_ = nullptr;
  StatusPtr status_;
  std::unique_ptr<UndoOptionNode> root_;
  bool insert_records_ = true;
  std::uint32_t option_count_ = 0;
  std::int64_t section_position_ = -1;
  std::int64_t header_position_ = -1;
  bool written_ = false;
};

#endif  // ENGINE_STORAGE_UNDO_RECORDER_H_
