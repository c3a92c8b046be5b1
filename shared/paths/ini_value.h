// A key of an INI file. A live value reads from and writes to the file; one that is not live only
// holds a text.
#ifndef SHARED_PATHS_INI_VALUE_H_
#define SHARED_PATHS_INI_VALUE_H_

#include <string>

#include "shared/paths/file_path.h"
#include "shared/paths/ini_names.h"
#include "shared/paths/ini_path.h"
#include "shared/paths/ini_section.h"

class IniValueIterator;

class IniValue {
 public:
  using Iterator = IniValueIterator;

  IniValue() = default;
  IniValue(const FilePath& file, const std::string& section, const std::string& key);
  explicit IniValue(const IniPath& path);
  IniValue(const IniSection& section, const std::string& key);
  IniValue(const IniValue&) = default;
  IniValue& operator=(const IniValue&) = default;
  virtual ~IniValue() = default;

  bool IsValid() const { return !live_ || (!file_.IsEmpty() && !section_.empty()); }
  bool IsLive() const { return live_; }
  const std::string& GetKey() const { return key_; }
  bool operator==(const IniValue& other) const;

  // A missing key reads as empty.
  std::string GetString();
  int GetInt();
  bool GetBool();
  // Writes go to the file when live; always true.
  bool SetString(const std::string& text);
  bool SetInt(int number);
  bool SetBool(bool flag);
  bool Delete();
  // A key with an empty value exists too.
  bool Exists();

  IniSection GetSection() const { return IniSection(file_, section_); }
  IniPath GetPath() const;

 private:
  friend class IniValueIterator;
  static IniValue EndValue();

  FilePath file_;
  std::string section_;
  std::string key_;
  std::string text_;
  bool live_ = false;
};

// The keys of one section, over the names read when it starts.
class IniValueIterator {
 public:
  explicit IniValueIterator(const IniSection& section);
  bool IsValid() const { return current_.IsValid(); }
  IniValueIterator& operator++();
  IniValue& operator*() { return current_; }
  IniValue* operator->() { return &current_; }
  bool operator==(const IniValueIterator& other) const { return current_ == other.current_; }

 private:
  IniNameBuffer names_;
  int position_ = 0;
  IniSection section_;
  IniValue current_;
};

#endif  // SHARED_PATHS_INI_VALUE_H_
