#include "platform/xml/dom_parser.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>

#include "platform/xml/dom_node.h"

namespace win::dom {

namespace {

// Text that internal entities may add, beyond the size of the text itself.
constexpr size_t kEntityBudgetBase = 1 << 20;
constexpr size_t kEntityBudgetFactor = 4;
constexpr int kMaxEntityDepth = 16;
constexpr char kEntityLimit[] = "Entity expansion exceeds the limit.";

xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
  return nullptr;
}

void IgnoreMessage(void*, const char*, ...) {}

void InitializeLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternalEntity);
  });
  // Errors are reported through the parse error, never printed; this setting is per thread.
  xmlSetGenericErrorFunc(nullptr, IgnoreMessage);
}

struct ContextDeleter {
  void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};
struct DocDeleter {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

const char* Chars(const xmlChar* text) {
  return reinterpret_cast<const char*>(text);
}

std::string QualifiedName(const xmlNs* ns, const xmlChar* local) {
  std::string name;
  if (ns && ns->prefix) {
    name = Chars(ns->prefix);
    name += ':';
  }
  name += Chars(local);
  return name;
}

bool IsWhiteSpaceOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Builds our nodes from libxml2's tree.
class Converter {
 public:
  Converter(Document& document, size_t text_size)
      : document_(document), entity_budget_(kEntityBudgetBase + kEntityBudgetFactor * text_size) {}

  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }

  void ConvertChildren(const xmlNode* first, Node* parent) {
    std::string pending;
    AppendChildren(first, parent, pending, 0);
    FlushText(parent, pending);
  }

 private:
  void AppendChildren(const xmlNode* first, Node* parent, std::string& pending, int depth) {
    for (const xmlNode* source = first; source && !failed(); source = source->next) {
      switch (source->type) {
        case XML_TEXT_NODE:
          pending += Chars(source->content);
          Spend(depth, xmlStrlen(source->content));
          break;
        case XML_ENTITY_REF_NODE:
          AppendEntity(source, parent, pending, depth);
          break;
        case XML_ELEMENT_NODE:
          FlushText(parent, pending);
          AppendElement(source, parent, depth);
          break;
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
          FlushText(parent, pending);
          Append(parent, source->type == XML_COMMENT_NODE ? NODE_COMMENT : NODE_CDATA_SECTION, {},
                 source->content, depth);
          break;
        case XML_PI_NODE:
          FlushText(parent, pending);
          Append(parent, NODE_PROCESSING_INSTRUCTION, Chars(source->name), source->content, depth);
          break;
        case XML_DTD_NODE:
          Append(parent, NODE_DOCUMENT_TYPE, Chars(source->name), nullptr, depth);
          break;
        default:
          break;
      }
    }
  }

  // Internal entities expand in place; external and undeclared ones are left out.
  void AppendEntity(const xmlNode* reference, Node* parent, std::string& pending, int depth) {
    const xmlEntity* entity = xmlGetDocEntity(reference->doc, reference->name);
    if (!entity || entity->etype != XML_INTERNAL_GENERAL_ENTITY) {
      return;
    }
    if (depth >= kMaxEntityDepth) {
      Fail(kEntityLimit);
      return;
    }
    AppendChildren(entity->children, parent, pending, depth + 1);
  }

  void AppendElement(const xmlNode* source, Node* parent, int depth) {
    if (!source->ns && xmlStrchr(source->name, ':')) {
      Fail(std::string("Reference to undeclared namespace prefix in '") + Chars(source->name) +
           "'.");
      return;
    }
    Node* element =
        Append(parent, NODE_ELEMENT, QualifiedName(source->ns, source->name), nullptr, depth);
    if (source->ns && source->ns->href) {
      element->namespace_uri = Chars(source->ns->href);
    }
    for (const xmlNs* ns = source->nsDef; ns; ns = ns->next) {
      std::string name = "xmlns";
      if (ns->prefix) {
        name += ':';
        name += Chars(ns->prefix);
      }
      AddAttribute(element, std::move(name), std::string(kXmlnsNamespace),
                   ns->href ? Chars(ns->href) : "", depth);
    }
    for (const xmlAttr* attribute = source->properties; attribute && !failed();
         attribute = attribute->next) {
      if (!attribute->ns && xmlStrchr(attribute->name, ':')) {
        Fail(std::string("Reference to undeclared namespace prefix in '") + Chars(attribute->name) +
             "'.");
        return;
      }
      std::string value;
      AppendAttributeText(attribute->children, value, depth);
      AddAttribute(element, QualifiedName(attribute->ns, attribute->name),
                   attribute->ns && attribute->ns->href ? Chars(attribute->ns->href) : "",
                   std::move(value), depth);
    }
    std::string pending;
    AppendChildren(source->children, element, pending, depth);
    FlushText(element, pending);
  }

