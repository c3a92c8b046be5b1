/*
 * Scans the raw text of a SOAP envelope without building a document, to refuse one that is too
 * long, too deep or has too many attributes, and to learn its method's name and namespace.
 * CheckEnvelope converts the BSTR, CheckEnvelopeText chooses between a full scan and a search of
 * the start, and the scanner walks tag by tag with a stack of open elements. The method is sought
 * even after a refusal, because MakeEnvelopeRefusalReply names its response after it.
 */
#include "shared/request/envelope_limits.h"

#include <utility>
#include <vector>

#include "platform/com/com_error.h"
#include "platform/win/error.h"
#include "shared/errors/system_error.h"
#include "shared/xml/soap_body.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/soap_fault.h"

namespace {

// How much of an over-long envelope is read to find its method element.
constexpr std::size_t kMethodSearchLength = 64 * 1024;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view Prefix(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// A namespace declaration: its prefix (empty for the default namespace) and URI.
using Declaration = std::pair<std::string_view, std::string_view>;

// Holds views into the scanned text, which must therefore outlive the scan.
struct OpenElement {
  std::string_view name;
  std::vector<Declaration> declarations;
};

class EnvelopeScanner {
 public:
  EnvelopeScanner(std::string_view text, bool limits) : text_(text), limits_(limits) {}

  EnvelopeCheck Scan() {
    // With limits the scan runs to the end of the text, or after a refusal until the method is
    // found. Without limits it stops at the method.
    while (at_ < text_.size() && (check_.refusal == EnvelopeRefusal::kNone || !method_seen_) &&
           (limits_ || !method_seen_)) {
      const std::size_t open = text_.find('<', at_);
      if (open == std::string_view::npos)
        break;
      at_ = open;
      // Comments and CDATA are tested before the general "<!", which would match them too and end
      // at the first ">" inside them.
      if (Starts("<!--"))
        SkipPast("-->");
      else if (Starts("<![CDATA["))
        SkipPast("]]>");
      else if (Starts("<?"))
        SkipPast("?>");
      else if (Starts("<!"))
        SkipPast(">");
      else if (Starts("</"))
        EndTag();
      else
        StartTag();
    }
    return check_;
  }

 private:
  bool Starts(std::string_view opening) const {
    return text_.substr(at_, opening.size()) == opening;
  }
  void SkipPast(std::string_view closing) {
    // An unclosed construct moves to the end of the text, which ends the scan.
    const std::size_t end = text_.find(closing, at_);
    at_ = end == std::string_view::npos ? text_.size() : end + closing.size();
  }
  void EndTag() {
    SkipPast(">");
    // Names are not matched against the open element, and an end tag with nothing open is ignored.
    if (!open_.empty())
      open_.pop_back();
  }

  void StartTag() {
    ++at_;
    const std::size_t name_start = at_;
    while (at_ < text_.size() && !IsSpace(text_[at_]) && text_[at_] != '>' && text_[at_] != '/')
      ++at_;
    OpenElement element{text_.substr(name_start, at_ - name_start), {}};
    // The method is known even when its tag is cut off: its namespace is looked up with the
    // declarations read by then.
    const bool method = !method_seen_ && open_.size() == 2 && LocalName(open_[1].name) == "Body";
    ReadAttributes(element);
    if (method)
      FindMethod(element);
  }

  // Reads the tag's attributes up to its end, keeping the namespace declarations; the element is
  // then open unless the tag closed it.
  void ReadAttributes(OpenElement& element) {
    int attributes = 0;
    bool empty_element = false;
    for (;;) {
      while (at_ < text_.size() && IsSpace(text_[at_]))
        ++at_;
      // A tag cut off by the end of the text is neither opened nor checked against the attribute
      // limit.
      if (at_ >= text_.size())
        return;
      if (text_[at_] == '>') {
        ++at_;
        break;
      }
      if (text_[at_] == '/') {
        empty_element = true;
        ++at_;
        continue;
      }
      const std::size_t attribute_start = at_;
      while (at_ < text_.size() && text_[at_] != '=' && !IsSpace(text_[at_]) && text_[at_] != '>')
        ++at_;
      const std::string_view attribute = text_.substr(attribute_start, at_ - attribute_start);
      while (at_ < text_.size() && IsSpace(text_[at_]))
        ++at_;
      if (at_ >= text_.size() || text_[at_] != '=')
        continue;
      ++at_;
      while (at_ < text_.size() && IsSpace(text_[at_]))
        ++at_;
      if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\''))
        continue;
      // Only the same kind of quote closes the value, so a ">" or the other quote inside it does
      // not end the tag.
      const std::size_t value_end = text_.find(text_[at_], at_ + 1);
      if (value_end == std::string_view::npos) {
        at_ = text_.size();
        return;
      }
      const std::string_view value = text_.substr(at_ + 1, value_end - at_ - 1);
      at_ = value_end + 1;
      ++attributes;
      // Only the declarations of the elements down to the method element are ever looked up.
      if (open_.size() <= 2 && (attribute == "xmlns" || attribute.substr(0, 6) == "xmlns:"))
        element.declarations.emplace_back(attribute.size() > 6 ? attribute.substr(6) : "", value);
    }
    if (limits_ && attributes > kMaxElementAttributes)
      Refuse(EnvelopeRefusal::kTooManyAttributes);
    if (!empty_element) {
      open_.push_back(element);
      // Checked after the push, so a depth equal to the limit passes and one more is refused.
      // Empty elements are not pushed and add no depth.
      if (limits_ && open_.size() > static_cast<std::size_t>(kMaxEnvelopeDepth))
        Refuse(EnvelopeRefusal::kTooDeep);
    }
  }

