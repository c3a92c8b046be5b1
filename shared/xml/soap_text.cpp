#include "shared/xml/soap_text.h"

namespace soap_text {

std::string Ansi(win::BSTR text) {
  const win::UniqueBstr owned(text);
  return win::BstrToAnsi(owned.Get()).value_or(std::string());
}

}  // namespace soap_text
