/*
 * Holds an executor's settings trees, one per kind, and fills each on request through GetTree. A
 * source detects its items with a process from the registered factory; a connected destination
 * fetches them from the other machine in three exchanges. A waiting template tree is then merged
 * in. The trees' document extension items and the file tree's filter list mirror each other:
 * SyncDocumentFilters writes items to the list and ReadDocumentFilters sets items from it. Option
 * observers call back into the manager, so their registrations must end before it does.
 */
#include "engine/settings/settings_tree_manager.h"

#include <mutex>
#include <utility>

#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/image_list_protocol.h"
#include "engine/files/file_tree_filter.h"
#include "engine/files/file_tree_filter_list.h"
#include "engine/files/file_tree_manager.h"
#include "engine/kyvfile/quor_file_image_list.h"
#include "engine/network/network_command.h"
#include "engine/request/icon_format_parameter_info.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/application_option_merger_process.h"
#include "engine/settings/detect_favrik_migration.h"
#include "engine/settings/detection_protocol.h"
#include "engine/settings/settings_tree_protocol.h"
#include "engine/storage/engine_strings.h"
#include "platform/mfc/archive.h"
#include "platform/win/files.h"
#include "shared/paths/file_path.h"
#include "shared/process/exec_status_process.h"

namespace {

using Node = SettingsTree::Node;

// Indexed by tree kind, so the order must follow the kind constants. A kind added without its
// title would get the id 0.
constexpr win::UINT kTreeTitleStrings[SettingsTreeManager::kKindCount] = {9567, 9568, 9569};
constexpr win::UINT kApplicationItemString = 9669;
constexpr win::UINT kReconcilingString = 9570;

// The detection factory is shared by all managers in the process; hold this lock while reading or
// replacing it.
std::mutex g_detection_lock;
// A static inside the function is constructed on first use, so setting the factory does not depend
// on the initialisation order of other globals.
SettingsTreeManager::DetectionFactory& DetectionFactoryOf() {
  static SettingsTreeManager::DetectionFactory factory;
  return factory;
}

// The folder below the scripts folder whose scripts detect a tree's items.
std::string DetectionFolderOf(std::int32_t kind) {
  switch (kind) {
    case SettingsTreeManager::kSystem:
      return ExecutorScriptState::kSystemScriptsFolder;
    case SettingsTreeManager::kApplication:
      return ExecutorScriptState::kApplicationScriptsFolder;
    // The guided-migration kind ends up here: its detection is given an empty folder name.
    default:
      return {};
  }
}

// A folder passes as well, and a path whose attributes cannot be read for any reason counts as
// missing.
bool FileExists(const FilePath& path) {
  return win::GetFileAttributes(path.GetString().c_str()) != win::INVALID_FILE_ATTRIBUTES;
}

}  // namespace

class SettingsTreeManager::OptionObserver : public OptionsManager::OptionObserver {
 public:
  using Handler = void (SettingsTreeManager::*)(bool on);
  // Both observed options use this class; the member function passed in decides what a change
  // does.
  OptionObserver(SettingsTreeManager& manager, Handler handler)
      : manager_(manager), handler_(handler) {}

  void OnChanged(OptionsManager&,
                 const std::string&,
                 const OptionsManager::OptionInfo& info) override {
    (manager_.*handler_)(info.flag);
  }
  // The manager must not unregister from an options manager that is gone.
  void OnOwnerDestroyed(OptionsManager& owner) override {
    if (manager_.options_ == &owner)
      manager_.options_ = nullptr;
  }

 private:
  SettingsTreeManager& manager_;
  Handler handler_;
};

