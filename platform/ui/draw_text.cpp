/*
 * Lays out a text in a rectangle and either measures it or paints it into the bitmap selected in
 * the DC. The text passes through fixed stages: prefixes are removed, paragraphs split, tabs
 * expanded, lines wrapped and then shortened, each as the format flags ask. Every width comes from
 * one Measure function over the DC's font, so wrapping, shortening and alignment agree with each
 * other. DT_CALCRECT leaves after the layout, with the rectangle resized and nothing painted.
 */
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/gdi_draw.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/gui_internal.h"

namespace ui {
namespace {

constexpr int kTabColumns = 8;
constexpr char kEllipsis[] = "...";

// An '&' that ends the text has nothing to mark and is kept, so "R&" stays "R&".
std::string WithoutPrefixes(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size())
      ++i;  // "&x" shows x, "&&" one '&'
    shown += text[i];
  }
  return shown;
}

std::string ExpandTabs(const std::string& line) {
  std::string expanded;
  for (char c : line) {
    if (c != '\t') {
      expanded += c;
      continue;
    }
    // Fills up to the next multiple of eight characters: after "ab" a tab adds 6 blanks, and after
    // exactly eight characters it adds a full 8. Columns count characters, not pixels.
    expanded.append(kTabColumns - expanded.size() % kTabColumns, ' ');
  }
  return expanded;
}

// The paragraphs between CR LF, LF and CR.
std::vector<std::string> Paragraphs(const std::string& text) {
  // Starts with one empty paragraph, so back() is valid and even an empty text yields a line.
  // "a\r\n\nb" gives "a", "" and "b", and a break at the end adds an empty last paragraph.
  std::vector<std::string> paragraphs(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      paragraphs.back() += text[i];
      continue;
    }
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      ++i;
    paragraphs.emplace_back();
  }
  return paragraphs;
}

using Measure = std::function<int(const std::string&)>;

// The most characters of `text` from its start whose width is at most `width`.
std::size_t FittingLength(const std::string& text, int width, const Measure& measure) {
  std::size_t low = 0, high = text.size();
  while (low < high) {
    // Rounded up so that the range shrinks at each step: with low 3 and high 4 the middle is 4,
    // whereas 3 would set low to 3 again and never end. The search expects a longer prefix to be
    // no narrower.
    std::size_t middle = (low + high + 1) / 2;
    if (measure(text.substr(0, middle)) <= width)
      low = middle;
    else
      high = middle - 1;
  }
  return low;
}

// Greedy wrapping at blanks; a word wider than the line stands on a line of its own.
void WrapInto(const std::string& paragraph,
              int width,
              const Measure& measure,
              std::vector<std::string>* lines) {
  std::string rest = paragraph;
  while (measure(rest) > width) {
    std::size_t fits = FittingLength(rest, width, measure);
    // A blank just behind the fitting part still counts, since it is not drawn. At one pixel per
    // character and width 5, "ab cd efgh" is cut at index 5 into "ab cd" and "efgh".
    std::size_t cut = rest.rfind(' ', fits);
    if (cut == std::string::npos || cut == 0) {
      // No blank lies within the width, so the line runs on to the first one after it: "abcdefgh
      // ij" at width 5 gives "abcdefgh" and "ij". Without any blank the rest stays whole.
      cut = rest.find(' ');
      if (cut == std::string::npos)
        break;
    }
    lines->push_back(rest.substr(0, cut));
    std::size_t next = rest.find_first_not_of(' ', cut);
    rest = next == std::string::npos ? std::string() : rest.substr(next);
  }
  lines->push_back(rest);
}

// `line` shortened with "..." to at most `width` pixels as the ellipsis flags ask; unchanged
// when it fits or no flag is set.
std::string Shortened(const std::string& line,
                      int width,
                      win::UINT format,
                      const Measure& measure) {
  if (measure(line) <= width)
    return line;
  int dots = measure(kEllipsis);
  if (format & win::DT_PATH_ELLIPSIS) {
    std::size_t last = line.rfind('\\');
    if (last != std::string::npos && last > 0) {
      std::string tail = line.substr(last);
      // Keeps the last path component and cuts in front of it. At one pixel per character and
      // width 15, "C:\\work\\notes.txt" leaves 15 - 3 - 10 = 2, which gives "C:...\\notes.txt".
      // With negative room the end is cut instead.
      int room = width - dots - measure(tail);
      if (room >= 0)
        return line.substr(0, FittingLength(line.substr(0, last), room, measure)) + kEllipsis +
               tail;
    }
  }
  if (!(format & (win::DT_END_ELLIPSIS | win::DT_WORD_ELLIPSIS | win::DT_PATH_ELLIPSIS)))
    return line;
  // In a width narrower than the dots themselves, the room is taken as 0 and the dots are still
  // added.
  std::size_t keep = FittingLength(line, std::max(width - dots, 0), measure);
  if (format & win::DT_WORD_ELLIPSIS) {
    // Moves the cut back to a blank: "hello world" at width 10 keeps 7 characters, then 5, and
    // becomes "hello...". Without a blank the cut stays inside the word.
    std::size_t blank = line.rfind(' ', keep);
    if (blank != std::string::npos && blank > 0)
      keep = blank;
  }
  return line.substr(0, keep) + kEllipsis;
}

}  // namespace
}  // namespace ui

