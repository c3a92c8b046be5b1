#include "shared/paths/path.h"

#include <algorithm>
#include <utility>

namespace {

// One separator off the start and one off the end of a part.
std::string TrimOneSeparator(std::string part, const std::string& separator) {
  if (part.starts_with(separator))
    part.erase(0, separator.size());
  if (part.ends_with(separator))
    part.erase(part.size() - separator.size());
  return part;
}

}  // namespace

Path::Path(std::string first, std::string second) {
  const std::string& separator = Separator();
  text_ = TrimOneSeparator(std::move(first), separator) + separator +
          TrimOneSeparator(std::move(second), separator);
}

const std::string& Path::Separator() {
  static const std::string separator("\\");
  return separator;
}

const std::string& Path::ApplicationPathName() {
  static const std::string name("APPLICATIONPATH");
  return name;
}

int Path::GetDepth() const {
  const std::string& separator = GetSeparator();
  int depth = 0;
  for (auto hit = text_.find(separator); hit != std::string::npos;
       hit = text_.find(separator, hit + 1)) {
    ++depth;
  }
  return depth;
}

std::string Path::GetRoot() const {
  return text_.substr(0, Path::GetRootLength());
}

void Path::SetRoot(const std::string& root) {
  if (GetDepth() != 0)
    text_ = root + GetSeparator() + GetRemainder();
  else
    text_ = root;
}

void Path::Append(const std::string& component) {
  const std::string& separator = GetSeparator();
  if (!text_.empty() && !separator.empty() && text_.back() != separator.front())
    text_ += separator;
  text_ += component;
}

const std::string& Path::GetSeparator() const {
  return Separator();
}

std::size_t Path::GetRootLength() const {
  auto hit = text_.find(GetSeparator());
  return hit == std::string::npos ? text_.size() : hit;
}

std::size_t Path::GetLastComponentLength() const {
  const std::string& separator = GetSeparator();
  auto hit = text_.rfind(separator);
  if (hit == std::string::npos)
    return 0;
  return text_.size() - hit - separator.size();
}

std::size_t Path::GetRemainderLength() const {
  std::size_t root = GetRootLength();
  return root >= text_.size() ? 0 : text_.size() - root;
}

std::string Path::GetLastComponent() const {
  std::size_t length = std::min(GetLastComponentLength(), text_.size());
  return text_.substr(text_.size() - length);
}

std::string Path::GetRemainder() const {
  std::size_t length = GetRemainderLength();
  std::size_t separator = GetSeparator().size();
  if (length <= separator)
    return std::string();
  length = std::min(length - separator, text_.size());
  return text_.substr(text_.size() - length);
}

bool Path::RemoveRoot() {
  if (text_.empty())
    return false;
  text_ = GetRemainder();
  return true;
}

bool Path::RemoveLastComponent() {
  if (!HasRemainder())
    return false;
  std::size_t cut = GetSeparator().size() + GetLastComponentLength();
  text_.resize(cut > text_.size() ? 0 : text_.size() - cut);
  return true;
}

Path Path::GetParent() const {
  Path parent(*this);
  parent.RemoveLastComponent();
  return parent;
}

std::string Path::GetSpacedString() const {
  const std::string& separator = GetSeparator();
  if (separator.empty())
    return text_;
  std::string spaced;
  std::size_t start = 0;
  for (auto hit = text_.find(separator); hit != std::string::npos;
       hit = text_.find(separator, start)) {
    spaced.append(text_, start, hit + separator.size() - start);
    spaced += ' ';
    start = hit + separator.size();
  }
  spaced.append(text_, start);
  return spaced;
}
