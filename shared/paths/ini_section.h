// A section of an INI file, read and changed through the private-profile calls.
#ifndef SHARED_PATHS_INI_SECTION_H_
#define SHARED_PATHS_INI_SECTION_H_

#include <string>

#include "shared/paths/file_path.h"
#include "shared/paths/ini_names.h"
#include "shared/paths/ini_path.h"

class IniValueIterator;

class IniSection {
 public:
  class Iterator;

  IniSection() = default;
  IniSection(const FilePath& file, const std::string& name) : file_(file), name_(name) {}
  explicit IniSection(const IniPath& path);
  IniSection(const IniSection&) = default;
  IniSection& operator=(const IniSection&) = default;
  virtual ~IniSection() = default;

  const std::string& GetName() const { return name_; }
  const FilePath& GetFile() const { return file_; }
  IniPath GetPath() const;
  bool IsValid() const { return !file_.IsEmpty() && !name_.empty(); }
  bool operator==(const IniSection& other) const;
  // Removes the section and its keys; always true.
  bool Delete();
  IniValueIterator GetValues() const;

 private:
  FilePath file_;
  std::string name_;
};

// The sections of one file, over the names read when it starts.
class IniSection::Iterator {
 public:
  explicit Iterator(const FilePath& file);
  bool IsValid() const { return current_.IsValid(); }
  Iterator& operator++();
  const IniSection& operator*() const { return current_; }
  const IniSection* operator->() const { return &current_; }

 private:
  IniNameBuffer names_;
  int position_ = 0;
  FilePath file_;
  IniSection current_;
};

#endif  // SHARED_PATHS_INI_SECTION_H_
