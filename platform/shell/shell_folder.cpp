#include "platform/shell/shell_folder.h"

#include <cstring>
#include <string>

#include "platform/com/com_object.h"
#include "platform/com/runtime.h"
#include "platform/shell/link_support.h"
#include "platform/shell/shell_link_data.h"
#include "platform/win/error.h"
#include "platform/win/files.h"

namespace win {
namespace {

class TaskAllocator : public ComObjectRoot, public IMalloc {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {InterfaceEntryOf<TaskAllocator, IUnknown, IMalloc>(),
                                         InterfaceEntryOf<TaskAllocator, IMalloc>(),
                                         {}};
    return map;
  }

  void* Alloc(SIZE_T size) override { return CoTaskMemAlloc(size); }
  void* Realloc(void* memory, SIZE_T size) override { return CoTaskMemRealloc(memory, size); }
  void Free(void* memory) override { CoTaskMemFree(memory); }
};

class DesktopFolder : public ComObjectRoot, public IShellFolder {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {InterfaceEntryOf<DesktopFolder, IUnknown, IShellFolder>(),
                                         InterfaceEntryOf<DesktopFolder, IShellFolder>(),
                                         {}};
    return map;
  }

  HRESULT ParseDisplayName(HWND,
                           IBindCtx*,
                           LPOLESTR display_name,
                           ULONG* eaten,
                           ITEMIDLIST** id_list,
                           ULONG* attributes) override {
    if (!id_list)
      return E_POINTER;
    *id_list = nullptr;
    if (!display_name)
      return E_INVALIDARG;
    const auto path = AnsiFileName(display_name);
    const auto items = path ? PathIDList(*path) : std::nullopt;
    if (!items)
      return E_INVALIDARG;
    const DWORD found = GetFileAttributes(path->c_str());
    if (found == INVALID_FILE_ATTRIBUTES)
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    *id_list = TaskMemoryIDList(*items);
    if (!*id_list)
      return E_OUTOFMEMORY;
    if (eaten)
      *eaten = static_cast<ULONG>(std::char_traits<char16_t>::length(display_name));
    if (attributes)
      *attributes = 0;
    return S_OK;
  }
};

template <class Object, class Interface>
HRESULT Create(Interface** result) {
  if (!result)
    return E_POINTER;
  ComObject<Object>* object = nullptr;
  HRESULT hr = ComObject<Object>::CreateInstance(&object);
  if (FAILED(hr))
    return hr;
  return object->QueryInterface(uuidof<Interface>(), reinterpret_cast<void**>(result));
}

}  // namespace

HRESULT SHGetMalloc(IMalloc** allocator) {
  return Create<TaskAllocator>(allocator);
}

HRESULT SHGetDesktopFolder(IShellFolder** folder) {
  return Create<DesktopFolder>(folder);
}

BOOL SHGetPathFromIDList(const ITEMIDLIST* id_list, char* path) {
  if (!path)
    return FALSE;
  path[0] = '\0';
  const auto items = id_list ? ReadIDList(id_list) : std::nullopt;
  const auto found = items ? IDListPath(*items) : std::nullopt;
  if (!found || found->size() >= MAX_PATH)
    return FALSE;
  std::memcpy(path, found->c_str(), found->size() + 1);
  return TRUE;
}

}  // namespace win
