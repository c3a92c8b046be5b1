/*
 * Turns status events into output. OnEvent lets four kinds of event through, reads the text and
 * percent afresh from the status object, and writes them under the mutex that guards last_text_,
 * line_open_ and the output. Close belongs after the last event, since a later one would open the
 * terminal line again.
 */
#include "tools/kyvengine/progress_printer.h"

#include <algorithm>
#include <utility>

#include "platform/com/bstr.h"

namespace {

constexpr int kBarWidth = 30;
// The status text is cut so that the redrawn line fits a common terminal.
constexpr std::size_t kTextWidth = 40;

}  // namespace

ProgressPrinter::ProgressPrinter(win::ComPtr<ITalvoraStatus> status,
                                 std::FILE* output,
                                 bool terminal)
    : status_(std::move(status)), output_(output), terminal_(terminal) {}

std::string ProgressPrinter::Text() {
  win::UniqueBstr text;
  status_->get_StatusText(text.ReleaseAndGetAddressOf());
  return win::BstrToAnsi(text.Get()).value_or(std::string());
}

int ProgressPrinter::Percent() {
  double percent = 0;
  status_->get_PercentComplete(&percent);
  return std::clamp(static_cast<int>(percent), 0, 100);
}

void ProgressPrinter::OnEvent(win::DISPID id) {
  // The text shown joins the texts of the child statuses, so their changes count too.
  if (id != kStatusChangeEvent && id != kRangeChangeEvent && id != kStatusResetEvent &&
      id != kChildStatusChangeEvent)
    return;
  const std::string text = Text();
  const int percent = Percent();
  std::lock_guard<std::mutex> guard(mutex_);
  if (!terminal_) {
    if (!text.empty() && text != last_text_)
      std::fprintf(output_, "[%3d%%] %s\n", percent, text.c_str());
    // Stored even when empty, so a text that returns after an empty one is printed again.
    last_text_ = text;
    std::fflush(output_);
    return;
  }
  // Integer division rounds down: 50 percent fills 15 of 30 cells, 99 fills 29, and only 100 fills
  // the bar.
  const int filled = percent * kBarWidth / 100;
  std::string shown = text.substr(0, kTextWidth);
  // Padding to the full width overwrites what a longer text left on the line.
  shown.resize(kTextWidth, ' ');
  std::fprintf(output_, "\r[%s%s] %3d%% %s", std::string(filled, '#').c_str(),
               std::string(kBarWidth - filled, ' ').c_str(), percent, shown.c_str());
  std::fflush(output_);
  line_open_ = true;
}

void ProgressPrinter::Close() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (line_open_)
    std::fputc('\n', output_);
  line_open_ = false;
  std::fflush(output_);
}
