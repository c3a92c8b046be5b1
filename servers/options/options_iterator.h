// OptionsIterator: walks the option entries of an options document, group by group, skipping
// children that are no complete, readable option.
#ifndef SERVERS_OPTIONS_OPTIONS_ITERATOR_H_
#define SERVERS_OPTIONS_OPTIONS_ITERATOR_H_

#include <string>

#include "servers/options/option_value.h"
#include "shared/xml/xml_dom_node.h"

struct OptionEntry {
  bool advanced = false;
  OptionRange range;
  std::string name;
  std::string group;
  std::string display_name;
  OptionValue value;
};

class OptionsIterator {
 public:
  // An iterator at the end.
  OptionsIterator() = default;
  // An iterator before the first entry below `root`; Advance moves it onto that entry.
  explicit OptionsIterator(const XMLDOMNode& root) : root_(root), started_(!root.IsValid()) {}

  // Moves to the next entry; false at the end.
  bool Advance();
  // Whether the iterator stands on an entry.
  bool IsValid() const { return !IsEmpty(entry_.value); }
  const OptionEntry& GetEntry() const { return entry_; }

 private:
  // Stands on the first child of `group` (none when `group` is none).
  void EnterGroup(const XMLDOMNode& group);
  // Fills the entry from `child` when it is a complete option.
  bool TakeEntry(const XMLDOMNode& child);

  XMLDOMNode root_;
  XMLDOMNode group_;
  XMLDOMNode child_;
  bool group_advanced_ = false;
  std::string group_name_;
  bool started_ = true;
  OptionEntry entry_;
};

#endif  // SERVERS_OPTIONS_OPTIONS_ITERATOR_H_