SettingsTreeManager::SettingsTreeManager(ExecutorThread& executor)
    : executor_(executor),
      documents_observer_(
          std::make_unique<OptionObserver>(*this, &SettingsTreeManager::OnDocumentsOptionChanged)),
      orphan_observer_(
          std::make_unique<OptionObserver>(*this, &SettingsTreeManager::OnOrphanOptionChanged)),
      options_(OptionsManager::GetInstance()) {
  for (std::int32_t kind = 0; kind < kKindCount; ++kind)
    trees_[kind] =
        SettingsTreePtr(new SettingsTree(LoadEngineString(kTreeTitleStrings[kind]), kind));
  // Without an options manager nothing is observed, and the destructor has nothing to unregister.
  if (options_) {
    options_->Register(option_names::kIgnoreDocumentExtensions, documents_observer_.get());
    options_->Register(option_names::kUseOrphanAccountProfiles, orphan_observer_.get());
  }
}

// The options manager was given raw pointers to the observers. Unregistering in the destructor's
// body happens while they still exist, since members are destroyed only afterwards.
SettingsTreeManager::~SettingsTreeManager() {
  if (options_) {
    options_->Unregister(option_names::kIgnoreDocumentExtensions, documents_observer_.get());
    options_->Unregister(option_names::kUseOrphanAccountProfiles, orphan_observer_.get());
  }
}

void SettingsTreeManager::SetDetectionFactory(DetectionFactory factory) {
  std::lock_guard<std::mutex> guard(g_detection_lock);
  DetectionFactoryOf() = std::move(factory);
}

// Returns the tree as it stands without building it; a kind out of range gives null.
SettingsTreePtr SettingsTreeManager::GetCurrentTree(std::int32_t kind) const {
  if (kind < 0 || kind >= kKindCount)
    return SettingsTreePtr();
  return trees_[kind];
}

// Created empty on first request. GetTree merges it only if it has been marked as built by then.
SettingsTreePtr SettingsTreeManager::GetTemplateTree(std::int32_t kind) {
  if (kind < 0 || kind >= kKindCount)
    return SettingsTreePtr();
  if (!template_trees_[kind])
    template_trees_[kind] = SettingsTreePtr(new SettingsTree(std::string(), kSystem));
  return template_trees_[kind];
}

void SettingsTreeManager::SetApplicationOptionMap(const ApplicationOptionMapPtr& map) {
  // Null forgets the options gathered so far. Any other map is merged into the manager's own, so
  // successive calls add up, and the whole collection is then applied to the guided-migration
  // tree.
  if (!map) {
    application_options_ = ApplicationOptionMapPtr();
    return;
  }
  if (!application_options_)
    application_options_ = ApplicationOptionMapPtr(new ApplicationOptionMap);
  application_options_->Merge(*map);
  ApplicationOptionMergerProcess merger(trees_[kFavrik], *application_options_);
  merger.Initialize();
  merger.Execute();
  merger.Finish();
}

SettingsTreePtr SettingsTreeManager::GetTree(std::int32_t kind, const StatusPtr& given) {
  StatusPtr status = given;
  if (status)
    status->Reset();
  else
    status = StatusPtr(new Status(0, 100));
  SettingsTreePtr tree = GetCurrentTree(kind);
  if (!tree)
    return tree;
  // An empty guided-migration tree on an unconnected machine is built again at each request, even
  // if marked as built. If detection found nothing, the next call tries again; once there is a
  // child, the tree is returned as it is.
  const bool empty_guided =
      kind == kFavrik && tree->GetRoot().children.empty() && !executor_.IsConnected();
  if (tree->IsBuilt() && !empty_guided)
    return tree;
  // Marked first, so that a request made during the build does not start another one.
  tree->SetBuilt(true);
  Build(kind, status);

  bool changed = false;
  SettingsTreePtr& from_template = template_trees_[kind];
  // Reached only in a call that has just built the tree, because a tree already built was returned
  // above. The template is emptied once its content has been merged.
  if (from_template && from_template->IsBuilt()) {
    tree->Merge(*from_template, true, false);
    from_template->Clear();
    FileTreeFilterList& filters = executor_.GetFileTreeManager().GetFilterList();
    // The order matters: selected extension items first add their filters to the list, then the
    // items are set from the list. Reading first would unselect merged items whose filters are not
    // in the list yet.
    SyncDocumentFilters(filters, false, false);
    ReadDocumentFilters(filters);
    changed = true;
  }
  if (changed)
    SendStates(tree->GetRoot());
  return tree;
}

