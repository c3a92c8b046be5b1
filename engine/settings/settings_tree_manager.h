// SettingsTreeManager: the executor's owner of the three settings trees of a migration (System,
// Application and guided migration). It builds a tree on its first use from the detection
// scripts, lays a template's selection over it, keeps the document-extension items and the
// file-tree filters in step, and writes and reads the trees as the first object box of a KYV
// file.
#ifndef ENGINE_SETTINGS_SETTINGS_TREE_MANAGER_H_
#define ENGINE_SETTINGS_SETTINGS_TREE_MANAGER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/settings/application_option_map.h"
#include "engine/settings/settings_tree.h"
#include "shared/process/status.h"

class ExecStatusProcess;
class ExecutorThread;
class FileTreeFilter;
class FileTreeFilterList;
class OptionsManager;

namespace mfc {
class CArchive;
}  // namespace mfc

using SettingsTreePtr = ShareableReferenceCounterPtr<SettingsTree>;

class SettingsTreeManager {
 public:
  enum Kind : std::int32_t { kSystem = 0, kApplication = 1, kFavrik = 2, kKindCount = 3 };

  // Makes the process that runs the detection scripts of `folder` (below the scripts folder;
  // empty: the scripts folder itself) into the tree of `kind`, reporting to `status`.
  using DetectionFactory =
      std::function<std::unique_ptr<ExecStatusProcess>(ExecutorThread& executor,
                                                       std::int32_t kind,
                                                       const std::string& folder,
                                                       const StatusPtr& status)>;

  // The trees get their titles from the engine's texts; the observers of "Ignore document
  // extensions?" and "Use orphan account profiles?" are registered with the options manager.
  explicit SettingsTreeManager(ExecutorThread& executor);
  SettingsTreeManager(const SettingsTreeManager&) = delete;
  SettingsTreeManager& operator=(const SettingsTreeManager&) = delete;
  virtual ~SettingsTreeManager();

  // The detection that builds a source's trees; none leaves them empty. Process-wide.
  static void SetDetectionFactory(DetectionFactory factory);
  // The script folder of the detection of `kind`; empty for a kind without detection scripts.
  static std::string GetDetectionFolder(std::int32_t kind);
  // The detection the factory makes for the tree of `kind`; null without a factory.
  static std::unique_ptr<ExecStatusProcess> MakeDetection(ExecutorThread& executor,
                                                          std::int32_t kind,
                                                          const std::string& folder,
                                                          const StatusPtr& status);

  // The tree of `kind` as it is; null for a kind out of range.
  SettingsTreePtr GetCurrentTree(std::int32_t kind) const;
  // The template tree of `kind`, made empty on first use.
  SettingsTreePtr GetTemplateTree(std::int32_t kind);
  // The tree of `kind`, built first when it is not; a template's selection is laid over a newly
  // built tree. `status` is reset; with none a private one is used.
  SettingsTreePtr GetTree(std::int32_t kind, const StatusPtr& status);
  // Clears the three trees; each is built again on its next use.
  void ClearTrees();
  // The migrated account profiles changed: the trees are detected again (unless the executor
  // reads a local stored file, whose trees hold what was stored) and the profiles' folders of the
  // file catalog follow.
  void OnAccountProfilesChanged();

  // The application options of the templates loaded so far; null until one brought some.
  const ApplicationOptionMapPtr& GetApplicationOptionMap() const { return application_options_; }
  // Null drops the map; another map is merged into the held one, made on first use, and the
  // held one is laid over the guided-migration tree.
  void SetApplicationOptionMap(const ApplicationOptionMapPtr& map);

  // Sends the states of `node`'s subtree, children first, to the other machine; false at the
  // first that cannot be sent (always without a connected destination).
  bool SendStates(SettingsTree::Node& node);

  // For the selected document-extension items of the built Application and guided-migration
  // trees: adds their filters to `filters` (selected), or takes the same ones out with `remove`.
  // Nothing while "Ignore document extensions?" is on, unless `force`.
  void SyncDocumentFilters(FileTreeFilterList& filters, bool remove, bool force);
  // Selects exactly the document-extension items whose filter `filters` holds selected; whether
  // any item changed. Nothing while "Ignore document extensions?" is on.
  bool ReadDocumentFilters(FileTreeFilterList& filters);

  // Object box 0 of a KYV file: the three trees in kind order. Read items whose script is gone
  // from the scripts folder become disabled and Unavailable.
  void SerializeTrees(mfc::CArchive& archive);

 private:
  class OptionObserver;

  void Build(std::int32_t kind, const StatusPtr& status);
  // A connected destination's tree of `kind` is the other machine's: that machine detects it,
  // then sends its items and its file icons, each step waited for. A step that cannot be sent
  // cancels the status.
  void FetchFromOtherMachine(std::int32_t kind, const StatusPtr& status);
  void OnDocumentsOptionChanged(bool on);
  void OnOrphanOptionChanged(bool on);
  bool IgnoresDocumentExtensions() const;
  // Disables the items of a read tree whose script file and compiled file are both missing.
  void DisableMissingScripts(SettingsTree& tree);

  ExecutorThread& executor_;
  std::array<SettingsTreePtr, kKindCount> trees_;
  std::array<SettingsTreePtr, kKindCount> template_trees_;
  ApplicationOptionMapPtr application_options_;
  std::unique_ptr<OptionObserver> documents_observer_;
  std::unique_ptr<OptionObserver> orphan_observer_;
  // The options manager the observers are registered with; null once it is gone.
  OptionsManager* options_ = nullptr;
};

// The engine's name of an application's own item.
std::string GetApplicationItemName();
// An item named ".ext" below an item with the documents name.
bool IsDocumentExtensionItem(const SettingsTree::Node& node);
// The file-tree filter of a document-extension item: "*" and its name, subfolders included.
ShareableReferenceCounterPtr<FileTreeFilter> MakeDocumentFilter(const SettingsTree::Node& node);

#endif  // ENGINE_SETTINGS_SETTINGS_TREE_MANAGER_H_
