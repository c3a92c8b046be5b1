// Shows a status object's progress: on a terminal one line redrawn in place (a bar, the percent
// and the status text), elsewhere one plain line each time the status text changes. Events may
// come from any thread.
#ifndef TOOLS_KYVENGINE_PROGRESS_PRINTER_H_
#define TOOLS_KYVENGINE_PROGRESS_PRINTER_H_

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/com/com_ptr.h"
#include "shared/process/talvora_status_interface.h"

class ProgressPrinter {
 public:
  ProgressPrinter(win::ComPtr<ITalvoraStatus> status, std::FILE* output, bool terminal);

  // Called for each event of the status.
  void OnEvent(win::DISPID id);
  // Ends a line left open on the terminal.
  void Close();

 private:
  std::string Text();
  int Percent();

  win::ComPtr<ITalvoraStatus> status_;
  std::FILE* output_;
  bool terminal_;
  std::mutex mutex_;
  std::string last_text_;
  bool line_open_ = false;
};

#endif  // TOOLS_KYVENGINE_PROGRESS_PRINTER_H_
