// Reading the engine's answer to a selected-only Get of one tree level: the items it holds that
// are partly selected. The engine writes them as not selected, with a subtree, and a selected-only
// answer holds no item that is not selected at all.
#ifndef WIZARD_UI_PAGES_PARTLY_SELECTED_ITEMS_H_
#define WIZARD_UI_PAGES_PARTLY_SELECTED_ITEMS_H_

#include <string>
#include <vector>

// The names of the partly selected items of `reply`, in order; none for a fault or bad text.
std::vector<std::string> PartlySelectedItems(const std::string& reply);

#endif  // WIZARD_UI_PAGES_PARTLY_SELECTED_ITEMS_H_
