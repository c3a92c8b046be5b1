// The option tree of the undo recorder: inserting options while recording, loading the tree
// back for undoing, its XML form and the selection.
#include <unordered_set>

#include "engine/executor/executor_command.h"
#include "engine/settings/option_command.h"
#include "engine/storage/undo_log.h"
#include "engine/storage/undo_recorder.h"
#include "engine/storage/undo_storage.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "shared/files/talvora_file.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_archive_exception.h"

namespace {

constexpr unsigned kInvalidFileString = 9801;
constexpr char kUndoCommandElement[] = "UndoCommand";
constexpr char kSubTreeElement[] = "SubTree";

// The paths of the levels of `path`, the first level first.
std::vector<std::string> LevelPaths(const SettingsPath& path) {
  // Climbs from the full path to its first level, so the list is built deepest first and reversed
  // on return. Three levels are collected as 3, 2, 1 and returned as 1, 2, 3, each entry being the
  // whole path down to that level. An empty path adds no entry.
  std::vector<std::string> levels;
  SettingsPath level = path;
  while (level.HasRemainder()) {
    levels.push_back(level.GetString());
    level = SettingsPath(level.GetParent());
  }
  if (!level.IsEmpty())
    levels.push_back(level.GetString());
  return {levels.rbegin(), levels.rend()};
}

// Looks at direct children only and compares whole paths, not the last name alone.
UndoOptionNode* FindChild(UndoOptionNode& node, const std::string& path) {
  for (auto& child : node.children) {
    if (child->option->GetPath().GetString() == path)
      return child.get();
  }
  return nullptr;
}

// Hidden from the user once undone, unless options may be undone again.
bool IsOffered(const OptionCommand& option) {
  return !option.IsUndone() || IsMultipleUndoAllowed();
}

}  // namespace

// Gives an option what it needs before it is recorded or undone. The storage is passed as a plain
// pointer that the recorder still owns. Without a status of the recorder's own, each option gets a
// fresh one.
void UndoRecorder::Adopt(OptionCommand& option) {
  option.SetExecutor(executor_);
  option.SetUndoStorage(storage_.get());
  option.SetStatus(status_ ? status_ : StatusPtr(new Status(0, 100)));
}

// Makes the root on the first call and then files the option below it. While commands are only
// being counted it reports success and changes nothing.
bool UndoRecorder::AddOption(const OptionCommand& option) {
  if (ExecutorCommand::IsCounting())
    return true;
  if (!root_) {
    // With recording off a root is not made here, so the loaders set root_ before they add
    // options.
    if (!insert_records_)
      return false;
    auto root = std::make_unique<OptionCommand>(executor_, std::string());
    Adopt(*root);
    if (!archive_ && !OpenArchive(true))
      return false;
    // The root is attached only once it has been recorded; after a failure root_ stays empty and
    // the next call tries again.
    if (!RecordCommand(*root))
      return false;
    root_ = std::make_unique<UndoOptionNode>();
    root_->option = std::move(root);
    current_ = root_->option.get();
  }
  return InsertOption(*root_, option, 0);
}

// Goes down one level per call and creates missing parents from their path alone. For a
// three-level path in an empty tree, two such parents are made and then a clone of the option; the
// caller keeps its own object. A path without levels is refused.
bool UndoRecorder::InsertOption(UndoOptionNode& node,
                                const OptionCommand& option,
                                std::size_t level) {
  const std::vector<std::string> levels = LevelPaths(option.GetPath());
  if (level >= levels.size())
    return false;
  const std::string& prefix = levels[level];
  if (level + 1 < levels.size()) {
    UndoOptionNode* child = FindChild(node, prefix);
    if (!child) {
      child = AddNode(node, std::make_unique<OptionCommand>(executor_, prefix));
      if (!child)
        return false;
    }
    return InsertOption(*child, option, level + 1);
  }
  // A path can be in the tree once, and a parent made only to hold a child already takes its
  // place.
  if (FindChild(node, prefix))
    return false;
  return AddNode(node, option.Clone()) != nullptr;
}

// Records first and attaches afterwards, so a failed record leaves the tree as it was. While
// loading, insert_records_ is off and only the tree in memory grows.
UndoOptionNode* UndoRecorder::AddNode(UndoOptionNode& parent,
                                      std::unique_ptr<OptionCommand> option) {
  Adopt(*option);
  if (insert_records_) {
    const bool as_sibling = !parent.children.empty();
    // Sets the option the new record is linked from: the parent for its first child, the last
    // sibling for later ones. With children A and B, B hangs on A.
    current_ = as_sibling ? parent.children.back()->option.get() : parent.option.get();
    if (!RecordTreeCommand(*option, as_sibling))
      return nullptr;
  }
  auto node = std::make_unique<UndoOptionNode>();
  node->option = std::move(option);
  parent.children.push_back(std::move(node));
  return parent.children.back().get();
}

