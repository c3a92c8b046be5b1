#include "shared/xml/same_named_children.h"

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "shared/errors/string_utility.h"
#include "shared/xml/xml_dom_objects.h"

namespace {

// Below this many children a search costs less than keeping an index.
constexpr long kIndexedChildren = 32;

win::ComPtr<win::IUnknown> IdentityOf(const XMLDOMNode& node) {
  win::ComPtr<win::IUnknown> identity;
  identity.Attach(node.GetUnknown());
  return identity;
}

bool SameNode(const XMLDOMNode& a, const XMLDOMNode& b) {
  return IdentityOf(a).Get() == IdentityOf(b).Get();
}

std::string UpperNameOf(const XMLDOMNode& node) {
  const auto name = win::BstrToAnsi(win::UniqueBstr(node.GetNodeName()).Get());
  return name ? StringUtility::ToUpper(*name) : std::string();
}

}  // namespace

SameNamedChildren::SameNamedChildren() = default;
SameNamedChildren::~SameNamedChildren() = default;

SameNamedChildren::Index* SameNamedChildren::Current(const XMLDOMNode& parent) {
  const long count = parent.GetChildNodes().GetLength();
  const win::ComPtr<win::IUnknown> identity = IdentityOf(parent);
  auto found = indexes_.find(identity.Get());
  if (count < kIndexedChildren) {
    if (found != indexes_.end()) {
      indexes_.erase(found);
    }
    return nullptr;
  }
  if (found == indexes_.end()) {
    found = indexes_.emplace(identity.Get(), Index()).first;
    // Held, the parent keeps its identity for as long as it is a key.
    found->second.parent = parent;
    Build(found->second, count);
  } else if (found->second.count != count || !SameNode(found->second.last, parent.GetLastChild())) {
    Build(found->second, count);
  }
  return &found->second;
}

void SameNamedChildren::Build(Index& index, long count) {
  index.by_name.clear();
  for (XMLDOMNode child = index.parent.GetFirstChild(); child.IsValid();
       child = child.GetNextSibling()) {
    index.by_name[UpperNameOf(child)].push_back(child);
  }
  index.count = count;
  index.last = index.parent.GetLastChild();
}

void SameNamedChildren::RemoveFirst(const XMLDOMNode& parent, const std::string& name) {
  const std::string wanted = StringUtility::ToUpper(name);
  Index* index = Current(parent);
  if (!index) {
    for (XMLDOMNode child = parent.GetFirstChild(); child.IsValid();
         child = child.GetNextSibling()) {
      if (UpperNameOf(child) == wanted) {
        parent.RemoveChild(child);
        return;
      }
    }
    return;
  }
  auto named = index->by_name.find(wanted);
  if (named == index->by_name.end() || named->second.empty()) {
    return;
  }
  if (!SameNode(named->second.front().GetParentNode(), parent)) {
    // Moved by someone else in a way the checks did not see.
    Build(*index, index->count);
    RemoveFirst(parent, name);
    return;
  }
  parent.RemoveChild(named->second.front());
  named->second.pop_front();
  --index->count;
  index->last = parent.GetLastChild();
}

void SameNamedChildren::Append(const XMLDOMNode& parent,
                               const XMLDOMNode& child,
                               const std::string& name) {
  Index* index = Current(parent);
  parent.AppendChild(child);
  if (index) {
    index->by_name[StringUtility::ToUpper(name)].push_back(child);
    ++index->count;
    index->last = child;
  }
}
