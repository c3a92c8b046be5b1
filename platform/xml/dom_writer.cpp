#include "platform/xml/dom_writer.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/xml/dom_node.h"

namespace win::dom {

namespace {

enum class Target { kUtf8, kLatin1, kWindows1252 };

std::optional<Target> TargetOf(std::string_view encoding) {
  std::string upper;
  for (char c : encoding) {
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (upper.empty() || upper == "UTF-8" || upper == "UTF8") {
    return Target::kUtf8;
  }
  if (upper == "LATIN1" || upper == "ISO-8859-1" || upper == "ISO8859-1" || upper == "ISO_8859-1" ||
      upper == "ISO-LATIN-1" || upper == "L1") {
    return Target::kLatin1;
  }
  if (upper == "WINDOWS-1252" || upper == "CP1252") {
    return Target::kWindows1252;
  }
  return std::nullopt;
}

// Collects the output in the target encoding. Characters the encoding lacks become character
// references where the text allows them, and fail the write where it does not.
class Sink {
 public:
  explicit Sink(Target target) : target_(target) {}

  void Raw(std::string_view utf8) { Put(utf8, false); }
  void Escapable(std::string_view utf8) { Put(utf8, true); }
  void Ascii(std::string_view text) { out_ += text; }

  bool failed() const { return failed_; }
  std::string Take() { return std::move(out_); }

 private:
  void Put(std::string_view utf8, bool escapable) {
    if (target_ == Target::kUtf8) {
      out_ += utf8;
      return;
    }
    const auto wide = Utf8ToWide(utf8);
    if (!wide) {
      failed_ = true;
      return;
    }
    for (size_t i = 0; i < wide->size(); ++i) {
      char32_t c = (*wide)[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide->size()) {
        c = 0x10000 + ((c - 0xD800) << 10) + ((*wide)[++i] - 0xDC00);
      }
      if (std::optional<char> byte = Encode(c)) {
        out_ += *byte;
      } else if (escapable) {
        out_ += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
      } else {
        failed_ = true;
      }
    }
  }

  std::optional<char> Encode(char32_t c) const {
    if (c < 0x80 || (target_ == Target::kLatin1 && c <= 0xFF)) {
      return static_cast<char>(c);
    }
    if (target_ == Target::kWindows1252 && c <= 0xFFFF) {
      return WideCharToAnsi(static_cast<char16_t>(c));
    }
    return std::nullopt;
  }

  Target target_;
  std::string out_;
  bool failed_ = false;
};

void EscapeInto(Sink& sink, std::string_view text, bool attribute) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* replacement = nullptr;
    switch (text[i]) {
      case '&':
        replacement = "&amp;";
        break;
      case '<':
        replacement = "&lt;";
        break;
      case '>':
        replacement = attribute ? nullptr : "&gt;";
        break;
      case '"':
        replacement = attribute ? "&quot;" : nullptr;
        break;
      case '\r':
        replacement = "&#13;";
        break;
      case '\n':
        replacement = attribute ? "&#10;" : nullptr;
        break;
      case '\t':
        replacement = attribute ? "&#9;" : nullptr;
        break;
      default:
        break;
    }
    if (replacement) {
      sink.Escapable(text.substr(start, i - start));
      sink.Ascii(replacement);
      start = i + 1;
    }
  }
  sink.Escapable(text.substr(start));
}

// Namespace declarations in scope while writing, innermost last.
class Scope {
 public:
  const std::string* Lookup(std::string_view prefix) const {
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
      if (it->first == prefix) {
        return &it->second;
      }
    }
    return nullptr;
  }
  void Bind(std::string_view prefix, std::string_view uri) {
    bindings_.emplace_back(std::string(prefix), std::string(uri));
  }
  size_t size() const { return bindings_.size(); }
  void Truncate(size_t size) { bindings_.resize(size); }

 private:
  std::vector<std::pair<std::string, std::string>> bindings_;
};

class Writer {
 public:
  explicit Writer(Sink& sink) : sink_(sink) {}

