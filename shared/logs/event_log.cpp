#include "shared/logs/event_log.h"

#include "shared/logs/log_strings.h"
#include "shared/ui/resource_helpers.h"

std::string NormalizeLogContext(const std::string& context) {
  const std::size_t separator = context.find('\\');
  if (separator != std::string::npos && separator > 0 && context.back() == '\\')
    return context.substr(0, context.size() - 1);
  return context;
}

void EventLog::SetContext(const std::string& context) {
  Lock lock(*this);
  context_ = NormalizeLogContext(context);
}

std::string EventLog::GetContext() const {
  Lock lock(*this);
  return context_;
}

bool EventLog::WriteHexDump(const void*, std::size_t) {
  return false;
}

bool EventLog::WriteLine(const std::string& text) {
  Lock lock(*this);
  if (text.empty() || !Open())
    return true;
  return Append(LevelWord(GetIndent()) + "\r\n" + context_ + "\r\n" + text + "\r\n\r\n");
}

bool EventLog::WriteHeader() {
  Lock lock(*this);
  if (!Open())
    return true;
  return Append(FormatString(LoadLogText(kEventLogHeader).c_str(), LevelWord(GetLevel()).c_str()));
}
