// The value-side base of the lists of registry keys and values, INI and environment values.
#ifndef ENGINE_STORAGE_VALUE_LIST_H_
#define ENGINE_STORAGE_VALUE_LIST_H_

#include <memory>

#include "engine/storage/kyv_excluded_list.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_path.h"

class ValueList : public TKYVExcludedList<ValueList, ValueKYV, ValuePath> {
 public:
  bool Clone(std::unique_ptr<ValueList>& list) const override {
    list = std::make_unique<ValueList>();
    ShareExclusions(*list);
    return true;
  }
};

#endif  // ENGINE_STORAGE_VALUE_LIST_H_