  void FindMethod(const OpenElement& method) {
    method_seen_ = true;
    check_.method_name = std::string(LocalName(method.name));
    const std::string_view prefix = Prefix(method.name);
    auto find = [&](const OpenElement& element) {
      for (const Declaration& declaration : element.declarations) {
        if (declaration.first == prefix) {
          check_.method_namespace = std::string(declaration.second);
          return true;
        }
      }
      return false;
    };
    // The method's own declarations come first, as an empty or cut-off element is not on the
    // stack. Then the open elements are searched from the innermost outwards, so the nearest
    // declaration of the prefix wins.
    if (find(method))
      return;
    for (auto element = open_.rbegin(); element != open_.rend(); ++element) {
      if (find(*element))
        return;
    }
  }

  void Refuse(EnvelopeRefusal refusal) {
    // The first reason stays, since the scan may go on for the method and meet further limits.
    if (check_.refusal == EnvelopeRefusal::kNone)
      check_.refusal = refusal;
  }

  std::string_view text_;
  const bool limits_;
  std::size_t at_ = 0;
  std::vector<OpenElement> open_;
  bool method_seen_ = false;
  EnvelopeCheck check_;
};

}  // namespace

// The length is passed separately because the text may be only the start of a longer envelope.
EnvelopeCheck CheckEnvelopeText(std::string_view text, std::size_t length) {
  if (length <= kMaxEnvelopeLength)
    return EnvelopeScanner(text, true).Scan();
  EnvelopeCheck check = EnvelopeScanner(text.substr(0, kMethodSearchLength), false).Scan();
  check.refusal = EnvelopeRefusal::kTooLong;
  return check;
}

EnvelopeCheck CheckEnvelope(win::BSTR xml) {
  const std::size_t length = win::SysStringLen(xml);
  if (length <= kMaxEnvelopeLength)
    return CheckEnvelopeText(win::BstrToAnsi(xml).value_or(std::string()), length);
  // Only the first 65536 characters are copied and converted, however long the envelope is; the
  // full length still goes along and decides the refusal.
  const win::UniqueBstr start(win::SysAllocStringLen(xml, kMethodSearchLength));
  return CheckEnvelopeText(win::BstrToAnsi(start.Get()).value_or(std::string()), length);
}

win::UniqueBstr MakeEnvelopeRefusalReply(const EnvelopeCheck& check) {
  try {
    // The reply answers in the caller's terms: a method "GetList" gets "GetListResponse" in its
    // own namespace. If no method was found, the name is just "Response".
    SOAPEnvelope response(check.method_name + "Response", check.method_namespace);
    const SOAPFault fault(SystemError(win::ERROR_INVALID_DATA).Message(),
                          std::to_string(win::ERROR_INVALID_DATA), std::string(), XMLDOMNode());
    response.GetBody().SetFault(fault);
    return win::UniqueBstr(response.GetXML());
  } catch (const win::_com_error&) {
    // A COM failure while building the reply gives an empty string, so the caller has to allow for
    // having no reply to send.
    return win::UniqueBstr();
  }
}
