/*
 * Fills the Win32 TVITEM a tree item carries; the setters add mask bits for what they store, while
 * the constructor takes the mask as given.
 */
#include "controls/window/tree_item.h"

TreeItem::TreeItem(win::HTREEITEM item,
                   win::UINT mask,
                   int image,
                   int selected_image,
                   win::UINT state,
                   win::UINT state_mask,
                   char* text,
                   int text_capacity,
                   int children,
                   win::LPARAM data)
    : item_{mask,          item,  state,          state_mask, text,
            text_capacity, image, selected_image, children,   data} {}

void TreeItem::SetText(char* text, int capacity) {
  // Only the pointer is stored, so the buffer must outlive its use through Item().
  item_.pszText = text;
  item_.cchTextMax = capacity;
  if (text)
    item_.mask |= win::TVIF_TEXT;
}

void TreeItem::SetState(win::UINT state) {
  item_.state = state;
  item_.mask |= win::TVIF_STATE;
  item_.stateMask |= win::TVIS_STATEIMAGEMASK;
}
