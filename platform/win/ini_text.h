// The text of an INI file, read and edited by Windows' rules: "[section]" lines, "key=value"
// lines, names compared case-insensitively, blanks around names and values dropped, ';' lines
// as comments. Edits keep every other line as it stands.
#ifndef PLATFORM_WIN_INI_TEXT_H_
#define PLATFORM_WIN_INI_TEXT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

class IniText {
 public:
  explicit IniText(std::string_view text);

  std::vector<std::string> SectionNames() const;
  // Nothing when the section is missing.
  std::optional<std::vector<std::string>> KeyNames(std::string_view section) const;
  // The value with blanks around it dropped and one pair of enclosing quotes removed.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

  void Set(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);
  void DeleteSection(std::string_view section);

  // Lines end with CR LF.
  std::string Text() const;

 private:
  struct Line {
    std::string text;
    enum Kind { kOther, kSection, kEntry } kind = kOther;
    std::string name;   // section or key name
    std::string value;  // entry value
  };
  static Line Parse(std::string text);
  // [first, end) lines of the first section named `section`; nothing when it is missing.
  std::optional<std::pair<std::size_t, std::size_t>> Find(std::string_view section) const;

  std::vector<Line> lines_;
};

}  // namespace win

#endif  // PLATFORM_WIN_INI_TEXT_H_