std::string SettingsTreeManager::GetDetectionFolder(std::int32_t kind) {
  return DetectionFolderOf(kind);
}

std::unique_ptr<ExecStatusProcess> SettingsTreeManager::MakeDetection(ExecutorThread& executor,
                                                                      std::int32_t kind,
                                                                      const std::string& folder,
                                                                      const StatusPtr& status) {
  // The factory is copied under the lock and called outside it, so a slow factory blocks nobody
  // and one that calls SetDetectionFactory does not deadlock. With no factory the result is null
  // and Build leaves the tree alone.
  DetectionFactory factory;
  {
    std::lock_guard<std::mutex> guard(g_detection_lock);
    factory = DetectionFactoryOf();
  }
  if (!factory)
    return nullptr;
  return factory(executor, kind, folder, status);
}

void SettingsTreeManager::Build(std::int32_t kind, const StatusPtr& status) {
  // A destination takes its trees from the other machine or from the KYV file it reads; only
  // the guided-migration tree of an unconnected one lists this machine's applications.
  if (executor_.GetFlag(ExecutorThread::kDestinationSide)) {
    if (executor_.IsConnected()) {
      FetchFromOtherMachine(kind, status);
      return;
    }
    // For the other kinds an unconnected destination detects nothing here; SerializeTrees can fill
    // those trees from an archive.
    if (kind != kFavrik)
      return;
    DetectFavrikMigration detection(executor_, status);
    if (!detection.Initialize())
      return;
    // The wait is skipped if the thread did not start, but Finish is called either way. Only a
    // failed Initialize leaves without it.
    if (detection.StartThread())
      detection.WaitPumpingMessages();
    detection.Finish();
    return;
  }
  std::unique_ptr<ExecStatusProcess> detection =
      MakeDetection(executor_, kind, DetectionFolderOf(kind), status);
  if (!detection)
    return;
  status->SetJoinStatusText("\r");
  if (!detection->Initialize())
    return;
  if (detection->StartThread())
    detection->WaitPumpingMessages();
  detection->Finish();
}

void SettingsTreeManager::FetchFromOtherMachine(std::int32_t kind, const StatusPtr& status) {
  status->SetStatusText(LoadEngineString(kReconcilingString));
  const StatusPtr step = status->CreateChildStatus(true);
  // Sends with a command that finishes a status of its own at the exchange's end and waits for
  // that, keeping this thread's messages flowing. A failed exchange cancels the status.
  const auto exchange = [&](QuorProtocol& protocol, const auto& send) {
    // Each exchange gets its own one-step status. The command is given only a raw pointer to it,
    // so it has to live until the wait is over.
    const StatusPtr ended(new Status(0, 1));
    NetworkCommand done(ended.get());
    const bool sent = send(&done);
    // If nothing was sent, no reply will complete the command, and waiting would never end.
    if (sent)
      done.Wait();
    const StatusPtr& outcome = protocol.GetStatus();
    if (!sent || outcome->IsCancelled() || outcome->HasError())
      status->SetCancelled(true);
    // The protocols report to this shared step, so it is cleared for the next exchange only after
    // the outcome has been read.
    step->Reset();
    return !status->IsCancelled();
  };
  // The order is fixed: the other machine detects its items first, then they are requested, then
  // their images. The first failure ends the sequence.
  DetectionProtocol detection(step);
  if (!exchange(detection, [&](const NetworkCommand* done) {
        // GetTree has already refused kinds outside 0 to 2, so the value fits in a byte.
        return detection.RequestDetection(done, static_cast<std::uint8_t>(kind));
      }))
    return;
  SettingsTree& tree = *trees_[kind];
  SettingsTreeProtocol items(executor_, step);
  if (!exchange(items, [&](const NetworkCommand* done) {
        return items.RequestItems(done, tree.GetRoot(), false);
      }))
    return;
  QuorFileImageList icons(false, false);
  icons.Create();
  ImageListProtocol images(step);
  if (!exchange(images,
                [&](const NetworkCommand* done) { return images.RequestImageList(done, &icons); }))
    return;
  // The images are collected in a separate list, so a failed image exchange leaves the executor's
  // list untouched.
  executor_.GetFileImageList().MergeFrom(icons);
  tree.ResetIcons();
}

