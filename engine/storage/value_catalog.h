// The catalog of registry keys and values, INI values and environment values. Its hive table
// links the short root names, the classes root and the environment pseudo-roots to the keys they
// stand for, so every name of a key reaches the same entries.
#ifndef ENGINE_STORAGE_VALUE_CATALOG_H_
#define ENGINE_STORAGE_VALUE_CATALOG_H_

#include <memory>

#include "engine/storage/kyv_catalog_impl.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_list.h"
#include "engine/storage/value_path.h"

class ValueCatalog : public TKYVCatalogImpl<ValueKYV, ValuePath, ValueList> {
 public:
  ValueCatalog(std::unique_ptr<ValueList> list, bool writable);

  int GetKind() const override { return kValueCatalog; }
  bool Rebuild() override;

  // Makes HKEY_CURRENT_USER show the children of `key` (a loaded user hive); its own children
  // come back as an iterator, for RestoreCurrentUser.
  KYVConstIteratorPtr RedirectCurrentUser(const ValuePath& key);
  // Gives HKEY_CURRENT_USER the given children again; the children it showed come back.
  KYVConstIteratorPtr RestoreCurrentUser(const KYVConstIteratorPtr& children);
};

#endif  // ENGINE_STORAGE_VALUE_CATALOG_H_
