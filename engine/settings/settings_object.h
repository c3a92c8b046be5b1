// SettingsObject: one item of a settings tree: its name, the script functions that store, apply
// and validate it, the script that defined it, its icon and its selection state.
#ifndef ENGINE_SETTINGS_SETTINGS_OBJECT_H_
#define ENGINE_SETTINGS_SETTINGS_OBJECT_H_

#include <cstdint>
#include <string>

class IconFormatParameterInfo;
class XMLArchive;

namespace mfc {
class CArchive;
}  // namespace mfc

class SettingsObject {
 public:
  enum State : std::int32_t { Selected = 0, Unselected = 1, PartlySelected = 2, Unavailable = 3 };

  explicit SettingsObject(std::string name = std::string(),
                          std::string store_function = std::string(),
                          std::string apply_function = std::string(),
                          std::string validate_function = std::string(),
                          std::string script_path = std::string(),
                          std::int32_t icon = -1);
  SettingsObject(const SettingsObject&) = default;
  SettingsObject& operator=(const SettingsObject&) = default;
  virtual ~SettingsObject() = default;

  // "STO2" and the stored fields; reading also accepts "STO1" (no detected file). Enabled and
  // the flags are not stored: a read item is enabled.
  virtual void Serialize(mfc::CArchive& archive);
  // Writing: "Name", "Selected", "Enabled" and the icon as `icons` asks. Reading: "Name"
  // (required) and the optional "Title", "Selected", "Enabled" and "Icon"; only the name and
  // the selection are kept.
  virtual void SerializeXML(XMLArchive& archive, const IconFormatParameterInfo* icons);

  // Takes the functions, script and icon of `other` as a second definition of this item.
  void Merge(const SettingsObject& other);

  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  const std::string& GetStoreFunction() const { return store_function_; }
  const std::string& GetApplyFunction() const { return apply_function_; }
  const std::string& GetValidateFunction() const { return validate_function_; }
  const std::string& GetScriptPath() const { return script_path_; }
  void SetScriptPath(const std::string& path) { script_path_ = path; }
  // The last component of the script path.
  std::string GetScriptName() const;
  std::int32_t GetIcon() const { return icon_; }
  void SetIcon(std::int32_t icon) { icon_ = icon; }
  State GetState() const { return state_; }
  void SetState(State state) { state_ = state; }
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  const std::string& GetCompiledScriptPath() const { return compiled_script_path_; }
  void SetCompiledScriptPath(const std::string& path) { compiled_script_path_ = path; }
  const std::string& GetDetectedFile() const { return detected_file_; }
  void SetDetectedFile(const std::string& file) { detected_file_ = file; }
  bool HasFlags(std::uint32_t mask) const { return (flags_ & mask) != 0; }
  void SetFlags(std::uint32_t mask, bool on) { flags_ = on ? flags_ | mask : flags_ & ~mask; }
  std::uint32_t GetFlags() const { return flags_; }

  // Names compare as lower-cased bytes.
  static bool NameEquals(const std::string& first, const std::string& second);
  static bool NameLess(const std::string& first, const std::string& second);

 private:
  std::string name_;
  std::string store_function_;
  std::string apply_function_;
  std::string validate_function_;
  std::string script_path_;
  std::int32_t icon_;
  State state_ = Unselected;
  bool enabled_ = true;
  std::string compiled_script_path_;
  std::string detected_file_;
  std::uint32_t flags_ = 0;
};

#endif  // ENGINE_SETTINGS_SETTINGS_OBJECT_H_