  void AppendAttributeText(const xmlNode* first, std::string& value, int depth) {
    for (const xmlNode* part = first; part && !failed(); part = part->next) {
      if (part->type == XML_TEXT_NODE) {
        value += Chars(part->content);
        Spend(depth, xmlStrlen(part->content));
      } else if (part->type == XML_ENTITY_REF_NODE) {
        const xmlEntity* entity = xmlGetDocEntity(part->doc, part->name);
        if (!entity || entity->etype != XML_INTERNAL_GENERAL_ENTITY) {
          continue;
        }
        if (depth >= kMaxEntityDepth) {
          Fail(kEntityLimit);
          return;
        }
        AppendAttributeText(entity->children, value, depth + 1);
      }
    }
  }

  void AddAttribute(Node* element,
                    std::string name,
                    std::string namespace_uri,
                    std::string value,
                    int depth) {
    Node* attribute = document_.CreateNode(NODE_ATTRIBUTE, name, namespace_uri);
    attribute->value = std::move(value);
    attribute->parent = element;
    element->attributes.push_back(attribute);
    Spend(depth, 1);
  }

  Node* Append(Node* parent,
               DOMNodeType type,
               std::string_view name,
               const xmlChar* content,
               int depth) {
    Node* node = document_.CreateNode(type, name);
    if (content) {
      node->value = Chars(content);
      Spend(depth, node->value.size());
    }
    node->parent = parent;
    parent->children.push_back(node);
    Spend(depth, 1);
    return node;
  }

  void FlushText(Node* parent, std::string& pending) {
    if (pending.empty()) {
      return;
    }
    if (document_.preserve_white_space || !IsWhiteSpaceOnly(pending)) {
      Node* text = document_.CreateNode(NODE_TEXT, {});
      text->value = std::move(pending);
      text->parent = parent;
      parent->children.push_back(text);
    }
    pending.clear();
  }

  // Only what entities produce counts against the budget.
  void Spend(int depth, size_t amount) {
    if (depth == 0) {
      return;
    }
    if (amount >= entity_budget_) {
      Fail(kEntityLimit);
      return;
    }
    entity_budget_ -= amount;
  }

  void Fail(std::string reason) {
    if (failure_.empty()) {
      failure_ = std::move(reason);
    }
  }

  Document& document_;
  size_t entity_budget_;
  std::string failure_;
};

void FillError(ParseError& error, const xmlError* last, std::string_view text) {
  error.error_code = kParseErrorCode;
  error.reason = last && last->message ? last->message : "The text is not well-formed XML.";
  while (!error.reason.empty() && (error.reason.back() == '\n' || error.reason.back() == ' ')) {
    error.reason.pop_back();
  }
  error.line = last ? last->line : 0;
  error.line_position = last ? last->int2 : 0;
  // The source line and the offset of the error position within the whole text.
  size_t line_start = 0;
  for (int line = 1; line < error.line && line_start < text.size(); ++line) {
    const size_t end = text.find('\n', line_start);
    line_start = end == std::string_view::npos ? text.size() : end + 1;
  }
  const size_t line_end = std::min(text.find('\n', line_start), text.size());
  error.source_text = std::string(text.substr(line_start, line_end - line_start));
  const size_t position = line_start + static_cast<size_t>(std::max(error.line_position, 1)) - 1;
  error.file_position = static_cast<std::int32_t>(std::min<size_t>(position, INT_MAX));
}

// Builds our nodes straight from the parser's events, with no tree of libxml2's in between:
// the way every document without a document type is read. A document type (and so any entity
// declaration) stops it; such a document is read through libxml2's tree by Converter.
class StreamBuilder {
 public:
  enum class Result { kBuilt, kRefused, kHasDocumentType };

  explicit StreamBuilder(Document& document) : document_(document), parent_(document.root()) {}

