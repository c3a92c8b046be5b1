// A sample machine with the shortcut map server registered, and helpers that make and read
// mappings through the server's interfaces.
#ifndef SERVERS_SHORTCUTMAP_TESTS_SHORTCUT_MAP_TEST_SUPPORT_H_
#define SERVERS_SHORTCUTMAP_TESTS_SHORTCUT_MAP_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "servers/shortcutmap/shortcut_map_interfaces.h"
#include "servers/testing/server_machine_test.h"

namespace shortcut_map_testing {

struct MappingFields {
  int origin = 0;
  std::string executable;
  std::string menu_folder;
  std::string shortcut;
  std::string generic;
  std::string msi_target;

  bool operator==(const MappingFields&) const = default;
  friend void PrintTo(const MappingFields& m, std::ostream* out) {
    *out << "{" << m.origin << ", \"" << m.executable << "\", \"" << m.menu_folder << "\", \""
         << m.shortcut << "\", \"" << m.generic << "\", \"" << m.msi_target << "\"}";
  }
};

inline win::UniqueBstr Bstr(const std::string& text) {
  return win::UniqueBstr(win::AnsiToBstr(text));
}

inline std::string Text(win::HRESULT (IShortcutMapping::*get)(win::BSTR*),
                        IShortcutMapping* mapping) {
  win::UniqueBstr text;
  EXPECT_EQ((mapping->*get)(text.ReleaseAndGetAddressOf()), win::S_OK);
  return win::BstrToAnsi(text.Get()).value_or("?");
}

inline MappingFields ReadMapping(IShortcutMapping* mapping) {
  MappingFields fields;
  EXPECT_EQ(mapping->get_Origin(&fields.origin), win::S_OK);
  fields.executable = Text(&IShortcutMapping::get_ExecutablePath, mapping);
  fields.menu_folder = Text(&IShortcutMapping::get_MenuFolderPath, mapping);
  fields.shortcut = Text(&IShortcutMapping::get_ShortcutPath, mapping);
  fields.generic = Text(&IShortcutMapping::get_GenericShortcutPath, mapping);
  fields.msi_target = Text(&IShortcutMapping::get_MSITargetPath, mapping);
  return fields;
}

template <class Interface>
win::ComPtr<Interface> Create(const win::CLSID& clsid) {
  win::ComPtr<Interface> object;
  EXPECT_EQ(win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER,
                                  win::uuidof<Interface>(), object.ReleaseAndGetVoidAddressOf()),
            win::S_OK);
  return object;
}

inline win::ComPtr<IShortcutMapping> NewMapping(const MappingFields& fields) {
  auto mapping = Create<IShortcutMapping>(CLSID_ShortcutMapping);
  EXPECT_EQ(mapping->put_Origin(fields.origin), win::S_OK);
  mapping->put_ExecutablePath(Bstr(fields.executable).Get());
  mapping->put_MenuFolderPath(Bstr(fields.menu_folder).Get());
  mapping->put_ShortcutPath(Bstr(fields.shortcut).Get());
  mapping->put_GenericShortcutPath(Bstr(fields.generic).Get());
  mapping->put_MSITargetPath(Bstr(fields.msi_target).Get());
  return mapping;
}

// Every mapping an iterator over the map walks, in order.
inline std::vector<MappingFields> ReadMappings(IShortcutMap* map, bool include_children) {
  std::vector<MappingFields> mappings;
  win::ComPtr<IShortcutMapIterator> iterator;
  EXPECT_EQ(map->GetIterator(include_children ? 1 : 0, iterator.ReleaseAndGetAddressOf()),
            win::S_OK);
  for (; iterator && iterator->IsValid() == win::S_OK; iterator->Increment()) {
    win::ComPtr<IShortcutMapping> mapping;
    EXPECT_EQ(iterator->GetElement(mapping.ReleaseAndGetAddressOf()), win::S_OK);
    mappings.push_back(ReadMapping(mapping.Get()));
  }
  return mappings;
}

class ShortcutMapServerTest : public server_testing::ServerMachineTest {
 protected:
  ShortcutMapServerTest() : ServerMachineTest("shortcut_map_", "KYVShortcutMap.dll") {}
};

}  // namespace shortcut_map_testing

#endif  // SERVERS_SHORTCUTMAP_TESTS_SHORTCUT_MAP_TEST_SUPPORT_H_
