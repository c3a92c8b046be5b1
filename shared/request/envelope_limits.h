// The limits a SOAP envelope must keep before it is parsed at all: its length, the attributes of
// any one element and the depth of nesting. A plain scan of the text checks them in time linear in
// its length, so that a hostile envelope is refused before the parser spends time on it, and finds
// the request's method element so that the refusal can be answered as that method's fault.
#ifndef SHARED_REQUEST_ENVELOPE_LIMITS_H_
#define SHARED_REQUEST_ENVELOPE_LIMITS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"

// The longest envelope, in characters: below the parser's own limit for one text, comment or
// attribute value, so that this limit is the one that applies to each.
inline constexpr std::size_t kMaxEnvelopeLength = 8 * 1024 * 1024;
// More attributes on one element than any request uses.
inline constexpr int kMaxElementAttributes = 32;
// Elements inside elements.
inline constexpr int kMaxEnvelopeDepth = 256;

enum class EnvelopeRefusal {
  kNone,
  kTooLong,
  kTooManyAttributes,
  kTooDeep,
};

struct EnvelopeCheck {
  EnvelopeRefusal refusal = EnvelopeRefusal::kNone;
  // The method element's name (without its prefix) and namespace, as far as the scan found them:
  // the first element inside the "Body" element inside the root element.
  std::string method_name;
  std::string method_namespace;
};

// Checks `text` (of `length` characters; an envelope over the longest length is scanned only as
// far as its method element).
EnvelopeCheck CheckEnvelopeText(std::string_view text, std::size_t length);
// The same for an envelope as a client hands it over.
EnvelopeCheck CheckEnvelope(win::BSTR xml);

// The answer to a refused envelope: a response named after its method followed by "Response", in
// the method's namespace, holding a fault of Win32 error 13 (the data is invalid).
win::UniqueBstr MakeEnvelopeRefusalReply(const EnvelopeCheck& check);

#endif  // SHARED_REQUEST_ENVELOPE_LIMITS_H_
