// XMLDOMWrapper<I, Base>: a wrapper level that adds a counted reference to the DOM interface I of
// the same object that the Base levels hold; empty when the object lacks I.
#ifndef SHARED_XML_XML_DOM_WRAPPER_H_
#define SHARED_XML_XML_DOM_WRAPPER_H_

#include "platform/com/com_ptr.h"
#include "platform/xml/xmldom.h"
#include "shared/xml/xml_dom_error.h"

template <class I, class Base>
class XMLDOMWrapper : public Base {
 public:
  XMLDOMWrapper() = default;
  // Asks `pointer` for I (no failure when it lacks it).
  explicit XMLDOMWrapper(win::IUnknown* pointer) : Base(pointer) {
    if (pointer) {
      pointer->QueryInterface(own_.ReleaseAndGetAddressOf());
    }
  }

  bool IsValid() const { return own_ != nullptr; }
  // The wrapper's own interface with a new reference, which the caller releases.
  I* GetInterface() const {
    I* pointer = own_.Get();
    if (pointer) {
      pointer->AddRef();
    }
    return pointer;
  }

 protected:
  // The own interface for a call; an empty wrapper raises E_POINTER rather than crash.
  I* Checked() const {
    if (!own_) {
      RaiseDOMError(win::E_POINTER, nullptr, win::uuidof<I>());
    }
    return own_.Get();
  }

  win::ComPtr<I> own_;
};

// A wrapper of an interface that is no node: the pointer of its own interface is taken as given.
template <class I>
class XMLDOMHolder {
 public:
  XMLDOMHolder() = default;
  explicit XMLDOMHolder(I* pointer) : own_(pointer) {}
  XMLDOMHolder(const XMLDOMHolder&) = default;
  XMLDOMHolder& operator=(const XMLDOMHolder&) = default;
  // Holds `pointer` (a new reference) in place of the one held.
  XMLDOMHolder& operator=(I* pointer) {
    own_ = pointer;
    return *this;
  }
  virtual ~XMLDOMHolder() = default;

  bool IsValid() const { return own_ != nullptr; }
  I* GetInterface() const {
    I* pointer = own_.Get();
    if (pointer) {
      pointer->AddRef();
    }
    return pointer;
  }

 protected:
  I* Checked() const {
    if (!own_) {
      RaiseDOMError(win::E_POINTER, nullptr, win::uuidof<I>());
    }
    return own_.Get();
  }

  win::ComPtr<I> own_;
};

#endif  // SHARED_XML_XML_DOM_WRAPPER_H_