// A path without levels gives back the starting node itself.
UndoOptionNode* UndoRecorder::FindOption(const std::string& path, UndoOptionNode* node) {
  if (!node)
    return nullptr;
  for (const std::string& level : LevelPaths(SettingsPath(path))) {
    node = FindChild(*node, level);
    if (!node)
      return nullptr;
  }
  return node;
}

// A parent is handled before its children are, so a selection reaches every depth below it. A
// child selected on its own stays selected under an unselected parent.
void UndoRecorder::PropagateSelection() {
  if (!root_)
    return;
  std::vector<UndoOptionNode*> pending{root_.get()};
  while (!pending.empty()) {
    UndoOptionNode* node = pending.back();
    pending.pop_back();
    for (auto& child : node->children) {
      if (node->option->IsSelected())
        child->option->SetSelected(true);
      pending.push_back(child.get());
    }
  }
}

// Positions come from the file, so one inside or before the header, or at or past the end, is
// refused before seeking.
std::unique_ptr<OptionCommand> UndoRecorder::ReadOptionAt(std::int64_t position) {
  const auto length = static_cast<std::int64_t>(file_->GetLength64());
  if (position < header_position_ + static_cast<std::int64_t>(kUndoHeaderSize) ||
      position >= length) {
    throw mfc::CArchiveException(mfc::CArchiveException::badIndex);
  }
  // The archive buffers what it reads; without the flush it would go on from old bytes instead of
  // the new position.
  archive_->Flush();
  file_->Seek64(position, mfc::CFile::begin);
  OptionCommand* read = nullptr;
  *archive_ >> read;
  if (!read)
    throw mfc::CArchiveException(mfc::CArchiveException::badIndex);
  std::unique_ptr<OptionCommand> option(read);
  Adopt(*option);
  return option;
}

bool UndoRecorder::LoadTree() {
  if (!archive_ && !OpenArchive(false))
    return false;
  // Loading reuses AddOption(), which would otherwise record each loaded option a second time.
  insert_records_ = false;
  root_.reset();
  current_ = nullptr;
  bool loaded = true;
  try {
    // A written section is preferred; without one the tree is rebuilt from the links, starting at
    // the record right after the header.
    if (section_position_ != -1)
      LoadSection();
    else
      LoadLinkedTree(header_position_ + static_cast<std::int64_t>(kUndoHeaderSize));
  } catch (const mfc::CArchiveException&) {
    loaded = false;
  } catch (const mfc::CFileException&) {
    loaded = false;
  }
  insert_records_ = true;
  if (!loaded) {
    root_.reset();
    Warn(kInvalidFileString);
  }
  return loaded;
}

void UndoRecorder::LoadSection() {
  root_ = std::make_unique<UndoOptionNode>();
  root_->option = ReadOptionAt(section_position_);
  for (std::uint32_t i = 1; i < option_count_; ++i) {
    OptionCommand* read = nullptr;
    *archive_ >> read;
    if (!read)
      throw mfc::CArchiveException(mfc::CArchiveException::badIndex);
    std::unique_ptr<OptionCommand> option(read);
    Adopt(*option);
    AddOption(*option);
  }
}

void UndoRecorder::LoadLinkedTree(std::int64_t root_position) {
  root_ = std::make_unique<UndoOptionNode>();
  root_->option = ReadOptionAt(root_position);
  // An undone root leaves a tree with no children.
  if (!IsOffered(*root_->option))
    return;
  // Pre-order over the links, each record once: a loop ends the load as damage.
  std::unordered_set<std::int64_t> seen{root_position};
  std::vector<std::int64_t> pending;
  if (root_->option->GetFirstLinkPosition() != ExecutorCommand::kUnsetPosition)
    pending.push_back(root_->option->GetFirstLinkPosition());
  while (!pending.empty()) {
    const std::int64_t position = pending.back();
    pending.pop_back();
    if (!seen.insert(position).second)
      throw mfc::CArchiveException(mfc::CArchiveException::badIndex);
    std::unique_ptr<OptionCommand> option = ReadOptionAt(position);
    // An undone option hides its children and the siblings after it.
    if (!IsOffered(*option))
      continue;
    AddOption(*option);
    // The second link, to the next sibling, is pushed first, so the first link, to the child, is
    // taken first and a whole subtree is loaded before the next sibling.
    if (option->GetSecondLinkPosition() != ExecutorCommand::kUnsetPosition)
      pending.push_back(option->GetSecondLinkPosition());
    if (option->GetFirstLinkPosition() != ExecutorCommand::kUnsetPosition)
      pending.push_back(option->GetFirstLinkPosition());
  }
}

