#include "shared/xml/xml_archive.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "platform/com/bstr.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "shared/crypto/base64_format.h"
#include "shared/errors/string_utility.h"
#include "shared/xml/same_named_children.h"
#include "shared/xml/xml_dom_element.h"
#include "shared/xml/xml_dom_error.h"
#include "shared/xml/xml_dom_objects.h"
#include "shared/xml/xml_text_forms.h"
#include "shared/xml/xml_time.h"

namespace forms = xml_text_forms;

namespace {

// XML cannot carry the control characters other than tab, line feed and carriage return, not
// even as references: a receiver could not read a message holding one.
bool HoldsControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
  });
}

win::VARIANT TextVariant(const std::string& text) {
  win::VARIANT value;
  win::VariantInit(&value);
  value.vt = win::VT_BSTR;
  value.bstrVal = win::AnsiToBstr(text);
  return value;
}

win::VARIANT TypeVariant(win::DOMNodeType type) {
  win::VARIANT value;
  win::VariantInit(&value);
  value.vt = win::VT_I4;
  value.lVal = type;
  return value;
}

}  // namespace

// Every DOM failure inside an archive operation leaves it as code 10.
template <class Operation>
auto XMLArchive::Guarded(Operation operation) {
  try {
    return operation();
  } catch (const win::_com_error&) {
    throw XMLArchiveException(XMLArchiveException::kParserFailed, this, win::GetLastError());
  }
}

void XMLArchive::Fail(std::uint32_t error) const {
  throw XMLArchiveException(XMLArchiveException::kReadFailed, this, error);
}

void XMLArchive::FailWithLastError() const {
  Fail(win::GetLastError());
}

XMLArchive::ElementScope::ElementScope(XMLArchive& archive, const std::string& name)
    : archive_(&archive), exceptions_(std::uncaught_exceptions()) {
  archive_->BeginElement(name);
}

XMLArchive::ElementScope::~ElementScope() noexcept(false) {
  if (std::uncaught_exceptions() == exceptions_) {
    archive_->EndElement();
  }
}

XMLArchive::OptionalReader& XMLArchive::OptionalReader::operator=(const std::string& name) {
  tag_ = Tag(name, tag_.GetKind());
  return *this;
}

bool XMLArchive::OptionalReader::IsAt() const {
  return archive_->CurrentName(kElement) == tag_.GetName() && archive_->kind_ == tag_.GetKind();
}

template <class T>
XMLArchive::OptionalReader& XMLArchive::OptionalReader::Read(T& value) {
  if (IsAt()) {
    *archive_ >> tag_ >> value;
  }
  return *this;
}

XMLArchive::OptionalReader& XMLArchive::OptionalReader::operator>>(std::string& value) {
  return Read(value);
}

XMLArchive::OptionalReader& XMLArchive::OptionalReader::operator>>(bool& value) {
  return Read(value);
}

XMLArchive::OptionalReader& XMLArchive::OptionalReader::operator>>(int& value) {
  return Read(value);
}

XMLArchive::OptionalReader& XMLArchive::OptionalReader::operator>>(XMLTime& value) {
  return Read(value);
}

XMLArchive::Binary::Binary(const void* data, std::int32_t size)
    : data_(static_cast<unsigned char*>(const_cast<void*>(data))), size_(size) {}

XMLArchive::Binary::Binary(void* data, std::int32_t capacity)
    : data_(static_cast<unsigned char*>(data)), size_(capacity) {}

XMLArchive::Binary::~Binary() {
  if (owned_) {
    delete[] data_;
  }
}

XMLArchive::XMLArchive(const XMLDOMNode& node, bool loading, bool search_by_name)
    : loading_(loading),
      document_(Guarded([&] { return node.GetOwnerDocument(); })),
      parent_(node),
      search_by_name_(search_by_name),
      same_named_(std::make_shared<SameNamedChildren>()) {
  Guarded([&] { current_ = FirstElementChild(parent_); });
}

XMLArchive::XMLArchive(const XMLDOMDocument& document, bool loading, bool search_by_name)
    : loading_(loading),
      document_(document),
      search_by_name_(search_by_name),
      same_named_(std::make_shared<SameNamedChildren>()) {
  Guarded([&] {
    if (!document.HasChildNodes()) {
      parent_ = document;
      return;
    }
    parent_ = FirstElementChild(document);
    current_ = FirstElementChild(parent_);
  });
}

XMLArchive::~XMLArchive() = default;

