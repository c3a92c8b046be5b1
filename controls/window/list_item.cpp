/*
 * Fills the list view's item and column structures and keeps their mask bits in line with the
 * fields set through the methods, since the control reads just the fields the mask names.
 */
#include "controls/window/list_item.h"

namespace Talvora {

ListItem::ListItem(win::UINT mask,
                   int item,
                   int sub_item,
                   win::UINT state,
                   win::UINT state_mask,
                   char* text,
                   int text_capacity,
                   int image,
                   win::LPARAM param,
                   int indent)
    : item_{mask, item, sub_item, state, state_mask, text, text_capacity, image, param, indent} {}

void ListItem::SetText(char* text, int capacity) {
  // Only the pointer is stored, so the text must outlive its use by the list.
  item_.pszText = text;
  item_.cchTextMax = capacity;
  // A null text leaves an LVIF_TEXT bit set earlier in place.
  if (text)
    item_.mask |= win::LVIF_TEXT;
}

ListColumn::ListColumn(win::UINT mask,
                       int format,
                       int width,
                       char* text,
                       int text_capacity,
                       int sub_item,
                       int image,
                       int order)
    : column_{mask, format, width, text, text_capacity, sub_item, image, order} {}

void ListColumn::SetJustification(int justification) {
  // Old bits go first: right, 1, and centre, 2, would otherwise mix to 3.
  column_.fmt =
      (column_.fmt & ~win::LVCFMT_JUSTIFYMASK) | (justification & win::LVCFMT_JUSTIFYMASK);
  column_.mask |= win::LVCF_FMT;
}

void ListColumn::SetText(char* text, int capacity) {
  column_.pszText = text;
  column_.cchTextMax = capacity;
  column_.mask |= win::LVCF_TEXT;
}

}  // namespace Talvora
