// The value list of the live machine read through the database-access server: the subkeys and
// values of a registry key, the sections of an INI file or the keys of a section. Its entries'
// data stays on the machine; environment values are not listed.
#ifndef ENGINE_STORAGE_DATABASE_VALUE_LIST_H_
#define ENGINE_STORAGE_DATABASE_VALUE_LIST_H_

#include <memory>

#include "engine/storage/value_list.h"

class DatabaseAccessClient;
class Storage;

class DataBaseValueList : public ValueList {
 public:
  // Neither is owned; `storage` (may be null) takes the fatal errors.
  DataBaseValueList(DatabaseAccessClient* client, Storage* storage)
      : client_(client), storage_(storage) {}

  bool Clone(std::unique_ptr<ValueList>& list) const override;
  // False with error 87 for a path that names an INI key or is no value container.
  bool Load(ListStatus& status, const ValuePath& path) override;

 private:
  bool LoadKey(ListStatus& status, const ValuePath& path);
  // The subkeys (or values) of `key`: `count` names of at most `longest` characters.
  void LoadNames(ListStatus& status,
                 win::HKEY key,
                 bool values,
                 win::DWORD count,
                 win::DWORD longest);
  bool LoadIni(ListStatus& status, const ValuePath& path);

  DatabaseAccessClient* client_;
  Storage* storage_;
};

#endif  // ENGINE_STORAGE_DATABASE_VALUE_LIST_H_
