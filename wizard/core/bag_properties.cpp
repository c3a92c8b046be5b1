#include "wizard/core/bag_properties.h"

#include "shared/values/value_property_manager.h"

namespace bag_properties {

std::string GetText(const ValuePropertyManager* bag, const std::string& name) {
  const ValueProperty* property = bag ? bag->Find(name) : nullptr;
  return property ? property->GetText() : std::string();
}

bool Has(const ValuePropertyManager* bag, const std::string& name) {
  return bag && bag->Find(name);
}

bool GetBoolean(const ValuePropertyManager* bag, const std::string& name) {
  const ValueProperty* property = bag ? bag->Find(name) : nullptr;
  return property && property->GetBoolean();
}

void SetText(ValuePropertyManager& bag, const std::string& name, const std::string& value) {
  const ValueProperty property(name, value, true, true);
  if (!bag.Replace(property))
    bag.Add(property);
}

}  // namespace bag_properties
