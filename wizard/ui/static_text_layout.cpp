/*
 * Measures text through the DC to decide where a line breaks and how an overlong path is
 * shortened. BreakPosition handles one line, and DropLineStart prepares the rest of the text for
 * the next one. Both shorteners first delete single characters until the path fits, noting where
 * they cut, then remove about as many more as the dots need. FitAfterCut corrects what that
 * estimate missed.
 */
#include "wizard/ui/static_text_layout.h"

#include "platform/ui/dc.h"

namespace {

constexpr char kEllipsis[] = "...";

int Width(mfc::CDC* dc, const std::string& text) {
  return static_cast<int>(dc->GetTextExtent(text).cx);
}

void TrimTrailingBlanks(std::string* text) {
  std::size_t end = text->find_last_not_of(" \t\r\n");
  text->erase(end == std::string::npos ? 0 : end + 1);
}

// The characters that stand for the "..." that replaces them, with one to spare.
std::size_t CutLength(mfc::CDC* dc) {
  win::TEXTMETRIC metrics{};
  dc->GetTextMetrics(&metrics);
  int dots = Width(dc, kEllipsis);
  // The first test also guards the division below. With dots 18 pixels wide and an average
  // character of 6, the result is 18 / 6 + 1 = 4.
  if (metrics.tmAveCharWidth <= 0 || metrics.tmAveCharWidth >= dots)
    return 1;
  return static_cast<std::size_t>(dots / metrics.tmAveCharWidth + 1);
}

void DropLast(std::string* text, std::size_t count) {
  // The cap empties a text shorter than the cut; without it the start position would wrap around.
  text->erase(text->size() - std::min(count, text->size()));
}

// The cuts above can leave a short path wider than its line (one that ends in its last
// backslash's name gets "..." on both sides): such a text loses the characters before its
// final "..." (or its last ones) until it fits.
void FitAfterCut(mfc::CDC* dc, std::string* text, int width) {
  std::size_t dots = sizeof kEllipsis - 1;
  // Three characters are kept whatever the width, which also keeps the compare position from going
  // below zero.
  while (text->size() > dots && Width(dc, *text) > width) {
    bool ends_in_dots = text->compare(text->size() - dots, dots, kEllipsis) == 0;
    if (ends_in_dots && text->size() > 2 * dots)
      text->erase(text->size() - dots - 1, 1);
    else
      text->pop_back();
  }
}

}  // namespace

int BreakPosition(mfc::CDC* dc, const std::string& text, int width, bool break_at_backslash) {
  std::size_t line_end = text.find_first_of("\r\n");
  if (text.empty() || line_end == 0)
    return 0;
  std::string line = text.substr(0, line_end);
  if (Width(dc, line) <= width)
    return static_cast<int>(line.size());
  // The longest prefix narrower than the line.
  int low = 0, high = static_cast<int>(line.size()) - 1, fitting = 0;
  // Binary search; it relies on a longer prefix not being narrower than a shorter one.
  while (low <= high) {
    int middle = (low + high) / 2;
    int extent = Width(dc, line.substr(0, static_cast<std::size_t>(middle)));
    if (extent == width) {
      fitting = middle;
      break;
    }
    if (extent < width) {
      fitting = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  // Not even one character fits, yet one is returned so that a caller looping over the text still
  // advances.
  if (fitting <= 0)
    return 1;
  // The scan starts at the character after the prefix, so a word that exactly fills the line stays
  // whole. With "one two" and five characters fitting, it tries 5, 4 and 3 and returns 3. The
  // blank is left for DropLineStart, while a backslash starts the next line.
  for (int at = fitting; at > 0; --at) {
    char c = line[static_cast<std::size_t>(at)];
    if (c == ' ' || (break_at_backslash && c == '\\'))
      return at;
  }
  return fitting;
}

std::string ShortenFirstLine(mfc::CDC* dc, std::string text, int width) {
  if (text.find('\\') == std::string::npos)
    return text;
  TrimTrailingBlanks(&text);
  bool middle_cut = false, end_cut = false;
  while (!text.empty() && Width(dc, text) > width) {
    std::size_t first = text.find('\\'), last = text.rfind('\\');
    // While anything stands between the first and last backslash, the character before the last
    // one goes; after that the text loses its end.
    if (first != std::string::npos && last - first > 1) {
      text.erase(last - 1, 1);
      middle_cut = true;
    } else {
      text.pop_back();
      end_cut = true;
    }
  }
  std::size_t cut = CutLength(dc) + 2;
  if (middle_cut) {
    std::size_t first = text.find('\\'), last = text.rfind('\\');
    // With a cut of 6, "C:\director\file.txt" becomes "C:\di\file.txt" here and
    // "C:\di...\file.txt" after the insertion below.
    if (last - first > cut) {
      text.erase(last - cut, cut);
    } else {
      DropLast(&text, cut);
      text += kEllipsis;
      // The closing dots are already in place, so the end_cut step must not add them again.
      end_cut = false;
    }
    if (std::size_t at = text.rfind('\\'); at != std::string::npos)
      text.insert(at, kEllipsis);
  }
  if (end_cut) {
    DropLast(&text, cut);
    text += kEllipsis;
  }
  FitAfterCut(dc, &text, width);
  return text;
}

std::string ShortenLaterLine(mfc::CDC* dc, std::string text, int width) {
  if (text.find('\\') == std::string::npos)
    return text;
  TrimTrailingBlanks(&text);
  bool front_cut = false, end_cut = false;
  while (!text.empty() && Width(dc, text) > width) {
    std::size_t last = text.rfind('\\');
    // The front is eaten until the last backslash leads the text; only then does the name after it
    // lose its end.
    if (last != 0) {
      text.erase(0, 1);
      front_cut = true;
    } else {
      text.pop_back();
      end_cut = true;
    }
  }
  std::size_t cut = CutLength(dc);
  if (front_cut) {
    std::size_t last = text.rfind('\\');
    // The backslash lies within the part to remove, so the cut is split: with a cut of 4 and the
    // backslash at 1, one character leaves the front and three the end.
    if (last != std::string::npos && last < cut) {
      text.erase(0, last);
      DropLast(&text, cut - last);
      text += kEllipsis;
      end_cut = false;
    } else {
      text.erase(0, std::min(cut, text.size()));
    }
    text.insert(0, kEllipsis);
  }
  if (end_cut) {
    DropLast(&text, cut);
    text += kEllipsis;
  }
  FitAfterCut(dc, &text, width);
  return text;
}

void DropLineStart(std::string* text) {
  std::size_t start = text->find_first_not_of(" \t");
  text->erase(0, start == std::string::npos ? text->size() : start);
  // CR LF is tested first, since the single-character branch would leave its LF behind as another
  // line break. Only one break goes, so empty lines survive.
  if (text->rfind("\r\n", 0) == 0)
    text->erase(0, 2);
  else if (!text->empty() && (text->front() == '\n' || text->front() == '\r'))
    text->erase(0, 1);
}