  Result Run(std::string_view text, TextOrigin origin, ParseError& error) {
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(
        xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size())));
    if (!context) {
      error.error_code = kParseErrorCode;
      error.reason = "Out of memory.";
      return Result::kRefused;
    }
    // Without a document type no entity can be declared; substituting the predefined ones
    // gives attribute values as written.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOENT;
    if (origin == TextOrigin::kUnicode) {
      options |= XML_PARSE_IGNORE_ENC;
      xmlSwitchEncoding(context.get(), XML_CHAR_ENCODING_UTF8);
    }
    xmlCtxtUseOptions(context.get(), options);
    xmlSAXHandler* sax = context->sax;
    sax->startElement = nullptr;
    sax->endElement = nullptr;
    sax->startElementNs = StartElement;
    sax->endElementNs = EndElement;
    sax->characters = Characters;
    sax->ignorableWhitespace = Characters;
    sax->cdataBlock = CData;
    sax->comment = Comment;
    sax->processingInstruction = Instruction;
    sax->internalSubset = DocumentType;
    sax->externalSubset = nullptr;
    sax->reference = Reference;
    context->_private = this;
    context_ = context.get();

    xmlParseDocument(context.get());
    if (context->myDoc) {
      xmlFreeDoc(context->myDoc);
      context->myDoc = nullptr;
    }
    if (has_document_type_) {
      return Result::kHasDocumentType;
    }
    if (!context->wellFormed) {
      FillError(error, &context->lastError, text);
      return Result::kRefused;
    }
    if (!failure_.empty()) {
      error.error_code = kParseErrorCode;
      error.reason = failure_;
      return Result::kRefused;
    }
    return Result::kBuilt;
  }

 private:
  static StreamBuilder& Of(void* context) {
    return *static_cast<StreamBuilder*>(static_cast<xmlParserCtxtPtr>(context)->_private);
  }

  static std::string Qualified(const xmlChar* prefix, const xmlChar* local) {
    std::string name;
    if (prefix) {
      name = Chars(prefix);
      name += ':';
    }
    name += Chars(local);
    return name;
  }

  static void StartElement(void* context,
                           const xmlChar* local,
                           const xmlChar* prefix,
                           const xmlChar* uri,
                           int namespace_count,
                           const xmlChar** namespaces,
                           int attribute_count,
                           int,
                           const xmlChar** attributes) {
    StreamBuilder& self = Of(context);
    if (prefix && !uri) {
      self.Refuse("Reference to undeclared namespace prefix in '" + Qualified(prefix, local) +
                  "'.");
      return;
    }
    self.FlushText();
    Node* element =
        self.document_.CreateNode(NODE_ELEMENT, Qualified(prefix, local), uri ? Chars(uri) : "");
    element->attributes.reserve(static_cast<size_t>(namespace_count + attribute_count));
    for (int i = 0; i < namespace_count; ++i) {
      const xmlChar* declared = namespaces[2 * i];
      self.AddAttribute(element, declared ? "xmlns:" + std::string(Chars(declared)) : "xmlns",
                        kXmlnsNamespace, Chars(namespaces[2 * i + 1]));
    }
    for (int i = 0; i < attribute_count; ++i) {
      const xmlChar** attribute = attributes + 5 * i;
      if (attribute[1] && !attribute[2]) {
        self.Refuse("Reference to undeclared namespace prefix in '" +
                    Qualified(attribute[1], attribute[0]) + "'.");
        return;
      }
      self.AddAttribute(
          element, Qualified(attribute[1], attribute[0]), attribute[2] ? Chars(attribute[2]) : "",
          std::string_view(Chars(attribute[3]), static_cast<size_t>(attribute[4] - attribute[3])));
    }
    self.Append(element);
    self.parent_ = element;
  }

  static void EndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    StreamBuilder& self = Of(context);
    self.FlushText();
    if (self.parent_->parent) {
      self.parent_ = self.parent_->parent;
    }
  }

  static void Characters(void* context, const xmlChar* text, int length) {
    Of(context).pending_.append(Chars(text), static_cast<size_t>(length));
  }

  static void CData(void* context, const xmlChar* text, int length) {
    StreamBuilder& self = Of(context);
    self.FlushText();
    Node* node = self.document_.CreateNode(NODE_CDATA_SECTION, {});
    node->value.assign(Chars(text), static_cast<size_t>(length));
    self.Append(node);
  }

  static void Comment(void* context, const xmlChar* text) {
    StreamBuilder& self = Of(context);
    self.FlushText();
    Node* node = self.document_.CreateNode(NODE_COMMENT, {});
    node->value = Chars(text);
    self.Append(node);
  }

  static void Instruction(void* context, const xmlChar* target, const xmlChar* data) {
    StreamBuilder& self = Of(context);
    self.FlushText();
    Node* node = self.document_.CreateNode(NODE_PROCESSING_INSTRUCTION, Chars(target));
    if (data) {
      node->value = Chars(data);
    }
    self.Append(node);
  }

  static void DocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    StreamBuilder& self = Of(context);
    self.has_document_type_ = true;
    xmlStopParser(self.context_);
  }

  // Without a document type only undeclared entities come here: refused.
  static void Reference(void* context, const xmlChar* name) {
    Of(context).Refuse(std::string("Reference to undefined entity '") + Chars(name) + "'.");
  }

  void AddAttribute(Node* element,
                    std::string name,
                    std::string_view namespace_uri,
                    std::string_view value) {
    Node* attribute = document_.CreateNode(NODE_ATTRIBUTE, name, namespace_uri);
    attribute->value = value;
    attribute->parent = element;
    element->attributes.push_back(attribute);
  }

  void Append(Node* node) {
    node->parent = parent_;
    parent_->children.push_back(node);
  }

  void FlushText() {
    if (pending_.empty()) {
      return;
    }
    if (document_.preserve_white_space || !IsWhiteSpaceOnly(pending_)) {
      Node* text = document_.CreateNode(NODE_TEXT, {});
      text->value = pending_;
      Append(text);
    }
    pending_.clear();
  }

  void Refuse(std::string reason) {
    if (failure_.empty()) {
      failure_ = std::move(reason);
    }
    xmlStopParser(context_);
  }

  Document& document_;
  Node* parent_;
  std::string pending_;
  std::string failure_;
  bool has_document_type_ = false;
  xmlParserCtxtPtr context_ = nullptr;
};

}  // namespace

