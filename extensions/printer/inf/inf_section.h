// One section of a setup (INF) file, opened through the setup library. Valid when the file opens
// and the section has a first line; the file stays open until the section is destroyed.
#ifndef EXTENSIONS_PRINTER_INF_INF_SECTION_H_
#define EXTENSIONS_PRINTER_INF_INF_SECTION_H_

#include <string>

#include "platform/win/setup_inf.h"

class INFKeyIterator;

class INFSection {
 public:
  INFSection(std::string name, std::string inf_path);
  // A copy opens the file again.
  INFSection(const INFSection& other);
  INFSection& operator=(const INFSection& other);
  ~INFSection();

  bool Open();
  bool IsValid() const { return valid_; }
  const std::string& name() const { return name_; }
  const std::string& inf_path() const { return inf_path_; }
  win::HINF handle() const { return inf_; }

  // The first line with `key` (case-insensitive); an invalid iterator when there is none.
  INFKeyIterator GetKey(const std::string& key) const;

  bool operator==(const INFSection& other) const;

 private:
  void Close();

  std::string name_;
  std::string inf_path_;
  win::HINF inf_;
  bool valid_ = false;
};

#endif  // EXTENSIONS_PRINTER_INF_INF_SECTION_H_
