// Outside XML text: whatever is accepted writes back to text that is accepted again and reads
// the same; nothing is read past the input, nothing outside it is loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/xml/dom_node.h"
#include "platform/xml/dom_parser.h"
#include "platform/xml/dom_writer.h"

namespace {

struct DocumentReleaser {
  void operator()(win::dom::Document* document) const { document->Release(); }
};

win::dom::Document* NewDocument() {
  auto* document = new win::dom::Document;
  document->AddRef();
  return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (auto origin : {win::dom::TextOrigin::kUnicode, win::dom::TextOrigin::kEncodedBytes}) {
    std::unique_ptr<win::dom::Document, DocumentReleaser> document(NewDocument());
    win::dom::ParseError error;
    if (!win::dom::Parse(*document, text, origin, error)) {
      continue;
    }
    const std::string written = win::dom::WriteXml(*document->root());
    std::unique_ptr<win::dom::Document, DocumentReleaser> again(NewDocument());
    if (!win::dom::Parse(*again, written, win::dom::TextOrigin::kUnicode, error) ||
        win::dom::WriteXml(*again->root()) != written) {
      std::abort();
    }
    win::dom::WriteDocumentFile(*document->root(), "LATIN1");
  }
  return 0;
}
