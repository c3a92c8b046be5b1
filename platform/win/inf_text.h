// The text of a setup (INF) file read by the setup library's rules: "[section]" headers, lines
// of an optional key before "=" and comma-separated fields, ';' comments, '"' quoting (a doubled
// quote inside quotes stands for one), a trailing '\' joining the next line, and "%name%"
// replaced from the [Strings] section ("%%" is a '%'). Sections of one name are merged; names
// compare case-insensitively.
#ifndef PLATFORM_WIN_INF_TEXT_H_
#define PLATFORM_WIN_INF_TEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

class InfText {
 public:
  struct Line {
    std::optional<std::string> key;  // nothing on a line without "="
    std::vector<std::string> fields;
    // The fields joined by commas, as the line text reads.
    std::string Text() const;
  };

  explicit InfText(std::string_view text);

  // Nothing when no section has that name.
  const std::vector<Line>* Section(std::string_view name) const;
  std::vector<std::string> SectionNames() const;
  // The position of a section among SectionNames(), for line contexts.
  std::optional<std::size_t> SectionIndex(std::string_view name) const;
  const std::vector<Line>& SectionAt(std::size_t index) const { return sections_[index].lines; }
  std::size_t SectionCount() const { return sections_.size(); }

 private:
  struct SectionLines {
    std::string name;
    std::vector<Line> lines;
  };
  SectionLines* FindSection(std::string_view name);
  void SubstituteStrings();

  std::vector<SectionLines> sections_;
};

}  // namespace win

#endif  // PLATFORM_WIN_INF_TEXT_H_
