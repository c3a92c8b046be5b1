// Radio button groups: a group runs from a button with WS_GROUP up to the next window with
// WS_GROUP; clicking an automatic radio button checks it and clears the others of its group.
#ifndef PLATFORM_UI_RADIO_BUTTON_H_
#define PLATFORM_UI_RADIO_BUTTON_H_

#include "platform/ui/wnd.h"

namespace mfc {

// The index of the checked button of the group that starts at `id` (-1: none checked); other
// controls inside the group are not counted.
void DDX_Radio(CDataExchange* exchange, int id, int& value);

}  // namespace mfc

#endif  // PLATFORM_UI_RADIO_BUTTON_H_
