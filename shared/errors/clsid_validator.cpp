#include "shared/errors/clsid_validator.h"

#include "platform/com/runtime.h"
#include "platform/com/unknown.h"

namespace {

// Created in-process and, when an interface is named, asked for it; every pointer is released.
bool ClassPasses(const win::CLSID& clsid, const win::IID* iid) {
  win::IUnknown* unknown = nullptr;
  if (win::FAILED(win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER,
                                        win::IID_IUnknown, reinterpret_cast<void**>(&unknown))) ||
      !unknown)
    return false;
  bool passes = true;
  if (iid) {
    void* object = nullptr;
    passes = win::SUCCEEDED(unknown->QueryInterface(*iid, &object)) && object;
    if (object)
      static_cast<win::IUnknown*>(object)->Release();
  }
  unknown->Release();
  return passes;
}

bool ListPasses(const win::CLSID* const* classes, const win::IID* const* interfaces) {
  if (!classes)
    return true;
  for (int i = 0; classes[i]; ++i) {
    if (!ClassPasses(*classes[i], interfaces ? interfaces[i] : nullptr))
      return false;
  }
  return true;
}

}  // namespace

CLSIDValidator::CLSIDValidator(const win::CLSID* const* required_classes,
                               const win::CLSID* const* optional_classes,
                               const win::IID* const* required_interfaces,
                               const win::IID* const* optional_interfaces)
    : required_classes_(required_classes),
      required_interfaces_(required_interfaces),
      optional_classes_(optional_classes),
      optional_interfaces_(optional_interfaces) {}

int CLSIDValidator::Validate() const {
  if (!ListPasses(required_classes_, required_interfaces_))
    return kRequiredMissing;
  return ListPasses(optional_classes_, optional_interfaces_) ? kAllPresent : kOptionalMissing;
}