bool Parse(Document& document, std::string_view text, TextOrigin origin, ParseError& error) {
  InitializeLibrary();
  document.Clear();
  std::string url = std::move(error.url);
  error = ParseError();
  error.url = std::move(url);
  document.declared_encoding = DeclaredEncoding(text);

  if (text.size() > static_cast<size_t>(INT_MAX)) {
    error.error_code = kParseErrorCode;
    error.reason = "The text is too large.";
    return false;
  }
  switch (StreamBuilder(document).Run(text, origin, error)) {
    case StreamBuilder::Result::kBuilt:
      if (document.DocumentElement()) {
        return true;
      }
      document.Clear();
      FillError(error, nullptr, text);
      error.reason = "The document has no root element.";
      return false;
    case StreamBuilder::Result::kRefused:
      document.Clear();
      return false;
    case StreamBuilder::Result::kHasDocumentType:
      document.Clear();
      break;
  }

  std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
  if (!context) {
    error.error_code = kParseErrorCode;
    error.reason = "Out of memory.";
    return false;
  }
  int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  const char* encoding = nullptr;
  if (origin == TextOrigin::kUnicode) {
    options |= XML_PARSE_IGNORE_ENC;
    encoding = "UTF-8";
  }
  std::unique_ptr<xmlDoc, DocDeleter> doc(xmlCtxtReadMemory(
      context.get(), text.data(), static_cast<int>(text.size()), nullptr, encoding, options));
  // Namespace names that are no proper URIs are accepted (only undeclared prefixes are refused,
  // below), as the DOM has always taken them.
  if (!doc || !context->wellFormed) {
    FillError(error, &context->lastError, text);
    return false;
  }
  Converter converter(document, text.size());
  converter.ConvertChildren(doc->children, document.root());
  if (converter.failed()) {
    document.Clear();
    error.error_code = kParseErrorCode;
    error.reason = converter.failure();
    return false;
  }
  if (!document.DocumentElement()) {
    document.Clear();
    FillError(error, nullptr, text);
    error.reason = "The document has no root element.";
    return false;
  }
  return true;
}

std::string DeclaredEncoding(std::string_view text) {
  if (!text.starts_with("<?xml")) {
    return {};
  }
  const std::string_view declaration = text.substr(0, text.find("?>"));
  size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) {
    return {};
  }
  at = declaration.find_first_of("\"'", at);
  if (at == std::string_view::npos) {
    return {};
  }
  const size_t end = declaration.find(declaration[at], at + 1);
  if (end == std::string_view::npos) {
    return {};
  }
  return std::string(declaration.substr(at + 1, end - at - 1));
}

}  // namespace win::dom
