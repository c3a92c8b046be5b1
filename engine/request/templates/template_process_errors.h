// What the template processes make of an exception that escaped one of their steps.
#ifndef ENGINE_REQUEST_TEMPLATES_TEMPLATE_PROCESS_ERRORS_H_
#define ENGINE_REQUEST_TEMPLATES_TEMPLATE_PROCESS_ERRORS_H_

#include <exception>
#include <string>

#include "platform/win/types.h"

// Writes "archive exception = <cause>" or "file exception = <cause>" to the debug log (level 1)
// and answers the status error: the file exception's system error, else `fallback`.
win::DWORD LogTemplateException(const std::exception_ptr& thrown, win::DWORD fallback);

// Writes a line to the debug log at `level`.
void LogTemplateLine(const std::string& line, int level);

#endif  // ENGINE_REQUEST_TEMPLATES_TEMPLATE_PROCESS_ERRORS_H_