// Writes the tree parents first, in the order LoadSection() expects, then records the count and
// position in the header. The first call appends at the end of the file; later ones write again
// from the same position.
void UndoRecorder::WriteSection() {
  if (!root_ || !header_done_)
    return;
  archive_->Flush();
  if (section_position_ == -1)
    section_position_ = static_cast<std::int64_t>(file_->Seek64(0, mfc::CFile::end));
  else
    file_->Seek64(section_position_, mfc::CFile::begin);
  std::uint32_t count = 0;
  std::vector<UndoOptionNode*> pending{root_.get()};
  while (!pending.empty()) {
    UndoOptionNode* node = pending.back();
    pending.pop_back();
    archive_->WriteObject(node->option.get());
    ++count;
    // Pushed in reverse so that the first child comes off the stack first.
    for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
      pending.push_back(child->get());
  }
  archive_->Flush();
  option_count_ = count;
  const auto end = static_cast<win::LONGLONG>(file_->GetPosition());
  // The header is updated after the section is out, with the count before the position. The file
  // position then returns to the end of the section.
  file_->Seek64(header_position_, mfc::CFile::begin);
  *archive_ << static_cast<win::DWORD>(option_count_) << section_position_;
  archive_->Flush();
  file_->Seek64(end, mfc::CFile::begin);
}

void UndoRecorder::SerializeTreeXML(XMLArchive& archive, UndoOptionNode* node, bool recurse) {
  if (!root_ && !EnsureOpen())
    return;
  if (!node)
    node = root_.get();
  if (!node)
    return;
  // Loading ignores the node passed in, as paths are looked up from the root.
  if (archive.IsLoading()) {
    ReadTreeXML(archive, recurse);
    return;
  }
  XMLArchive::KeepSameNamed keep(archive);
  WriteTreeXML(archive, *node, recurse);
}

void UndoRecorder::SerializeTreeXML(XMLArchive& archive, const OptionCommand& option) {
  if (!IsOffered(option))
    return;
  XMLArchive::KeepSameNamed keep(archive);
  XMLArchive::ElementScope element(archive, kUndoCommandElement);
  // WriteXML() also serves for reading, as ReadTreeXML() shows, so it is not const and the cast is
  // needed here.
  const_cast<OptionCommand&>(option).WriteXML(archive);
}

// Writes the children of the node, not the node itself. A child that is not offered is left out
// with all below it.
void UndoRecorder::WriteTreeXML(XMLArchive& archive, UndoOptionNode& node, bool recurse) {
  for (auto& child : node.children) {
    if (!IsOffered(*child->option))
      continue;
    XMLArchive::ElementScope element(archive, kUndoCommandElement);
    child->option->WriteXML(archive);
    if (!child->children.empty()) {
      // Written even without recursion, so an empty element still shows that the option has
      // children.
      XMLArchive::ElementScope sub_tree(archive, kSubTreeElement);
      if (recurse)
        WriteTreeXML(archive, *child, recurse);
    }
  }
}

// Takes only the selection from the XML; the options themselves must already be in the tree. An
// unknown path throws, and selections set before it remain.
void UndoRecorder::ReadTreeXML(XMLArchive& archive, bool recurse) {
  while (archive.CurrentName() == kUndoCommandElement) {
    XMLArchive::ElementScope element(archive, kUndoCommandElement);
    OptionCommand read;
    read.SetStatus(StatusPtr(new Status(0, 100)));
    // The archive is loading here, so this call fills the temporary option.
    read.WriteXML(archive);
    UndoOptionNode* found = FindOption(read.GetPath().GetString(), root_.get());
    if (!found)
      throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                                win::ERROR_INVALID_DATA);
    found->option->SetSelected(read.IsSelected());
    if (archive.CurrentName() == kSubTreeElement) {
      XMLArchive::ElementScope sub_tree(archive, kSubTreeElement);
      if (recurse)
        ReadTreeXML(archive, recurse);
    }
  }
}
