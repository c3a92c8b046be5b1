// The properties of the wizard's shared bag that the set-ups, the start-up configuration and the
// tasks pass to one another, and how they are read and written.
#ifndef WIZARD_CORE_BAG_PROPERTIES_H_
#define WIZARD_CORE_BAG_PROPERTIES_H_

#include <string>

class ValuePropertyManager;

namespace bag_properties {

inline constexpr char kConfiguration[] = "Configuration";
inline constexpr char kDefaultConfiguration[] = "DefaultConfiguration";
inline constexpr char kActivatePage[] = "ActivatePage";
inline constexpr char kOnFinish[] = "OnFinish";
inline constexpr char kKYVFileName[] = "KYVFileName";
inline constexpr char kTemplateFileName[] = "TemplateFileName";
inline constexpr char kUndoFileName[] = "UndoFileName";
inline constexpr char kIpAddress[] = "IpAddress";
inline constexpr char kDynamicInstall[] = "DynamicInstall";

// The text of the first property of the name; empty when there is none.
std::string GetText(const ValuePropertyManager* bag, const std::string& name);
bool Has(const ValuePropertyManager* bag, const std::string& name);
bool GetBoolean(const ValuePropertyManager* bag, const std::string& name);
// Replaces the property of the name, or adds it (removable and unique) when there is none.
void SetText(ValuePropertyManager& bag, const std::string& name, const std::string& value);
void SetBoolean(ValuePropertyManager& bag, const std::string& name, bool value);

}  // namespace bag_properties

#endif  // WIZARD_CORE_BAG_PROPERTIES_H_
