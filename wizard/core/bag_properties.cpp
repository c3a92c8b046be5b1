/*
 * Reads and writes named properties in a bag. The readers take a pointer and treat a null bag like
 * a missing property, answering empty text or false. The writers need a real bag and share one
 * path that gives their properties the same two flags.
 */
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

namespace {

void Put(ValuePropertyManager& bag, const ValueProperty& property) {
  // Replacing comes first so that writing a name twice changes its property instead of adding
  // another.
  if (!bag.Replace(property))
    bag.Add(property);
}

}  // namespace

void SetText(ValuePropertyManager& bag, const std::string& name, const std::string& value) {
  Put(bag, ValueProperty(name, value, true, true));
}

void SetBoolean(ValuePropertyManager& bag, const std::string& name, bool value) {
  Put(bag, ValueProperty(name, value, true, true));
}

}  // namespace bag_properties