namespace win {

int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
  if (!rect)
    return 0;
  // A negative length means that the text is zero-terminated; a null text is laid out as an empty
  // one.
  std::size_t size = text ? (length < 0 ? std::strlen(text) : static_cast<std::size_t>(length)) : 0;
  std::string whole(text ? text : "", size);
  if (!(format & DT_NOPREFIX))
    whole = ui::WithoutPrefixes(whole);
  return ui::WithDc(
      dc,
      [&](ui::DcObject& object) {
        win::LOGFONT logfont = ui::DcLogFont(object);
        ui::FontMetrics font = ui::MetricsOf(logfont);
        ui::Measure measure = [&logfont](const std::string& line) {
          return ui::TextWidth(logfont, line);
        };
        int area_width = std::max(rect->right - rect->left, 0);
        std::vector<std::string> lines;
        std::vector<std::string> paragraphs = ui::Paragraphs(whole);
        if (format & DT_SINGLELINE)
          paragraphs.resize(1);
        for (std::string& paragraph : paragraphs) {
          if (format & DT_EXPANDTABS)
            paragraph = ui::ExpandTabs(paragraph);
          if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
            ui::WrapInto(paragraph, area_width, measure, &lines);
          else
            lines.push_back(paragraph);
        }
        // Comes after wrapping, so a single word too wide for its line can still get an ellipsis.
        for (std::string& line : lines)
          line = ui::Shortened(line, area_width, format, measure);
        if ((format & DT_MODIFYSTRING) && text && lines.size() == 1 && lines[0] != whole)
          std::memcpy(const_cast<char*>(text), lines[0].c_str(),
                      std::min(lines[0].size() + 1, size + 4));

        int height = static_cast<int>(lines.size()) * font.height;
        if (format & DT_CALCRECT) {
          int width = 0;
          for (const std::string& line : lines)
            width = std::max(width, measure(line));
          // Wrapped text keeps at least the width it was wrapped to; an overlong word can widen
          // the rectangle further.
          if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
            width = std::max(width, area_width);
          rect->right = rect->left + width;
          rect->bottom = rect->top + height;
          return height;
        }
        // Tested only after the DT_CALCRECT branch, so measuring works in a DC without a bitmap.
        if (!object.bitmap)
          return 0;
        QRect area(rect->left, rect->top, area_width, rect->bottom - rect->top);
        int y = area.top();
        // Vertical placement applies to single lines only. In an area 30 high with its top at 10,
        // a 13 pixel font starts at 10 + 17 / 2 = 18.
        if (format & DT_SINGLELINE) {
          if (format & DT_VCENTER)
            y = area.top() + (area.height() - font.height) / 2;
          else if (format & DT_BOTTOM)
            y = rect->bottom - font.height;
        }
        QPainter painter(&object.bitmap->image);
        // DT_NOCLIP lifts the limit of the rectangle, but the DC's own clip region still applies.
        QRegion clip = format & DT_NOCLIP ? QRegion(object.bitmap->image.rect()) : QRegion(area);
        if (object.clipped)
          clip &= object.clip;
        painter.setClipRegion(clip);
        painter.setFont(ui::QtFontOf(logfont));
        painter.setPen(QColor(ui::ToRgb(object.text)));
        for (const std::string& line : lines) {
          int width = measure(line);
          int x = format & DT_CENTER  ? area.left() + (area.width() - width) / 2
                  : format & DT_RIGHT ? rect->right - width
                                      : area.left();
          if (object.background_mode == OPAQUE)
            painter.fillRect(QRect(x, y, width, font.height), ui::ToRgb(object.background));
          // Qt takes the point as the baseline, so the ascent is added to the top of the line.
          painter.drawText(QPoint(x, y + font.ascent), ui::FromAnsi(line));
          y += font.height;
        }
        return height;
      },
      0);
}

}  // namespace win
