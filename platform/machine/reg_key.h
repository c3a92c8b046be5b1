// The registry's tree in memory: keys with their subkeys (kept in case-insensitive alphabetical
// order, as Windows NT keeps them) and their values (kept in creation order). Names compare
// case-insensitively and keep the case they were created with. Value data are the bytes Windows
// keeps: texts of the string types are UTF-16LE. A tree is at most kMaxKeyDepth keys deep, as on
// Windows; the code that builds trees from outside input (hive files, journals, new keys) refuses
// deeper paths.
#ifndef PLATFORM_MACHINE_REG_KEY_H_
#define PLATFORM_MACHINE_REG_KEY_H_

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace machine {

// 100-nanosecond intervals since 1601-01-01 UTC, as a FILETIME holds them.
using FileTime = std::uint64_t;
FileTime FileTimeNow();
inline constexpr FileTime kUnixEpochFileTime = 116444736000000000ULL;

// The form of a name the registry compares: upper case.
char16_t FoldChar(char16_t c);
std::u16string FoldName(std::u16string_view name);

using KeyPath = std::vector<std::u16string>;

// The most levels of keys below a hive's root that Windows allows.
inline constexpr std::size_t kMaxKeyDepth = 512;

struct RegValue {
  std::u16string name;  // empty for the default value
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;

  bool operator==(const RegValue&) const = default;
};

class RegKey {
 public:
  explicit RegKey(std::u16string name, FileTime modified = 0);
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  // Takes the tree down level by level, so no depth of keys can exhaust the stack.
  ~RegKey();

  const std::u16string& name() const { return name_; }
  const std::u16string& folded_name() const { return folded_; }

  FileTime modified() const { return modified_; }
  void set_modified(FileTime time) { modified_ = time; }
  const std::u16string& class_name() const { return class_name_; }
  void set_class_name(std::u16string name) { class_name_ = std::move(name); }
  // Option lines of a hive file this model does not interpret ("#link" ...), kept as read.
  std::vector<std::string>& options() { return options_; }
  const std::vector<std::string>& options() const { return options_; }

  std::size_t subkey_count() const { return subkeys_.size(); }
  const RegKey& subkey(std::size_t index) const { return *subkeys_[index]; }
  RegKey& subkey(std::size_t index) { return *subkeys_[index]; }
  RegKey* FindSubkey(std::u16string_view name);
  const RegKey* FindSubkey(std::u16string_view name) const;
  // The subkey named `name`, created (with time `modified`) when missing.
  RegKey& AddSubkey(std::u16string_view name, FileTime modified, bool* created = nullptr);
  bool RemoveSubkey(std::u16string_view name);

  // The key at `path` below this one, or null.
  RegKey* Find(const KeyPath& path);
  const RegKey* Find(const KeyPath& path) const;

  // In creation order.
  const std::list<RegValue>& values() const { return values_; }
  std::size_t value_count() const { return values_.size(); }
  // The value at `index` in creation order; walking the indexes upwards costs one step each.
  const RegValue& value(std::size_t index) const;
  const RegValue* FindValue(std::u16string_view name) const;
  // Replaces the data of an existing value (keeping its name's case and its place) or appends a
  // new value.
  void SetValue(RegValue value);
  bool RemoveValue(std::u16string_view name);

  // A deep copy named `name`.
  std::unique_ptr<RegKey> Clone(std::u16string name) const;
  bool SameContent(const RegKey& other) const;

 private:
  std::size_t LowerBound(const std::u16string& folded) const;

  std::u16string name_;
  std::u16string folded_;
  FileTime modified_;
  std::u16string class_name_;
  std::vector<std::string> options_;
  std::vector<std::unique_ptr<RegKey>> subkeys_;
  std::list<RegValue> values_;
  std::unordered_map<std::u16string, std::list<RegValue>::iterator> value_index_;
  // Where value() last answered, so a walk through the indexes does not start over each time.
  mutable std::size_t cursor_index_ = 0;
  mutable std::list<RegValue>::const_iterator cursor_;
};

}  // namespace machine

#endif  // PLATFORM_MACHINE_REG_KEY_H_
