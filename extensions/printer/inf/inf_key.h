// One line of an INF section as key and value, and an iterator over a section's lines.
#ifndef EXTENSIONS_PRINTER_INF_INF_KEY_H_
#define EXTENSIONS_PRINTER_INF_INF_KEY_H_

#include <memory>
#include <string>

#include "extensions/printer/inf/inf_section.h"

// A line "key = fields" reads as the key and the fields joined by commas; a line without "=" as
// its whole text with an empty value. An empty key makes the key invalid.
class INFKey {
 public:
  INFKey() = default;
  INFKey(std::string key, std::string value);

  bool IsValid() const { return valid_; }
  const std::string& key() const { return key_; }
  const std::string& value() const { return value_; }

  bool operator==(const INFKey& other) const = default;

 private:
  bool valid_ = false;
  std::string key_;
  std::string value_;
};

// Stands on a line of its section while valid. Copies share the line context until one of them
// moves on.
class INFKeyIterator {
 public:
  // An invalid, empty iterator.
  INFKeyIterator() = default;
  // On the section's first line; invalid when the section is invalid or empty.
  explicit INFKeyIterator(const INFSection& section);
  // On the line `context` names, read as (`key`, its text).
  INFKeyIterator(const INFSection& section, const win::INFCONTEXT& context, const std::string& key);

  bool IsValid() const { return valid_; }
  const INFKey& operator*() const { return current_; }
  const INFKey* operator->() const { return &current_; }

  // Moves to the next line; past the last the iterator becomes invalid.
  INFKeyIterator& Next();
  INFKeyIterator& operator++() { return Next(); }
  INFKeyIterator operator++(int);

 private:
  struct LineContext;
  void ReadLine();

  bool valid_ = false;
  // Holds the section whose open file the context points into.
  std::shared_ptr<LineContext> line_;
  INFKey current_;
};

#endif  // EXTENSIONS_PRINTER_INF_INF_KEY_H_
