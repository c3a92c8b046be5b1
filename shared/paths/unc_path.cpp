#include "shared/paths/unc_path.h"

#include "shared/errors/string_utility.h"

std::string UNCPath::GetPrefix(int kind) {
  return kind == 1 ? "\\" : "\\\\";
}

int UNCPath::GetPrefixKind() const {
  const std::string& separator = GetSeparator();
  if (!text_.starts_with(separator))
    return 0;
  return text_.compare(separator.size(), separator.size(), separator) == 0 ? 0 : 1;
}

bool UNCPath::IsUNC() const {
  std::string prefix = GetPrefix();
  if (!text_.starts_with(prefix))
    return false;
  return text_.size() == prefix.size() || text_[prefix.size()] != GetSeparator().front();
}

void UNCPath::Split(std::string* server, std::string* share, std::string* rest) const {
  for (std::string* part : {server, share, rest}) {
    if (part)
      part->clear();
  }
  if ((!server && !share && !rest) || !IsUNC())
    return;
  const std::string& separator = GetSeparator();
  const std::size_t length = text_.size();
  const std::size_t prefix = GetPrefix().size();
  auto first = text_.find(separator, prefix);
  if (first == std::string::npos) {
    if (server)
      *server = text_.substr(prefix);
    return;
  }
  std::size_t share_start = first + 1;
  auto second = text_.find(separator, share_start);
  std::size_t rest_start = second == std::string::npos ? length + 1 : second + 1;
  if (server)
    *server = text_.substr(prefix, first - prefix);
  if (share)
    *share = text_.substr(share_start, rest_start - 1 - share_start);
  if (rest && rest_start < length)
    *rest = text_.substr(rest_start);
}

std::string UNCPath::GetServer() const {
  std::string server;
  Split(&server, nullptr, nullptr);
  return server;
}

std::string UNCPath::GetShare() const {
  std::string share;
  Split(nullptr, &share, nullptr);
  return share;
}

std::string UNCPath::GetShareRoot() const {
  std::string server;
  std::string share;
  Split(&server, &share, nullptr);
  return GetPrefix() + server + GetSeparator() + share;
}

bool UNCPath::operator==(const UNCPath& other) const {
  return this == &other || StringUtility::ToUpper(text_) == StringUtility::ToUpper(other.text_);
}