XMLDOMNode XMLArchive::NextElementSibling(const XMLDOMNode& node) {
  attribute_count_ = 0;
  attributes_done_ = false;
  if (!node.IsValid()) {
    return XMLDOMNode();
  }
  XMLDOMNode sibling = node.GetNextSibling();
  while (sibling.IsValid() && sibling.GetNodeType() != win::NODE_ELEMENT) {
    sibling = sibling.GetNextSibling();
  }
  return sibling;
}

XMLDOMNode XMLArchive::FirstElementChild(const XMLDOMNode& node) {
  if (!node.IsValid()) {
    return XMLDOMNode();
  }
  const XMLDOMNode first = node.GetFirstChild();
  if (!first.IsValid() || first.GetNodeType() == win::NODE_ELEMENT) {
    return first;
  }
  return NextElementSibling(first);
}

void XMLArchive::BeginElement(const std::string& name) {
  Guarded([&] {
    ++depth_;
    attribute_count_ = 0;
    attributes_done_ = false;
    if (loading_) {
      parent_ = current_;
      if (!parent_.IsValid()) {
        Fail(win::ERROR_INVALID_DATA);
      }
      current_ = FirstElementChild(parent_);
      return;
    }
    WriteElement(name, std::string());
    parent_ = current_;
  });
}

void XMLArchive::EndElement() {
  Guarded([&] {
    --depth_;
    current_ = parent_;
    attributes_done_ = true;
    Advance();
    parent_ = parent_.IsValid() ? parent_.GetParentNode() : XMLDOMNode();
  });
}

std::string XMLArchive::CurrentName(std::int32_t kind) const {
  return const_cast<XMLArchive*>(this)->Guarded([&]() -> std::string {
    if (!current_.IsValid()) {
      return std::string();
    }
    if (kind == kElement || kind == kCData) {
      return win::BstrToAnsi(win::UniqueBstr(current_.GetNodeName()).Get()).value_or("");
    }
    if (kind != kAttribute || attribute_count_ == 0) {
      return std::string();
    }
    const XMLDOMNamedNodeMap attributes = current_.GetAttributes();
    if (!attributes.IsValid()) {
      return std::string();
    }
    const XMLDOMNode attribute = attributes.GetItem(attribute_count_ - 1);
    if (!attribute.IsValid()) {
      return std::string();
    }
    return win::BstrToAnsi(win::UniqueBstr(attribute.GetNodeName()).Get()).value_or("");
  });
}

bool XMLArchive::HasAttribute(const std::string& name) const {
  return const_cast<XMLArchive*>(this)->Guarded([&] {
    if (!current_.IsValid()) {
      return false;
    }
    const XMLDOMNamedNodeMap attributes = current_.GetAttributes();
    return attributes.IsValid() && attributes.GetNamedItem(win::AnsiToBstr(name)).IsValid();
  });
}

XMLArchive& XMLArchive::operator<<(const Tag& tag) {
  ApplyTag(tag);
  return *this;
}

XMLArchive& XMLArchive::operator>>(const Tag& tag) {
  ApplyTag(tag);
  return *this;
}

void XMLArchive::ApplyTag(const Tag& tag) {
  Guarded([&] {
    switch (tag.GetKind()) {
      case kElement:
        if (!loading_) {
          pending_name_ = tag.GetName();
          return;
        }
        if (!current_.IsValid()) {
          FailWithLastError();
        }
        if (win::BstrToAnsi(win::UniqueBstr(current_.GetNodeName()).Get()) == tag.GetName()) {
          return;
        }
        if (search_by_name_) {
          const std::string wanted = StringUtility::ToUpper(tag.GetName());
          for (XMLDOMNode child = parent_.GetFirstChild(); child.IsValid();
               child = child.GetNextSibling()) {
            const auto name = win::BstrToAnsi(win::UniqueBstr(child.GetNodeName()).Get());
            if (name && StringUtility::ToUpper(*name) == wanted) {
              current_ = child;
              return;
            }
          }
        }
        Fail(win::ERROR_INVALID_DATA);
      case kAttribute:
        pending_name_ = tag.GetName();
        kind_ = kAttribute;
        return;
      case kCData:
        if (loading_) {
          pending_name_ = tag.GetName();
          kind_ = kCData;
          return;
        }
        WriteElement(tag.GetName(), std::string());
        kind_ = kCData;
        return;
      default:
        return;
    }
  });
}

void XMLArchive::WriteElement(const std::string& name, const std::string& text) {
  if (replace_same_named_ && parent_.IsValid()) {
    same_named_->RemoveFirst(parent_, name);
  }
  const XMLDOMNode element =
      document_.CreateNode(TypeVariant(win::NODE_ELEMENT), win::AnsiToBstr(name), nullptr);
  element.SetText(win::AnsiToBstr(text));
  if (parent_.IsValid()) {
    same_named_->Append(parent_, element, name);
  }
  pending_name_.clear();
  kind_ = kElement;
  current_ = element;
}

