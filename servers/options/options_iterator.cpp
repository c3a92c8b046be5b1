#include "servers/options/options_iterator.h"

#include "platform/com/bstr.h"
#include "platform/com/com_error.h"
#include "servers/options/option_nodes.h"
#include "servers/options/options_document.h"

namespace {

bool BeginsTrue(const std::optional<std::string>& text) {
  return text && !text->empty() && ((*text)[0] == '1' || (*text)[0] == 'T' || (*text)[0] == 't');
}

}  // namespace

bool OptionsIterator::Advance() {
  entry_ = OptionEntry();
  try {
    if (!started_) {
      started_ = true;
      EnterGroup(root_.GetFirstChild());
    } else if (child_.IsValid()) {
      child_ = child_.GetNextSibling();
    }
    while (group_.IsValid()) {
      for (; child_.IsValid(); child_ = child_.GetNextSibling()) {
        if (TakeEntry(child_))
          return true;
      }
      EnterGroup(group_.GetNextSibling());
    }
  } catch (const win::_com_error&) {
    entry_ = OptionEntry();
    group_ = XMLDOMNode();
    child_ = XMLDOMNode();
  }
  return false;
}

void OptionsIterator::EnterGroup(const XMLDOMNode& group) {
  group_ = group;
  child_ = XMLDOMNode();
  group_name_.clear();
  group_advanced_ = false;
  // Text and comments between groups hold no entries.
  if (!group_.IsValid() || group_.GetNodeType() != win::NODE_ELEMENT)
    return;
  group_name_ = option_nodes::ElementName(group_);
  group_advanced_ = BeginsTrue(option_nodes::Attribute(group_, "IsAdvanced"));
  child_ = group_.GetFirstChild();
}

bool OptionsIterator::TakeEntry(const XMLDOMNode& child) {
  if (child.GetNodeType() != win::NODE_ELEMENT)
    return false;
  OptionValue value;
  if (OptionsDocument::ReadOptionValue(child, &value) != win::S_OK || IsEmpty(value))
    return false;
  const std::optional<std::string> name = option_nodes::Attribute(child, "Name");
  if (!name || name->empty())
    return false;
  entry_.name = *name;
  entry_.group = group_name_;
  entry_.advanced = group_advanced_;
  XMLDOMNode display;
  if (option_nodes::FindChildElement(child, "DisplayName", &display))
    entry_.display_name = option_nodes::Text(display).value_or(std::string());
  if (std::holds_alternative<std::int32_t>(value)) {
    const std::optional<std::string> minimum = option_nodes::Attribute(child, "min");
    const std::optional<std::string> maximum = option_nodes::Attribute(child, "max");
    if (minimum && maximum) {
      const std::int32_t low = option_nodes::LeadingNumber(*minimum);
      const std::int32_t high = option_nodes::LeadingNumber(*maximum);
      if (low < high)
        entry_.range = OptionRange{low, high};
    }
  }
  entry_.value = std::move(value);
  return true;
}
