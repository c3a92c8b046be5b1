// The value list of the local machine: the subkeys and values of a registry key, the sections of
// an INI file or the keys of a section, and the variables of an environment root. Entries under
// an excluded path are marked excluded.
#ifndef ENGINE_STORAGE_LOCAL_VALUE_LIST_H_
#define ENGINE_STORAGE_LOCAL_VALUE_LIST_H_

#include <memory>

#include "engine/storage/value_list.h"

class LocalValueList : public ValueList {
 public:
  bool Clone(std::unique_ptr<ValueList>& list) const override;
  // False with error 87 for a path naming an INI key or an environment variable.
  bool Load(ListStatus& status, const ValuePath& path) override;

 private:
  bool LoadKey(ListStatus& status, const ValuePath& path);
  bool LoadIni(ListStatus& status, const ValuePath& path);
  bool LoadEnvironment(ListStatus& status, const ValuePath& path);
  void Add(const std::string& name, std::uint32_t flags, const std::string& path);
};

#endif  // ENGINE_STORAGE_LOCAL_VALUE_LIST_H_
