/*
 * Turns an escaped exception into a log line and an error code by rethrowing it and catching it by
 * type.
 */
#include "engine/request/templates/template_process_errors.h"

#include <string>

#include "platform/mfc/exception.h"
#include "shared/logs/log_manager.h"

void LogTemplateLine(const std::string& line, int level) {
  if (LogManager* logs = LogManager::GetInstance())
    logs->GetDebugLog().Write(line, level);
}

win::DWORD LogTemplateException(const std::exception_ptr& thrown, win::DWORD fallback) {
  try {
    std::rethrow_exception(thrown);
  } catch (const mfc::CArchiveException& e) {
    LogTemplateLine("archive exception = " + std::to_string(e.m_cause), 1);
  } catch (const mfc::CFileException& e) {
    LogTemplateLine("file exception = " + std::to_string(e.m_cause), 1);
    // Zero or a negative value is no usable system error, so the fallback is returned instead.
    if (e.m_lOsError > 0)
      return static_cast<win::DWORD>(e.m_lOsError);
  } catch (...) {
  }
  return fallback;
}
