// The shortcut map server's module: its three classes, their registration scripts and the exports.
#include "platform/com/com_module.h"
#include "servers/shortcutmap/shortcut_map.h"
#include "servers/shortcutmap/shortcut_map_iterator.h"
#include "servers/shortcutmap/shortcut_mapping.h"

namespace {

std::string ShortcutMapScript() {
  return R"(HKCR
{
  KYVShortcutMap.ShortcutMap.1 = s 'ShortcutMap Class'
  {
    CLSID = s '{8434EF2C-D8C1-4CE6-A0C4-AAA1994092F8}'
  }
  KYVShortcutMap.ShortcutMap = s 'ShortcutMap Class'
  {
    CLSID = s '{8434EF2C-D8C1-4CE6-A0C4-AAA1994092F8}'
    CurVer = s 'KYVShortcutMap.ShortcutMap.1'
  }
  NoRemove CLSID
  {
    ForceRemove {8434EF2C-D8C1-4CE6-A0C4-AAA1994092F8} = s 'ShortcutMap Class'
    {
      ProgID = s 'KYVShortcutMap.ShortcutMap.1'
      VersionIndependentProgID = s 'KYVShortcutMap.ShortcutMap'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Free'
      }
      'TypeLib' = s '{3894AB66-A79E-4F6C-A0B4-DBA9F6E3A649}'
    }
  }
})";
}

std::string ShortcutMapIteratorScript() {
  return R"(HKCR
{
  KYVShortcutMap.ShortcutMapIterator.1 = s 'ShortcutMapIterator Class'
  {
    CLSID = s '{8B825E3B-60A1-48E2-A195-5B5681587675}'
  }
  KYVShortcutMap.ShortcutMapIterator = s 'ShortcutMapIterator Class'
  {
    CLSID = s '{8B825E3B-60A1-48E2-A195-5B5681587675}'
    CurVer = s 'KYVShortcutMap.ShortcutMapIterator.1'
  }
  NoRemove CLSID
  {
    ForceRemove {8B825E3B-60A1-48E2-A195-5B5681587675} = s 'ShortcutMapIterator Class'
    {
      ProgID = s 'KYVShortcutMap.ShortcutMapIterator.1'
      VersionIndependentProgID = s 'KYVShortcutMap.ShortcutMapIterator'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      'TypeLib' = s '{3894AB66-A79E-4F6C-A0B4-DBA9F6E3A649}'
    }
  }
})";
}

std::string ShortcutMappingScript() {
  return R"(HKCR
{
  KYVShortcutMap.ShortcutMapping.1 = s 'ShortcutMapping Class'
  {
    CLSID = s '{7CC87B4C-435E-4A87-95E7-0E85F290395B}'
  }
  KYVShortcutMap.ShortcutMapping = s 'ShortcutMapping Class'
  {
    CLSID = s '{7CC87B4C-435E-4A87-95E7-0E85F290395B}'
    CurVer = s 'KYVShortcutMap.ShortcutMapping.1'
  }
  NoRemove CLSID
  {
    ForceRemove {7CC87B4C-435E-4A87-95E7-0E85F290395B} = s 'ShortcutMapping Class'
    {
      ProgID = s 'KYVShortcutMap.ShortcutMapping.1'
      VersionIndependentProgID = s 'KYVShortcutMap.ShortcutMapping'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Free'
      }
      'TypeLib' = s '{3894AB66-A79E-4F6C-A0B4-DBA9F6E3A649}'
    }
  }
})";
}

win::ComModule module(
    {win::ObjectEntryOf<ShortcutMap>(CLSID_ShortcutMap, &ShortcutMapScript),
     win::ObjectEntryOf<ShortcutMapIterator>(CLSID_ShortcutMapIterator, &ShortcutMapIteratorScript),
     win::ObjectEntryOf<ShortcutMapping>(CLSID_ShortcutMapping, &ShortcutMappingScript)},
    win::TypeLibraryEntry{LIBID_KYVSHORTCUTMAPLib, 1, 0, "KYVShortcutMap 1.0 Type Library"});

}  // namespace

VRNL_COM_SERVER_EXPORTS(module)
