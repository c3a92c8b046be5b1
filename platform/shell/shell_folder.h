// The shell's namespace calls on file system paths: the task allocator that ID lists live in, the
// desktop folder that parses a path into an ID list (the path must exist), and the path an ID
// list names.
#ifndef PLATFORM_SHELL_SHELL_FOLDER_H_
#define PLATFORM_SHELL_SHELL_FOLDER_H_

#include "platform/com/unknown.h"
#include "platform/shell/shell_link.h"

namespace win {

struct IBindCtx;

// The task allocator: memory from it is freed with CoTaskMemFree as well.
struct IMalloc : IUnknown {
  static constexpr IID kIid = MakeGuid("00000002-0000-0000-C000-000000000046");

  virtual void* Alloc(SIZE_T size) = 0;
  virtual void* Realloc(void* memory, SIZE_T size) = 0;
  virtual void Free(void* memory) = 0;

 protected:
  ~IMalloc() = default;
};

struct IShellFolder : IUnknown {
  static constexpr IID kIid = MakeGuid("000214E6-0000-0000-C000-000000000046");

  // The ID list (task memory) of a drive-absolute path that exists; the HRESULT of
  // ERROR_FILE_NOT_FOUND for one that does not, E_INVALIDARG for any other name.
  virtual HRESULT ParseDisplayName(HWND window,
                                   IBindCtx* bind_context,
                                   LPOLESTR display_name,
                                   ULONG* eaten,
                                   ITEMIDLIST** id_list,
                                   ULONG* attributes) = 0;

 protected:
  ~IShellFolder() = default;
};

HRESULT SHGetMalloc(IMalloc** allocator);
HRESULT SHGetDesktopFolder(IShellFolder** folder);
// Copies the file system path of `id_list` into `path` (MAX_PATH characters); FALSE, with an
// empty `path`, for a list that names no file system item.
BOOL SHGetPathFromIDList(const ITEMIDLIST* id_list, char* path);

}  // namespace win

#endif  // PLATFORM_SHELL_SHELL_FOLDER_H_