  void Write(const Node& node) {
    switch (node.type()) {
      case NODE_ELEMENT:
        WriteElement(node);
        break;
      case NODE_ATTRIBUTE:
        WriteAttribute(node.name, node.value);
        break;
      case NODE_TEXT:
        EscapeInto(sink_, node.value, false);
        break;
      case NODE_CDATA_SECTION:
        WriteCData(node.value);
        break;
      case NODE_COMMENT:
        sink_.Ascii("<!--");
        sink_.Raw(node.value);
        sink_.Ascii("-->");
        break;
      case NODE_PROCESSING_INSTRUCTION:
        sink_.Ascii("<?");
        sink_.Raw(node.name);
        if (!node.value.empty()) {
          sink_.Ascii(" ");
          sink_.Raw(node.value);
        }
        sink_.Ascii("?>");
        break;
      case NODE_DOCUMENT_TYPE:
        sink_.Ascii("<!DOCTYPE ");
        sink_.Raw(node.name);
        sink_.Ascii(">");
        break;
      case NODE_DOCUMENT:
      case NODE_DOCUMENT_FRAGMENT:
      case NODE_ENTITY_REFERENCE:
        for (const Node* child : node.children) {
          Write(*child);
        }
        break;
      default:
        break;
    }
  }

 private:
  void WriteAttribute(std::string_view name, std::string_view value) {
    sink_.Raw(name);
    sink_.Ascii("=\"");
    EscapeInto(sink_, value, true);
    sink_.Ascii("\"");
  }

  void WriteCData(std::string_view text) {
    sink_.Ascii("<![CDATA[");
    size_t start = 0;
    for (size_t end; (end = text.find("]]>", start)) != std::string_view::npos; start = end + 2) {
      sink_.Raw(text.substr(start, end + 2 - start));
      sink_.Ascii("]]><![CDATA[");
    }
    sink_.Raw(text.substr(start));
    sink_.Ascii("]]>");
  }

  void WriteElement(const Node& element) {
    const size_t scope_size = scope_.size();
    sink_.Ascii("<");
    sink_.Raw(element.name);
    for (const Node* attribute : element.attributes) {
      if (attribute->namespace_uri == kXmlnsNamespace) {
        const std::string_view prefix =
            attribute->name == "xmlns" ? std::string_view() : attribute->BaseName();
        scope_.Bind(prefix, attribute->value);
      }
      sink_.Ascii(" ");
      WriteAttribute(attribute->name, attribute->value);
    }
    // A namespace the element carries without a declaration in scope.
    const std::string_view prefix = element.Prefix();
    const std::string* bound = scope_.Lookup(prefix);
    const bool needs_declaration = element.namespace_uri.empty()
                                       ? prefix.empty() && bound && !bound->empty()
                                       : !bound || *bound != element.namespace_uri;
    if (needs_declaration) {
      sink_.Ascii(prefix.empty() ? " xmlns" : " xmlns:");
      sink_.Raw(prefix);
      sink_.Ascii("=\"");
      EscapeInto(sink_, element.namespace_uri, true);
      sink_.Ascii("\"");
      scope_.Bind(prefix, element.namespace_uri);
    }
    if (element.children.empty()) {
      sink_.Ascii("/>");
    } else {
      sink_.Ascii(">");
      for (const Node* child : element.children) {
        Write(*child);
      }
      sink_.Ascii("</");
      sink_.Raw(element.name);
      sink_.Ascii(">");
    }
    scope_.Truncate(scope_size);
  }

  Sink& sink_;
  Scope scope_;
};

}  // namespace

std::string WriteXml(const Node& node) {
  Sink sink(Target::kUtf8);
  Writer(sink).Write(node);
  return sink.Take();
}

std::optional<std::string> WriteDocumentFile(const Node& document, std::string_view encoding) {
  const std::optional<Target> target = TargetOf(encoding);
  if (!target) {
    return std::nullopt;
  }
  Sink sink(*target);
  sink.Ascii("<?xml version=\"1.0\" encoding=\"");
  sink.Raw(encoding.empty() ? std::string_view("UTF-8") : encoding);
  sink.Ascii("\"?>\r\n");
  for (const Node* child : document.children) {
    Writer(sink).Write(*child);
    sink.Ascii("\r\n");
  }
  if (sink.failed()) {
    return std::nullopt;
  }
  return sink.Take();
}

}  // namespace win::dom
