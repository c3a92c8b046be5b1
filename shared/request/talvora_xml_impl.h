// The ITalvoraXML implementation every component that accepts XML texts reuses: a nesting limit
// that refuses a ProcessXML reaching the object while another is in progress on it (from a
// receiver calling back, or from another thread), the component's handler, and the translator
// that takes what the handler leaves.
#ifndef SHARED_REQUEST_TALVORA_XML_IMPL_H_
#define SHARED_REQUEST_TALVORA_XML_IMPL_H_

#include <mutex>
#include <utility>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_impl.h"
#include "shared/memory/counter.h"
#include "shared/request/talvora_xml_interface.h"

template <class ResponsePolicy, class Interface = ITalvoraXML>
class TTalvoraXMLImpl : public win::DispatchImpl<Interface> {
 public:
  win::HRESULT get_Translator(ITalvoraXML** translator) override {
    if (!translator || *translator)
      return win::E_POINTER;
    const win::ComPtr<ITalvoraXML> held = GetTranslator();
    if (!held)
      return win::S_FALSE;
    return held->QueryInterface(ITalvoraXML::kIid, reinterpret_cast<void**>(translator));
  }

  win::HRESULT put_Translator(ITalvoraXML* translator) override {
    return SetTranslator(translator);
  }

  win::HRESULT ProcessXML(win::BSTR xml, ITalvoraXML* receiver) override {
    if (!xml || xml[0] == 0)
      return win::E_POINTER;
    NestingScope nesting(nesting_counter_);
    if (nesting.depth() > GetMaxNesting())
      return win::E_ABORT;
    const win::ComPtr<ITalvoraXML> held_receiver(receiver);
    bool handled = false;
    const win::HRESULT hr = HandleXML(xml, receiver, &handled);
    if (win::FAILED(hr) || handled)
      return hr;
    if (const win::ComPtr<ITalvoraXML> translator = GetTranslator())
      return translator->ProcessXML(xml, receiver);
    if (receiver)
      ResponsePolicy::ReplyUnhandled(xml, receiver);
    return hr;
  }

 protected:
  virtual ~TTalvoraXMLImpl() = default;

  // The component's own handling; sets *handled when it took the text.
  virtual win::HRESULT HandleXML(win::BSTR xml, ITalvoraXML* receiver, bool* handled) = 0;
  virtual win::LONG GetMaxNesting() const { return 1; }
  virtual win::HRESULT SetTranslator(ITalvoraXML* translator) {
    win::ComPtr<ITalvoraXML> replaced(translator);
    {
      std::lock_guard<std::mutex> guard(translator_mutex_);
      std::swap(translator_, replaced);
    }
    return win::S_OK;
  }

  win::ComPtr<ITalvoraXML> GetTranslator() const {
    std::lock_guard<std::mutex> guard(translator_mutex_);
    return translator_;
  }

 private:
  // Counts one call in progress for the length of a block.
  class NestingScope {
   public:
    explicit NestingScope(Counter& counter) : counter_(counter), depth_(counter.Increment()) {}
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
    ~NestingScope() { counter_.Decrement(); }
    win::LONG depth() const { return depth_; }

   private:
    Counter& counter_;
    win::LONG depth_;
  };

  mutable std::mutex translator_mutex_;
  win::ComPtr<ITalvoraXML> translator_;
  TCounter<VirtualExclusiveAccess<CriticalSection>> nesting_counter_;
};

#endif  // SHARED_REQUEST_TALVORA_XML_IMPL_H_
