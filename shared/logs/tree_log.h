// TreeLog: the log of validation messages. Each line written becomes a message of the tree under
// the log's context; closing the log appends the whole tree to its file as indented lines.
#ifndef SHARED_LOGS_TREE_LOG_H_
#define SHARED_LOGS_TREE_LOG_H_

#include <functional>
#include <memory>
#include <string>

#include "shared/logs/log.h"

class LogMessageTree;

class TreeLog : public Log {
 public:
  // CFile flags: read, share deny none, text; write, share deny none, no truncate, text; the
  // same with create.
  static constexpr win::UINT kReadFlags = 0x4040;
  static constexpr win::UINT kOpenFlags = 0x6041;
  static constexpr win::UINT kCreateFlags = 0x7041;

  using TreeFactory = std::function<std::unique_ptr<LogMessageTree>()>;
  // Installed by the engine; a tree log made before has its tree made at first use.
  static void SetMessageTreeFactory(TreeFactory factory);

  TreeLog();
  // With `load`, an existing file is opened for reading and closed again; the tree starts empty
  // either way.
  TreeLog(const std::string& path, bool load);
  ~TreeLog() override;

  void SetContext(const std::string& context) override;
  std::string GetContext() const override;
  // Clears the tree; the file is left alone.
  bool DeleteFile() override;
  // Appends the tree to the file; true also when the file cannot be opened.
  bool CloseFile() override;
  bool WriteHexDump(const void* data, std::size_t length) override;
  // False without a text or a context; else the message is added with the entry's level.
  bool WriteLine(const std::string& text) override;

  // The tree, or null while the engine has installed no factory.
  LogMessageTree* GetMessageTree();

 private:
  std::string context_;
  std::unique_ptr<LogMessageTree> tree_;
};

#endif  // SHARED_LOGS_TREE_LOG_H_
