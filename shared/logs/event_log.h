// EventLog: the log whose entries the wizard shows the user. A new file starts with a header
// naming the log's level; each entry is its level word ("Error", "Warning", "Information"), the
// context, the text, each on a line of its own, and an empty line.
#ifndef SHARED_LOGS_EVENT_LOG_H_
#define SHARED_LOGS_EVENT_LOG_H_

#include <string>

#include "shared/logs/file_log.h"

class EventLog : public FileLog {
 public:
  // A context that names a folder (a separator after its first component and at its end) loses
  // the trailing separator.
  void SetContext(const std::string& context) override;
  std::string GetContext() const override;
  // Writes nothing.
  bool WriteHexDump(const void* data, std::size_t length) override;
  bool WriteLine(const std::string& text) override;
  bool WriteHeader() override;

 private:
  std::string context_;
};

// The context as the event and tree logs keep it.
std::string NormalizeLogContext(const std::string& context);

#endif  // SHARED_LOGS_EVENT_LOG_H_