void SettingsTreeManager::ClearTrees() {
  for (SettingsTreePtr& tree : trees_)
    tree->Clear();
}

// Sends children before their parent and stops at the first failure. On a machine that cannot
// send, the first leaf reached returns false and ends the whole recursion, so nothing is sent.
bool SettingsTreeManager::SendStates(SettingsTree::Node& node) {
  for (auto& child : node.children) {
    if (!SendStates(*child))
      return false;
  }
  // Only a connected destination tells the other machine; nothing else can be sent.
  if (!executor_.GetFlag(ExecutorThread::kDestinationSide) || !executor_.IsConnected())
    return false;
  SettingsTreeProtocol protocol(executor_);
  return protocol.SendState(node);
}

bool SettingsTreeManager::IgnoresDocumentExtensions() const {
  OptionsManager* options = OptionsManager::GetInstance();
  return options && options->GetBoolOption(option_names::kIgnoreDocumentExtensions);
}

void SettingsTreeManager::SyncDocumentFilters(FileTreeFilterList& filters,
                                              bool remove,
                                              bool force) {
  // While extensions are ignored, items do not touch the list. The force flag is for the removal
  // made when that option is switched on, which this test would otherwise prevent.
  if (!force && IgnoresDocumentExtensions())
    return;
  for (std::int32_t kind : {kApplication, kFavrik}) {
    SettingsTree& tree = *trees_[kind];
    if (!tree.IsBuilt())
      continue;
    for (SettingsTree::Walker walker(&tree.GetRoot()); !walker.AtEnd(); walker.Advance()) {
      Node& node = *walker.Get();
      if (!IsDocumentExtensionItem(node) || node.item.GetState() != SettingsObject::Selected)
        continue;
      ShareableReferenceCounterPtr<FileTreeFilter> filter = MakeDocumentFilter(node);
      // Only Selected items count in either direction. The filter that AddUnique returns is the
      // one marked as selected, since the list may already hold an equal one.
      if (remove)
        filters.RemoveSame(*filter);
      else
        filters.AddUnique(filter)->SetSelected(true);
    }
  }
}

bool SettingsTreeManager::ReadDocumentFilters(FileTreeFilterList& filters) {
  if (IgnoresDocumentExtensions())
    return false;
  bool any_changed = false;
  for (std::int32_t kind : {kApplication, kFavrik}) {
    SettingsTree& tree = *trees_[kind];
    if (!tree.IsBuilt())
      continue;
    bool changed = false;
    for (SettingsTree::Walker walker(&tree.GetRoot()); !walker.AtEnd(); walker.Advance()) {
      Node& node = *walker.Get();
      if (!IsDocumentExtensionItem(node))
        continue;
      const ShareableReferenceCounterPtr<FileTreeFilter> filter = MakeDocumentFilter(node);
      // An item is Selected only if the first equal filter in the list is selected; a missing or
      // unselected filter leaves it Unselected. With "*.txt" in the list but not selected, the
      // item ".txt" becomes Unselected.
      SettingsObject::State state = SettingsObject::Unselected;
      for (const auto& held : filters.GetFilters()) {
        if (FileTreeFilter::IsSameAs(*held, *filter)) {
          if (held->IsSelected())
            state = SettingsObject::Selected;
          break;
        }
      }
      if (node.item.GetState() != state) {
        node.item.SetState(state);
        changed = true;
      }
    }
    // Done once per tree after the walk, and only if a state really changed.
    if (changed)
      tree.UpdateStates();
    any_changed |= changed;
  }
  return any_changed;
}

