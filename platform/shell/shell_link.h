// The shell's shortcut objects: the shell link (CLSID_ShellLink: IShellLinkA and IPersistFile
// over a ".lnk" file) and the Internet shortcut (CLSID_InternetShortcut: IUniformResourceLocatorA,
// IShellLinkA and IPersistFile over a ".url" file).
#ifndef PLATFORM_SHELL_SHELL_LINK_H_
#define PLATFORM_SHELL_SHELL_LINK_H_

#include "platform/com/marshal.h"
#include "platform/com/unknown.h"

namespace win {

struct WIN32_FIND_DATA;

// An ID list: items of a 16-bit size (counting itself) and data, ended by a size of 0. Lists
// handed out are in task memory (CoTaskMemFree).
struct SHITEMID {
  USHORT cb;
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};

inline constexpr CLSID CLSID_ShellLink = MakeGuid("00021401-0000-0000-C000-000000000046");
inline constexpr CLSID CLSID_InternetShortcut = MakeGuid("FBF23B40-E3F0-101B-8488-00AA003E56F8");

// Resolve flags.
inline constexpr DWORD SLR_NO_UI = 0x1;
inline constexpr DWORD SLR_ANY_MATCH = 0x2;
inline constexpr DWORD SLR_UPDATE = 0x4;
inline constexpr DWORD SLR_NOSEARCH = 0x10;

// GetPath flags.
inline constexpr DWORD SLGP_SHORTPATH = 0x1;
inline constexpr DWORD SLGP_UNCPRIORITY = 0x2;
inline constexpr DWORD SLGP_RAWPATH = 0x4;

struct IShellLinkA : IUnknown {
  static constexpr IID kIid = MakeGuid("000214EE-0000-0000-C000-000000000046");

  virtual HRESULT GetPath(char* file, int size, WIN32_FIND_DATA* find_data, DWORD flags) = 0;
  virtual HRESULT GetIDList(ITEMIDLIST** id_list) = 0;
  virtual HRESULT SetIDList(const ITEMIDLIST* id_list) = 0;
  virtual HRESULT GetDescription(char* name, int size) = 0;
  virtual HRESULT SetDescription(const char* name) = 0;
  virtual HRESULT GetWorkingDirectory(char* dir, int size) = 0;
  virtual HRESULT SetWorkingDirectory(const char* dir) = 0;
  virtual HRESULT GetArguments(char* args, int size) = 0;
  virtual HRESULT SetArguments(const char* args) = 0;
  virtual HRESULT GetHotkey(WORD* hotkey) = 0;
  virtual HRESULT SetHotkey(WORD hotkey) = 0;
  virtual HRESULT GetShowCmd(int* show_cmd) = 0;
  virtual HRESULT SetShowCmd(int show_cmd) = 0;
  virtual HRESULT GetIconLocation(char* icon_path, int size, int* icon_index) = 0;
  virtual HRESULT SetIconLocation(const char* icon_path, int icon_index) = 0;
  virtual HRESULT SetRelativePath(const char* path_rel, DWORD reserved) = 0;
  virtual HRESULT Resolve(HWND window, DWORD flags) = 0;
  virtual HRESULT SetPath(const char* file) = 0;

 protected:
  ~IShellLinkA() = default;
};

// SetURL flags.
inline constexpr DWORD IURL_SETURL_FL_GUESS_PROTOCOL = 0x1;
inline constexpr DWORD IURL_SETURL_FL_USE_DEFAULT_PROTOCOL = 0x2;
inline constexpr HRESULT URL_E_INVALID_SYNTAX = static_cast<HRESULT>(0x80041001u);

struct IUniformResourceLocatorA : IUnknown {
  static constexpr IID kIid = MakeGuid("FBF23B80-E3F0-101B-8488-00AA003E56F8");

  virtual HRESULT SetURL(const char* url, DWORD flags) = 0;
  // The URL in task memory (CoTaskMemFree); S_FALSE and null when there is none.
  virtual HRESULT GetURL(char** url) = 0;
  virtual HRESULT InvokeCommand(void* command_info) = 0;

 protected:
  ~IUniformResourceLocatorA() = default;
};

inline constexpr const IID& IID_IShellLinkA = IShellLinkA::kIid;
inline constexpr const IID& IID_IUniformResourceLocatorA = IUniformResourceLocatorA::kIid;

// The class objects, for the server library's object map.
HRESULT GetShellLinkClassObject(REFIID iid, void** object);
HRESULT GetInternetShortcutClassObject(REFIID iid, void** object);

}  // namespace win

#endif  // PLATFORM_SHELL_SHELL_LINK_H_
