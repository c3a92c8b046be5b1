/*
 * Walks the settings tree and, at each node not yet selected, looks for the children that stand
 * for an application's parts. A part is selected when the option map holds its flag for that
 * application. Selections are only added, and the tree's states are recomputed once at the end.
 */
#include "engine/settings/application_option_merger_process.h"

#include "engine/storage/engine_strings.h"

namespace {

constexpr int kRunOnCallersThread = 3;
constexpr win::UINT kApplicationString = 9669;
constexpr win::UINT kSettingsString = 9670;
constexpr win::UINT kDocumentsString = 9638;

}  // namespace

ApplicationOptionMergerProcess::ApplicationOptionMergerProcess(
    const ShareableReferenceCounterPtr<SettingsTree>& tree,
    const ApplicationOptionMap& map)
    : ExecStatusProcess(kRunOnCallersThread, StatusPtr()), tree_(tree), map_(map) {}

ApplicationOptionMergerProcess::~ApplicationOptionMergerProcess() = default;

bool ApplicationOptionMergerProcess::Execute() {
  ExecTalvoraProcess::Execute();
  const std::pair<win::UINT, std::uint32_t> categories[] = {
      {kApplicationString, 1}, {kSettingsString, 2}, {kDocumentsString, 4}};
  for (SettingsTree::Walker walker(&tree_->GetRoot()); !walker.AtEnd(); walker.Advance()) {
    SettingsTree::Node& node = *walker.Get();
    // Only the merging at this node is skipped; the walk still goes on below it.
    if (node.item.GetState() == SettingsObject::Selected)
      continue;
    for (const auto& [name, bit] : categories)
      MergeCategory(node, LoadEngineString(name), bit);
  }
  tree_->UpdateStates();
  succeeded_ = true;
  return true;
}

void ApplicationOptionMergerProcess::MergeCategory(SettingsTree::Node& node,
                                                   const std::string& category,
                                                   std::uint32_t bit) {
  for (const auto& child : node.children) {
    if (!SettingsObject::NameEquals(child->item.GetName(), category))
      continue;
    const std::string& path = child->item.GetDetectedFile();
    if (path.empty())
      return;
    // An entry for the full path decides alone, even if it lacks the bit. Otherwise
    // "C:\Apps\a.exe" is looked up as "a.exe"; without a backslash, npos + 1 wraps to 0 and the
    // whole text is used.
    const ApplicationOptionObject* option = map_.Find(path);
    if (!option)
      option = map_.Find(path.substr(path.find_last_of('\\') + 1));
    // Flags 5, for example, select the parts with bits 1 and 4 and leave the one with bit 2 as it
    // was.
    if (option && (option->GetFlags() & bit))
      SelectSubtree(*child);
    return;
  }
}

void ApplicationOptionMergerProcess::SelectSubtree(SettingsTree::Node& node) {
  for (SettingsTree::Walker walker(&node); !walker.AtEnd(); walker.Advance())
    walker.Get()->item.SetState(SettingsObject::Selected);
}