void SettingsTreeManager::SerializeTrees(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    // Loading reads the trees in this same order, so the order of kinds is part of the format.
    // Before writing, application icons are assigned as paths and guided-migration icons as
    // images; the system tree gets no such step.
    for (std::int32_t kind = 0; kind < kKindCount; ++kind) {
      if (kind != kSystem) {
        IconFormatParameterInfo icons;
        icons.SetImageList(&executor_.GetFileImageList());
        icons.SetFormat(kind == kApplication ? IconFormatParameterInfo::kPath
                                             : IconFormatParameterInfo::kImage);
        trees_[kind]->AssignIcons(true, icons);
      }
      trees_[kind]->Serialize(archive);
    }
    return;
  }
  for (SettingsTreePtr& tree : trees_) {
    tree->Serialize(archive);
    if (!tree->IsGuidedMigration())
      DisableMissingScripts(*tree);
  }
}

void SettingsTreeManager::DisableMissingScripts(SettingsTree& tree) {
  // Relative script paths are relative to the tree's own scripts folder, as the evaluators that
  // run them take them.
  const std::string scripts_folder = executor_.GetScriptState().GetTreeScriptsFolder(tree);
  bool changed = false;
  for (SettingsTree::Walker walker(&tree.GetRoot()); !walker.AtEnd(); walker.Advance()) {
    SettingsObject& item = walker.Get()->item;
    FilePath script(item.GetScriptPath());
    if (script.GetKind() == FilePath::kRelative)
      script = FilePath(FilePath(scripts_folder), item.GetScriptPath());
    FilePath compiled(script);
    compiled.SetExtension(ExecutorScriptState::kCompiledScriptExtension);
    // Either file is enough: an item stays available with just its compiled script, looked for
    // beside the source under the same name with the other extension.
    if (FileExists(script) || FileExists(compiled))
      continue;
    // Disabling the item keeps an evaluator from running it, whatever its state is set to later.
    item.SetEnabled(false);
    item.SetState(SettingsObject::Unavailable);
    changed = true;
  }
  if (changed)
    tree.UpdateStates();
}

void SettingsTreeManager::OnDocumentsOptionChanged(bool on) {
  // Only switching the option on acts here, removing the filters of the selected extension items.
  // Force is needed because the option is already on.
  if (on)
    SyncDocumentFilters(executor_.GetFileTreeManager().GetFilterList(), true, true);
}

void SettingsTreeManager::OnOrphanOptionChanged(bool) {
  OnAccountProfilesChanged();
}

// With the readable-local flag set the trees keep their content; the orphan profile folders are
// updated in both cases.
void SettingsTreeManager::OnAccountProfilesChanged() {
  if (!executor_.GetFlag(ExecutorThread::kReadableLocal))
    ClearTrees();
  executor_.GetFileTreeManager().UpdateOrphanProfileFolders();
}

std::string GetApplicationItemName() {
  return LoadEngineString(kApplicationItemString);
}

bool IsDocumentExtensionItem(const SettingsTree::Node& node) {
  const std::string& name = node.item.GetName();
  // The empty test must come before the first character is read, and the parent test covers the
  // root. Below the documents item ".txt" qualifies and "txt" does not; ".txt" under another
  // parent does not either.
  return !name.empty() && name[0] == '.' && node.parent &&
         node.parent->item.GetName() == GetDocumentsItemName();
}

// The item ".txt" gives the pattern "*.txt", subfolders included. Each call makes a new object, so
// callers find it in a list by comparing content, not pointers.
ShareableReferenceCounterPtr<FileTreeFilter> MakeDocumentFilter(const SettingsTree::Node& node) {
  ShareableReferenceCounterPtr<FileTreeFilter> filter(new FileTreeFilter());
  filter->SetMatch("*" + node.item.GetName());
  filter->SetIncludeSubfolders(true);
  return filter;
}
