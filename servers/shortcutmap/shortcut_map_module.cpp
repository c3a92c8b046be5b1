// The shortcut map server's module: its three classes, their registration scripts and the exports.
#include <string>

#include "platform/com/com_module.h"
#include "servers/registration/class_script.h"
#include "servers/shortcutmap/shortcut_map.h"
#include "servers/shortcutmap/shortcut_map_iterator.h"
#include "servers/shortcutmap/shortcut_mapping.h"

namespace {

// The registration script of the class "KYVShortcutMap.<name>", version 1.
std::string ClassScript(const std::string& name,
                        const std::string& clsid,
                        const std::string& threading) {
  // The type library id must agree with LIBID_KYVSHORTCUTMAPLib, which the module entry below
  // uses.
  return ClassRegistrationScript("KYVShortcutMap", name, clsid, threading,
                                 "{3894AB66-A79E-4F6C-A0B4-DBA9F6E3A649}");
}

// The id must spell CLSID_ShortcutMap; otherwise the registry would name a class that the module's
// object table does not hold.
std::string ShortcutMapScript() {
  return ClassScript("ShortcutMap", "{8434EF2C-D8C1-4CE6-A0C4-AAA1994092F8}", "Free");
}

std::string ShortcutMapIteratorScript() {
  // The only one of the three registered as "Apartment": COM creates it directly on a
  // single-threaded apartment's thread, whereas the "Free" classes are placed in the multithreaded
  // apartment.
  return ClassScript("ShortcutMapIterator", "{8B825E3B-60A1-48E2-A195-5B5681587675}", "Apartment");
}

std::string ShortcutMappingScript() {
  return ClassScript("ShortcutMapping", "{7CC87B4C-435E-4A87-95E7-0E85F290395B}", "Free");
}

// Ties each class id to its class and script. A new class needs an entry here as well as its
// script.
win::ComModule module(
    {win::ObjectEntryOf<ShortcutMap>(CLSID_ShortcutMap, &ShortcutMapScript),
     win::ObjectEntryOf<ShortcutMapIterator>(CLSID_ShortcutMapIterator, &ShortcutMapIteratorScript),
     win::ObjectEntryOf<ShortcutMapping>(CLSID_ShortcutMapping, &ShortcutMappingScript)},
    win::TypeLibraryEntry{LIBID_KYVSHORTCUTMAPLib, 1, 0, "KYVShortcutMap 1.0 Type Library"});

}  // namespace

VRNL_COM_SERVER_EXPORTS(module)
