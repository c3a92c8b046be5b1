// A command line held as one text: its syntax checked, its switches walked, looked up by whole or
// abbreviated name, and added, replaced or removed so that the text stays a valid command line.
// Tokens are separated by blanks; a token beginning with the switch character is a switch, any
// other token a value of the switch before it (or a value standing alone). Double quotes group
// blanks into one value.
#ifndef SHARED_PROCESS_COMMAND_LINE_STRING_H_
#define SHARED_PROCESS_COMMAND_LINE_STRING_H_

#include <string>
#include <utility>

namespace Talvora {

class CommandLineString {
 public:
  // A position on one group (a switch with its value, or a value alone) of a command line. It
  // walks a copy of the text taken when it was made.
  class Iterator {
   public:
    // The end iterator.
    Iterator() = default;
    // Stands on the first group that begins at or after `position`.
    Iterator(const CommandLineString* owner, int position);

    bool IsValid() const;
    Iterator& operator++();
    Iterator operator++(int);
    // Equal when both are invalid, or both walk the same line and stand at the same start.
    bool operator==(const Iterator& other) const;

    const CommandLineString* GetOwner() const { return owner_; }
    // Empty for a value without a switch.
    const std::string& GetName() const { return name_; }
    // Without its quotes; empty when the switch has none.
    const std::string& GetValue() const { return value_; }
    int GetStart() const { return start_; }
    // Just after the group (after its value when it has one).
    int GetEnd() const { return end_; }
    // Where the value token begins; the end when there is no value.
    int GetValuePosition() const { return value_position_; }

   private:
    const CommandLineString* owner_ = nullptr;
    // The owner's text with blanks inside quotes protected and trailing blanks removed.
    std::string text_;
    std::string name_;
    std::string value_;
    int start_ = 0;
    int end_ = 0;
    int value_position_ = 0;
  };

  CommandLineString() = default;
  explicit CommandLineString(std::string text) : text_(std::move(text)) {}
  CommandLineString(const CommandLineString& other) = default;
  CommandLineString& operator=(const CommandLineString& other) = default;
  CommandLineString& operator=(const std::string& text);
  virtual ~CommandLineString() = default;

  virtual char GetSwitchCharacter() const { return '/'; }
  virtual char GetSeparator() const { return ' '; }
  // Equal ignoring case.
  virtual bool NamesMatch(const std::string& a, const std::string& b) const;

  const std::string& GetText() const { return text_; }

  // The syntax check: no line breaks, every switch named validly, at most one value that does
  // not follow a switch, and no stray quote in any value.
  bool IsValid() const;
  bool IsValidSwitchName(const std::string& name) const;
  bool IsValidValue(const std::string& value) const;

  Iterator Begin() const { return Iterator(this, 0); }
  // The first group whose name matches; with `allow_abbreviation` either name may be an
  // abbreviation of the other. An empty name finds only a value without a switch.
  Iterator Find(const std::string& name, bool allow_abbreviation) const;
  bool GetValue(const std::string& name, std::string& value, bool allow_abbreviation) const;
  // Adds, replaces or (with an empty name and value) removes a group; answers an iterator on the
  // group, or the end iterator when nothing is left of it.
  Iterator SetSwitch(const std::string& name, std::string value, bool allow_abbreviation);
  // Deletes the iterator's group, which then stands on the group that followed. Refused for an
  // iterator of another line or one that does not stand on a group of this text.
  bool Remove(Iterator& iterator);
  // Every group of each line is found in the other with the same value, in any order.
  bool operator==(const CommandLineString& other) const;

  // Blanks inside double quotes become carriage returns; a quote left open is closed.
  static std::string ProtectQuotedBlanks(std::string text);
  // Carriage returns become blanks again and the outer quotes, when there are any, go.
  static std::string Unquote(std::string token);

 private:
  bool Contains(const CommandLineString& other) const;
  void RemoveTrailingBlanks();

  std::string text_;
};

}  // namespace Talvora

#endif  // SHARED_PROCESS_COMMAND_LINE_STRING_H_
