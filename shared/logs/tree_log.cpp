/*
 * Gathers messages in a tree made by an installed factory and appends the tree's lines to the
 * log's file on closing. WriteLine changes only memory, and DeleteFile clears the tree but leaves
 * the file alone. The tree is made when first needed; until a factory is installed, messages are
 * dropped and closing writes nothing.
 */
#include "shared/logs/tree_log.h"

#include <mutex>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/stdio_file.h"
#include "shared/logs/event_log.h"
#include "shared/logs/log_message_tree.h"

namespace {

struct Factory {
  std::mutex mutex;
  TreeLog::TreeFactory make;
};

Factory& TheFactory() {
  static Factory& factory = *new Factory;
  return factory;
}

}  // namespace

void TreeLog::SetMessageTreeFactory(TreeFactory factory) {
  std::lock_guard guard(TheFactory().mutex);
  TheFactory().make = std::move(factory);
}

TreeLog::TreeLog() = default;

TreeLog::TreeLog(const std::string& path, bool load) {
  SetPath(path);
  if (!load)
    return;
  Lock lock(*this);
  mfc::CStdioFile file;
  if (file.Open(GetFilePath().GetString(), kReadFlags)) {
    mfc::CArchive archive(&file, mfc::CArchive::load, 4096);
    archive.Close();
    file.Close();
  }
}

TreeLog::~TreeLog() = default;

void TreeLog::SetContext(const std::string& context) {
  Lock lock(*this);
  context_ = NormalizeLogContext(context);
}

std::string TreeLog::GetContext() const {
  Lock lock(*this);
  return context_;
}

// The log's lock is taken before the factory's mutex. Without a factory the result is null and the
// next call tries again; the tree stays owned by the log.
LogMessageTree* TreeLog::GetMessageTree() {
  Lock lock(*this);
  if (!tree_) {
    std::lock_guard guard(TheFactory().mutex);
    if (TheFactory().make)
      tree_ = TheFactory().make();
  }
  return tree_.get();
}

bool TreeLog::DeleteFile() {
  Lock lock(*this);
  if (LogMessageTree* tree = GetMessageTree())
    tree->Clear();
  return true;
}

// Returns true on every path, so a caller does not learn of a failed open or write.
bool TreeLog::CloseFile() {
  Lock lock(*this);
  const std::string path = GetFilePath().GetString();
  LogMessageTree* tree = GetMessageTree();
  if (path.empty() || !tree)
    return true;
  FilePath(GetFilePath().GetParent()).CreateDirectory();
  mfc::CStdioFile file;
  if (!file.Open(path, kOpenFlags) && !file.Open(path, kCreateFlags))
    return true;
  try {
    // Earlier contents are kept; the tree's lines go after them.
    file.SeekToEnd();
    mfc::CArchive archive(&file, mfc::CArchive::store, 4096);
    tree->WriteLines(archive);
    // The archive is closed first, because its buffer still has to be flushed into the open file.
    archive.Close();
    file.Close();
  } catch (const mfc::CException&) {
    // Abort closes the file without throwing, unlike Close.
    file.Abort();
  }
  return true;
}

bool TreeLog::WriteHexDump(const void*, std::size_t) {
  return false;
}

bool TreeLog::WriteLine(const std::string& text) {
  Lock lock(*this);
  // A message needs a context to find its group, so one without is refused.
  if (text.empty() || context_.empty())
    return false;
  if (LogMessageTree* tree = GetMessageTree())
    tree->AddLogMessage(context_, text, GetIndent());
  return true;
}