void XMLArchive::WriteValue(const std::string& text, const std::string& name) {
  if (HoldsControlCharacter(text)) {
    Fail(win::ERROR_NO_UNICODE_TRANSLATION);
  }
  Guarded([&] {
    switch (kind_) {
      case kAttribute: {
        const XMLDOMAttribute attribute = document_.CreateAttribute(win::AnsiToBstr(pending_name_));
        win::VARIANT value = TextVariant(text);
        attribute.SetValue(value);
        win::VariantClear(&value);
        if (current_.IsValid()) {
          win::ComPtr<win::IUnknown> unknown;
          unknown.Attach(current_.GetUnknown());
          XMLDOMElement(unknown.Get()).SetAttributeNode(attribute);
        }
        pending_name_.clear();
        kind_ = kElement;
        return;
      }
      case kCData: {
        const XMLDOMNode cdata =
            document_.CreateNode(TypeVariant(win::NODE_CDATA_SECTION), nullptr, nullptr);
        cdata.SetText(win::AnsiToBstr(text));
        if (current_.IsValid()) {
          current_.AppendChild(cdata);
        }
        pending_name_.clear();
        kind_ = kElement;
        current_ = cdata;
        return;
      }
      default:
        WriteElement(name.empty() ? pending_name_ : name, text);
        return;
    }
  });
}

std::string XMLArchive::ReadText() {
  return Guarded([&]() -> std::string {
    const std::int32_t kind = kind_;
    kind_ = kElement;
    std::optional<std::string> text;
    switch (kind) {
      case kAttribute: {
        if (!current_.IsValid()) {
          Fail(win::ERROR_INVALID_DATA);
        }
        const XMLDOMNamedNodeMap attributes = current_.GetAttributes();
        if (!attributes.IsValid()) {
          Fail(win::ERROR_INVALID_DATA);
        }
        const XMLDOMNode attribute = attributes.GetNamedItem(win::AnsiToBstr(pending_name_));
        if (!attribute.IsValid()) {
          Fail(win::ERROR_INVALID_DATA);
        }
        text = win::BstrToAnsi(win::UniqueBstr(attribute.GetText()).Get());
        break;
      }
      case kCData: {
        if (!current_.IsValid()) {
          FailWithLastError();
        }
        XMLDOMNode child = current_.GetFirstChild();
        while (child.IsValid() && child.GetNodeType() != win::NODE_CDATA_SECTION) {
          child = child.GetNextSibling();
        }
        if (!child.IsValid()) {
          FailWithLastError();
        }
        // A text holding "]]>" is written as sections that follow each other: they read as one.
        std::u16string joined;
        for (; child.IsValid() && child.GetNodeType() == win::NODE_CDATA_SECTION;
             child = child.GetNextSibling()) {
          joined += win::BstrView(win::UniqueBstr(child.GetText()).Get());
        }
        text = win::WideToAnsi(joined);
        break;
      }
      default:
        if (!current_.IsValid()) {
          FailWithLastError();
        }
        text = win::BstrToAnsi(win::UniqueBstr(current_.GetText()).Get());
        break;
    }
    // A character the ANSI code page cannot hold is reported, never replaced.
    if (!text) {
      Fail(win::ERROR_NO_UNICODE_TRANSLATION);
    }
    return *text;
  });
}

void XMLArchive::Advance() {
  if (!attributes_done_ && current_.IsValid()) {
    const XMLDOMNamedNodeMap attributes = current_.GetAttributes();
    const long count = attributes.IsValid() ? attributes.GetLength() : 0;
    if (count != 0) {
      if (++attribute_count_ >= count) {
        attributes_done_ = true;
      }
      return;
    }
  }
  current_ = NextElementSibling(current_);
}

void XMLArchive::SkipElement() {
  Guarded([&] { current_ = NextElementSibling(current_); });
}

std::string XMLArchive::ReadValue() {
  std::string text = ReadText();
  Guarded([&] { Advance(); });
  return text;
}

XMLArchive& XMLArchive::Write(const std::string& text) {
  WriteValue(text);
  return *this;
}

XMLArchive& XMLArchive::operator<<(std::uint8_t value) {
  return Write(forms::Hex(value, 2));
}

XMLArchive& XMLArchive::operator<<(std::uint16_t value) {
  return Write(forms::Hex(value, 4));
}

