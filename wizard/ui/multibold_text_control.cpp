/*
 * Paints a text in two weights: DrawText splits it at the first separator, draws the bold head and
 * passes the rest to DrawRest with the space left beside the head. DrawRest fills that space, then
 * wraps down the full client width. Both draw on the caller's device context, so DrawText puts the
 * earlier font and text colour back at the end.
 */
#include "wizard/ui/multibold_text_control.h"

#include "wizard/ui/static_text_layout.h"

namespace {

constexpr win::COLORREF kPaletteBlack = 0x02000000;
constexpr int kPoints = 10;
constexpr int kBoldWeight = 800;

}  // namespace

MultiboldTextControl::MultiboldTextControl(char separator) : separator_(separator) {
  SetTextColour(kPaletteBlack);
  CreateStaticFont(&bold_font_, "Arial", kPoints, kBoldWeight, false, false);
}

MultiboldTextControl::~MultiboldTextControl() = default;

void MultiboldTextControl::DrawText(mfc::CDC* dc, const std::string& text) {
  if (text.empty())
    return;
  dc->SetBkMode(win::TRANSPARENT);
  win::HGDIOBJ previous_font = dc->SelectObject(font());
  win::COLORREF previous_colour =
      dc->SetTextColor(IsWindowEnabled() ? kPaletteBlack : win::GetSysColor(win::COLOR_GRAYTEXT));
  win::RECT client{};
  GetClientRect(&client);

  // With ':' as the separator, "Note: read this" splits into "Note" and ": read this". With no
  // separator, or one in front, the bold part is empty and the rest starts at the left edge.
  std::size_t separator = text.find(separator_);
  std::string bold = separator == std::string::npos ? std::string() : text.substr(0, separator);
  std::string rest = separator == std::string::npos ? text : text.substr(separator);
  dc->SelectObject(&bold_font_);
  win::TEXTMETRIC bold_metrics{};
  dc->GetTextMetrics(&bold_metrics);
  win::RECT line{client.left, client.top, client.right, client.top + bold_metrics.tmHeight};
  dc->DrawText(bold, &line, win::DT_SINGLELINE);
  line.left += dc->GetTextExtent(bold).cx;
  dc->SelectObject(font());
  if (line.right > line.left)
    DrawRest(dc, rest, line, client);

  dc->SetTextColor(previous_colour);
  dc->SelectObject(previous_font);
}

void MultiboldTextControl::DrawRest(mfc::CDC* dc,
                                    std::string rest,
                                    win::RECT line,
                                    const win::RECT& client) {
  win::TEXTMETRIC metrics{};
  dc->GetTextMetrics(&metrics);
  for (bool first = true;; first = false) {
    auto length = static_cast<std::size_t>(BreakPosition(dc, rest, line.right - line.left, false));
    dc->DrawText(rest.substr(0, length), &line, win::DT_SINGLELINE | win::DT_VCENTER);
    if (length >= rest.size())
      return;
    int height = line.bottom - line.top;
    // From the second line on, the rectangle is tmHeight plus both leadings tall, so this step
    // equals tmHeight: a height of 16 + 3 + 0, less 3 and 0, moves down 16.
    line.top += height - metrics.tmInternalLeading - metrics.tmExternalLeading;
    if (first)
      line.left = client.left;
    line.bottom =
        line.top + metrics.tmHeight + metrics.tmInternalLeading + metrics.tmExternalLeading;
    rest.erase(0, length);
    DropLineStart(&rest);
  }
}
