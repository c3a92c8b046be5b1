// What the tree log needs of the validation message tree, which the engine keeps: the engine
// installs a factory of its trees (TreeLog::SetMessageTreeFactory).
#ifndef SHARED_LOGS_LOG_MESSAGE_TREE_H_
#define SHARED_LOGS_LOG_MESSAGE_TREE_H_

#include <string>

namespace mfc {
class CArchive;
}

class LogMessageTree {
 public:
  virtual ~LogMessageTree() = default;

  // Adds the message below the groups of the context path (components split at '\').
  virtual void AddLogMessage(const std::string& context, const std::string& text, int level) = 0;
  virtual void Clear() = 0;
  // The log-file form: one line per item, indented by tabs, with its level.
  virtual void WriteLines(mfc::CArchive& archive) = 0;
};

#endif  // SHARED_LOGS_LOG_MESSAGE_TREE_H_