XMLArchive& XMLArchive::operator<<(std::uint32_t value) {
  return Write(forms::Hex(value, 8));
}

XMLArchive& XMLArchive::operator<<(int value) {
  return Write(forms::Decimal(static_cast<std::int64_t>(value)));
}

XMLArchive& XMLArchive::operator<<(std::int16_t value) {
  return Write(forms::Decimal(static_cast<std::int64_t>(value)));
}

XMLArchive& XMLArchive::operator<<(UnsignedInt value) {
  return Write(forms::Decimal(static_cast<std::uint64_t>(value.value)));
}

XMLArchive& XMLArchive::operator<<(char value) {
  return Write(std::string(1, value));
}

XMLArchive& XMLArchive::operator<<(const std::string& value) {
  return Write(value);
}

XMLArchive& XMLArchive::operator<<(const char* value) {
  return Write(value ? value : "");
}

XMLArchive& XMLArchive::operator<<(bool value) {
  return Write(forms::Boolean(value));
}

XMLArchive& XMLArchive::operator<<(std::uint64_t value) {
  return Write(forms::Decimal(value));
}

XMLArchive& XMLArchive::operator<<(Binary& value) {
  value.length_ = value.size_;
  std::string text;
  try {
    if (value.size_ < 0 || (!value.data_ && value.size_ > 0)) {
      throw Base64Format::Exception(Base64Format::Exception::kBadLength);
    }
    text = Base64Format(false).Encode(value.data_, static_cast<size_t>(value.size_));
  } catch (const Base64Format::Exception&) {
    throw XMLArchiveException(XMLArchiveException::kParserFailed, this, win::ERROR_INVALID_DATA);
  }
  return Write(text);
}

XMLArchive& XMLArchive::operator<<(XMLTime& value) {
  value.Serialize(*this);
  return *this;
}

XMLArchive& XMLArchive::operator>>(std::uint8_t& value) {
  value = static_cast<std::uint8_t>(forms::ReadHex(ReadValue()));
  return *this;
}

XMLArchive& XMLArchive::operator>>(std::uint16_t& value) {
  value = static_cast<std::uint16_t>(forms::ReadHex(ReadValue()));
  return *this;
}

XMLArchive& XMLArchive::operator>>(std::uint32_t& value) {
  value = forms::ReadHex(ReadValue());
  return *this;
}

XMLArchive& XMLArchive::operator>>(int& value) {
  value = forms::ReadDecimal32(ReadValue());
  return *this;
}

XMLArchive& XMLArchive::operator>>(std::int16_t& value) {
  value = static_cast<std::int16_t>(forms::ReadDecimal32(ReadValue()));
  return *this;
}

XMLArchive& XMLArchive::operator>>(UnsignedInt& value) {
  value.value = static_cast<unsigned int>(forms::ReadDecimal32(ReadValue()));
  return *this;
}

XMLArchive& XMLArchive::operator>>(char& value) {
  const std::string text = ReadValue();
  value = text.empty() ? '\0' : text.front();
  return *this;
}

XMLArchive& XMLArchive::operator>>(std::string& value) {
  value = ReadValue();
  return *this;
}

XMLArchive& XMLArchive::operator>>(bool& value) {
  value = forms::ReadBoolean(ReadValue());
  return *this;
}

XMLArchive& XMLArchive::operator>>(std::int64_t& value) {
  value = forms::ReadDecimal64(ReadValue());
  return *this;
}

XMLArchive& XMLArchive::operator>>(Binary& value) {
  const std::string text = Guarded([&]() -> std::string {
    if (!current_.IsValid()) {
      FailWithLastError();
    }
    auto ansi = win::BstrToAnsi(win::UniqueBstr(current_.GetText()).Get());
    if (!ansi) {
      Fail(win::ERROR_NO_UNICODE_TRANSLATION);
    }
    return *ansi;
  });
  if (!value.data_) {
    const size_t size = Base64Format::GetDecodedSize(text.size());
    value.data_ = new unsigned char[size == 0 ? 1 : size];
    value.size_ = static_cast<std::int32_t>(size);
    value.owned_ = true;
  }
  try {
    value.length_ = static_cast<std::int32_t>(Base64Format(false).Decode(
        text, value.data_, static_cast<size_t>(value.size_ < 0 ? 0 : value.size_)));
  } catch (const Base64Format::Exception&) {
    value.length_ = 0;
    FailWithLastError();
  }
  Guarded([&] { Advance(); });
  return *this;
}

XMLArchive& XMLArchive::operator>>(XMLTime& value) {
  value.Serialize(*this);
  return *this;
}
