// The resources of a library as the resource compiler lays them out: a table the library exports
// as "VrnlResourceTable", each entry naming its type and name by number or by text.
#ifndef PLATFORM_RES_RESOURCE_TABLE_H_
#define PLATFORM_RES_RESOURCE_TABLE_H_

#include <cstddef>
#include <cstdint>

namespace win {

struct ResourceEntry {
  std::uint16_t type_id;  // 0 when the type has a name
  const char* type_name;  // upper case; null when the type has a number
  std::uint16_t name_id;  // 0 when the resource has a name
  const char* name;       // upper case; null when the resource has a number
  std::uint16_t language;
  const unsigned char* data;
  std::uint32_t size;
};

struct ResourceTable {
  const ResourceEntry* entries;
  std::size_t count;
};

// The exported accessor every resource library defines.
inline constexpr const char kResourceTableExport[] = "VrnlResourceTable";
using ResourceTableFunction = const ResourceTable* (*)();

}  // namespace win

#endif  // PLATFORM_RES_RESOURCE_TABLE_H_
