#include "shared/paths/environment_path.h"

#include <array>

#include "shared/errors/string_utility.h"
#include "shared/time/system_information.h"

namespace {

struct RootRow {
  int kind;
  const char* short_name;
  const char* long_name;
};

constexpr std::array<RootRow, 5> kRoots = {{
    {EnvironmentPath::kAutoexecRoot, "HKEA", "HKEY_ENVIRONMENT_AUTOEXEC"},
    {EnvironmentPath::kCommonRoot, "HKEC", "HKEY_ENVIRONMENT_COMMON"},
    {EnvironmentPath::kUserRoot, "HKEU", "HKEY_ENVIRONMENT_USER"},
    {EnvironmentPath::kProcessRoot, "HKEP", "HKEY_ENVIRONMENT_PROCESS"},
    {EnvironmentPath::kKyvRoot, "HKEK", "HKEY_ENVIRONMENT_KYV"},
}};

const RootRow* FindKind(int kind) {
  for (const auto& row : kRoots) {
    if (row.kind == kind)
      return &row;
  }
  return nullptr;
}

}  // namespace

EnvironmentPath::EnvironmentPath(int kind, const std::string& name) {
  if (const RootRow* row = FindKind(kind)) {
    text_ = row->long_name;
    if (!name.empty())
      Append(name);
  }
}

EnvironmentPath::EnvironmentPath(const std::string& text, const std::string& name) : Path(text) {
  if (!name.empty())
    Append(name);
}

std::string EnvironmentPath::LongRootName(int kind) {
  const RootRow* row = FindKind(kind);
  return row ? row->long_name : std::string();
}

std::string EnvironmentPath::ShortRootName(int kind) {
  const RootRow* row = FindKind(kind);
  return row ? row->short_name : std::string();
}

bool EnvironmentPath::IsValid() const {
  return !text_.empty() && text_.find_first_of("=%") == std::string::npos &&
         GetRootKind() != kUnknownRoot;
}

bool EnvironmentPath::HasLongRoot() const {
  return GetRoot().size() > 4;
}

int EnvironmentPath::GetRootKind() const {
  const std::string root = StringUtility::ToUpper(GetRoot());
  const bool long_root = root.size() >= 5;
  for (const auto& row : kRoots) {
    if (root == (long_root ? row.long_name : row.short_name))
      return row.kind;
  }
  return kUnknownRoot;
}

int EnvironmentPath::GetEffectiveRootKind() const {
  int kind = GetRootKind();
  if ((kind == kCommonRoot || kind == kUserRoot) && !SystemInformation::Instance().IsWindowsNT())
    return kAutoexecRoot;
  return kind;
}

void EnvironmentPath::SetRootForm(bool long_form) {
  if (HasLongRoot() == long_form)
    return;
  const RootRow* row = FindKind(GetRootKind());
  if (row)
    SetRoot(long_form ? row->long_name : row->short_name);
}

bool EnvironmentPath::SetName(const std::string& name) {
  std::string root = GetRoot();
  if (root.empty())
    return false;
  text_ = root;
  if (!name.empty())
    Append(name);
  return true;
}

int EnvironmentPath::Compare(const EnvironmentPath& other) const {
  EnvironmentPath converted(*this);
  converted.SetRootForm(other.HasLongRoot());
  return StringUtility::ToLower(converted.text_).compare(StringUtility::ToLower(other.text_));
}
