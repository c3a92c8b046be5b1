#include "platform/ui/menu.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/res/resource.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/user.h"
#include "platform/ui/window_host.h"
#include "platform/ui/wnd.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/window.h"

namespace {

constexpr win::UINT kEndOfLevel = 0x0080;
constexpr win::UINT kStateBits = win::MF_GRAYED | win::MF_DISABLED | win::MF_CHECKED;

struct MenuItem {
  win::UINT flags = 0;
  win::UINT_PTR id = 0;
  std::string text;
  win::HMENU popup = nullptr;
};

struct MenuData {
  std::vector<MenuItem> items;
};

struct Menus {
  std::recursive_mutex lock;
  std::map<win::HMENU, std::unique_ptr<MenuData>> menus;
  std::map<win::HWND, win::HMENU> bars;
};

Menus& AllMenus() {
  static auto* menus = new Menus;
  return *menus;
}

win::HMENU NewMenu(Menus& menus) {
  auto data = std::make_unique<MenuData>();
  auto handle = reinterpret_cast<win::HMENU>(data.get());
  menus.menus.emplace(handle, std::move(data));
  return handle;
}

MenuData* Find(Menus& menus, win::HMENU menu) {
  auto found = menus.menus.find(menu);
  if (found == menus.menus.end()) {
    win::SetLastError(win::ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return found->second.get();
}

// The item by position, or by command id in the menu and its popups.
MenuItem* FindItem(Menus& menus, win::HMENU menu, win::UINT item, win::UINT flags) {
  MenuData* data = Find(menus, menu);
  if (!data)
    return nullptr;
  if (flags & win::MF_BYPOSITION)
    return item < data->items.size() ? &data->items[item] : nullptr;
  for (MenuItem& entry : data->items) {
    if (!entry.popup && !(entry.flags & win::MF_SEPARATOR) && entry.id == item)
      return &entry;
    if (entry.popup)
      if (MenuItem* inner = FindItem(menus, entry.popup, item, flags))
        return inner;
  }
  return nullptr;
}

void Destroy(Menus& menus, win::HMENU menu) {
  auto found = menus.menus.find(menu);
  if (found == menus.menus.end())
    return;
  std::unique_ptr<MenuData> data = std::move(found->second);
  menus.menus.erase(found);
  for (const MenuItem& item : data->items)
    if (item.popup)
      Destroy(menus, item.popup);
}

// Reads a MENU resource's items, level by level; false for a malformed one.
class MenuReader {
 public:
  MenuReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  bool ReadHeader() {
    std::optional<win::UINT> version = Word();
    std::optional<win::UINT> header = Word();
    if (!version || !header || *version != 0 || at_ + *header > size_)
      return false;
    at_ += *header;
    return true;
  }

  bool ReadLevel(Menus& menus, win::HMENU menu, int depth) {
    if (depth > 16)
      return false;
    for (;;) {
      std::optional<win::UINT> flags = Word();
      if (!flags)
        return false;
      MenuItem item;
      item.flags = *flags & (kStateBits | win::MF_POPUP);
      if (!(*flags & win::MF_POPUP)) {
        std::optional<win::UINT> id = Word();
        if (!id)
          return false;
        item.id = *id;
      }
      std::optional<std::string> text = Text();
      if (!text)
        return false;
      item.text = *text;
      if (*flags & win::MF_POPUP) {
        item.popup = NewMenu(menus);
        item.id = reinterpret_cast<win::UINT_PTR>(item.popup);
        if (!ReadLevel(menus, item.popup, depth + 1))
          return false;
      } else if (item.id == 0 && item.text.empty()) {
        item.flags |= win::MF_SEPARATOR;
      }
      Find(menus, menu)->items.push_back(std::move(item));
      if (*flags & kEndOfLevel)
        return true;
    }
  }

 private:
  std::optional<win::UINT> Word() {
    if (at_ + 2 > size_)
      return std::nullopt;
    const win::UINT word = data_[at_] | (data_[at_ + 1] << 8);
    at_ += 2;
    return word;
  }

  std::optional<std::string> Text() {
    std::u16string wide;
    for (;;) {
      std::optional<win::UINT> c = Word();
      if (!c)
        return std::nullopt;
      if (*c == 0)
        break;
      wide.push_back(static_cast<char16_t>(*c));
    }
    return win::WideToAnsi(wide).value_or(std::string());
  }

  const unsigned char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void CopyText(const std::string& text, char* out, int size) {
  if (!out || size <= 0)
    return;
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

// The item's flags from AppendMenu's or ModifyMenu's arguments.
bool SetItem(Menus& menus, MenuItem* item, win::UINT flags, win::UINT_PTR id, const char* text) {
  item->flags = flags & (kStateBits | win::MF_POPUP | win::MF_SEPARATOR);
  item->popup = nullptr;
  item->id = id;
  item->text = text && !(flags & win::MF_SEPARATOR) ? text : "";
  if (flags & win::MF_POPUP) {
    item->popup = reinterpret_cast<win::HMENU>(id);
    if (!Find(menus, item->popup))
      return false;
  }
  return true;
}

// The popup of the window's menu bar that holds command `id`, with its position in the bar.
std::optional<std::pair<win::HMENU, int>> PopupHolding(win::HWND hwnd, win::UINT id) {
  const win::HMENU bar = win::GetMenu(hwnd);
  for (int position = 0; position < win::GetMenuItemCount(bar); ++position) {
    const win::HMENU popup = win::GetSubMenu(bar, position);
    if (popup && win::GetMenuState(popup, id, win::MF_BYCOMMAND) != static_cast<win::UINT>(-1))
      return std::make_pair(popup, position);
  }
  return std::nullopt;
}

}  // namespace

namespace win {

HMENU LoadMenu(HINSTANCE instance, const char* name) {
  HRSRC resource = FindResource(instance, name, RT_MENU);
  if (!resource)
    return nullptr;
  const auto* data =
      static_cast<const unsigned char*>(LockResource(LoadResource(instance, resource)));
  MenuReader reader(data, SizeofResource(instance, resource));
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  HMENU menu = NewMenu(menus);
  if (!data || !reader.ReadHeader() || !reader.ReadLevel(menus, menu, 0)) {
    Destroy(menus, menu);
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return menu;
}

HMENU CreateMenu() {
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  return NewMenu(menus);
}

BOOL DestroyMenu(HMENU menu) {
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  if (!Find(menus, menu))
    return FALSE;
  Destroy(menus, menu);
  std::erase_if(menus.bars, [menu](const auto& bar) { return bar.second == menu; });
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  return menus.menus.count(menu) ? TRUE : FALSE;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  if (!menu) {
    menus.bars.erase(hwnd);
  } else {
    if (!Find(menus, menu))
      return FALSE;
    menus.bars[hwnd] = menu;
  }
  ui::OnWindowThread(hwnd, [hwnd, menu]() -> LRESULT {
    ui::ShowMenuBar(hwnd, menu);
    return 0;
  });
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  auto found = menus.bars.find(hwnd);
  if (found == menus.bars.end())
    return nullptr;
  if (!IsWindow(hwnd)) {
    menus.bars.erase(found);
    return nullptr;
  }
  return found->second;
}

int GetMenuItemCount(HMENU menu) {
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  MenuData* data = Find(menus, menu);
  return data ? static_cast<int>(data->items.size()) : -1;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  MenuItem* item =
      position < 0 ? nullptr : FindItem(menus, menu, static_cast<UINT>(position), MF_BYPOSITION);
  return item ? item->popup : nullptr;
}

UINT GetMenuItemID(HMENU menu, int position) {
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  MenuItem* item =
      position < 0 ? nullptr : FindItem(menus, menu, static_cast<UINT>(position), MF_BYPOSITION);
  if (!item || item->popup)
    return static_cast<UINT>(-1);
  return static_cast<UINT>(item->id);
}

int GetMenuString(HMENU menu, UINT item, char* text, int size, UINT flags) {
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  MenuItem* found = FindItem(menus, menu, item, flags);
  if (!found) {
    CopyText(std::string(), text, size);
    return 0;
  }
  CopyText(found->text, text, size);
  return text && size > 0 ? static_cast<int>(std::min<std::size_t>(found->text.size(), size - 1))
                          : static_cast<int>(found->text.size());
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* text) {
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  MenuData* data = Find(menus, menu);
  if (!data)
    return FALSE;
  MenuItem item;
  if (!SetItem(menus, &item, flags, id, text))
    return FALSE;
  data->items.push_back(std::move(item));
  return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text) {
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  MenuItem* item = FindItem(menus, menu, position, flags);
  if (!item) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  return SetItem(menus, item, flags, id, text) ? TRUE : FALSE;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  MenuItem* found = FindItem(menus, menu, item, enable);
  if (!found)
    return static_cast<UINT>(-1);
  const UINT previous = found->flags & (MF_GRAYED | MF_DISABLED);
  found->flags = (found->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return previous;
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT check) {
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  MenuItem* found = FindItem(menus, menu, item, check);
  if (!found)
    return static_cast<UINT>(-1);
  const UINT previous = found->flags & MF_CHECKED;
  found->flags = (found->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Menus& menus = AllMenus();
  std::lock_guard guard(menus.lock);
  MenuItem* found = FindItem(menus, menu, item, flags);
  return found ? found->flags : static_cast<UINT>(-1);
}

}  // namespace win

namespace mfc {

CMenu::~CMenu() {
  DestroyMenu();
}

bool CMenu::LoadMenu(win::UINT id, win::HINSTANCE resources) {
  return Attach(win::LoadMenu(resources, win::MAKEINTRESOURCE(static_cast<win::WORD>(id))));
}

bool CMenu::Attach(win::HMENU menu) {
  if (!menu)
    return false;
  DestroyMenu();
  m_hMenu = menu;
  return true;
}

win::HMENU CMenu::Detach() {
  return std::exchange(m_hMenu, nullptr);
}

bool CMenu::DestroyMenu() {
  if (!m_hMenu)
    return false;
  return win::DestroyMenu(std::exchange(m_hMenu, nullptr)) != win::FALSE;
}

std::string CMenu::GetMenuString(win::UINT item, win::UINT flags) const {
  char text[256] = {};
  win::GetMenuString(m_hMenu, item, text, sizeof text, flags);
  return text;
}

void CCmdUI::Enable(bool on) {
  win::EnableMenuItem(
      m_hMenu, m_nIndex,
      win::MF_BYPOSITION | (on ? win::MF_ENABLED : win::MF_GRAYED | win::MF_DISABLED));
}

void CCmdUI::SetCheck(int check) {
  win::CheckMenuItem(m_hMenu, m_nIndex,
                     win::MF_BYPOSITION | (check ? win::MF_CHECKED : win::MF_UNCHECKED));
}

void CCmdUI::SetText(const char* text) {
  const win::UINT state = win::GetMenuState(m_hMenu, m_nIndex, win::MF_BYPOSITION);
  win::ModifyMenu(m_hMenu, m_nIndex, win::MF_BYPOSITION | win::MF_STRING | (state & kStateBits),
                  m_nID, text);
}

void UpdateMenuItems(CWnd* target, win::HMENU popup) {
  const int count = win::GetMenuItemCount(popup);
  for (int index = 0; index < count; ++index) {
    const win::UINT id = win::GetMenuItemID(popup, index);
    if (id == 0 || id == static_cast<win::UINT>(-1))
      continue;
    CCmdUI update(popup, static_cast<win::UINT>(index), id);
    target->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &update);
  }
}

}  // namespace mfc

namespace ui {

bool ChooseMenuItem(win::HWND hwnd, win::UINT id) {
  const win::UINT state = OpenedMenuItemState(hwnd, id);
  if (state == static_cast<win::UINT>(-1) || (state & (win::MF_GRAYED | win::MF_DISABLED)))
    return false;
  win::SendMessage(hwnd, win::WM_COMMAND, win::MAKEWPARAM(static_cast<win::WORD>(id), 0), 0);
  return true;
}

win::UINT OpenedMenuItemState(win::HWND hwnd, win::UINT id) {
  const auto popup = PopupHolding(hwnd, id);
  if (!popup)
    return static_cast<win::UINT>(-1);
  win::SendMessage(hwnd, win::WM_INITMENUPOPUP, reinterpret_cast<win::WPARAM>(popup->first),
                   popup->second);
  return win::GetMenuState(popup->first, id, win::MF_BYCOMMAND);
}

}  // namespace ui
