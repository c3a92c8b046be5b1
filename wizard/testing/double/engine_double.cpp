/*
 * Plays the engine from a script that a test sets up beforehand. HandleXML takes the method name
 * from each request, records the request, looks up the scripted answer, waits if that answer is
 * held, and then either returns a failure or sends the text built by ReplyOf to the receiver. The
 * script, the recorded requests, the hold state and the status pointer are shared between calling
 * threads under one mutex. One condition variable serves both directions: a held call announces
 * itself to WaitUntilHeld, and ReleaseHeld wakes the held calls.
 */
#include "wizard/testing/double/engine_double.h"

#include <chrono>
#include <optional>

#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "platform/win/codepage.h"
#include "platform/win/thread.h"
#include "shared/request/soap_namespaces.h"
#include "shared/xml/soap_envelope.h"

namespace {

std::string Ansi(win::BSTR text) {
  return win::BstrToAnsi(text).value_or(std::string());
}

std::string Envelope(const std::string& body) {
  return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>" +
         body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

}  // namespace

const win::InterfaceEntry* KYVEngineDouble::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<KYVEngineDouble, win::IUnknown, IKYVEngine>(),
      win::InterfaceEntryOf<KYVEngineDouble, win::IDispatch, IKYVEngine>(),
      win::InterfaceEntryOf<KYVEngineDouble, IKYVEngine>(),
      win::InterfaceEntryOf<KYVEngineDouble, ITalvoraXML>(),
      win::InterfaceEntryOf<KYVEngineDouble, win::IConnectionPointContainer>(),
      win::InterfaceEntryOf<KYVEngineDouble, IKYVEngineDoubleControl>(),
      {}};
  return map;
}

KYVEngineDouble::KYVEngineDouble() {
  AddConnectionPoint(&events_);
  // The result is not tested here: if the status object cannot be created, status_ stays null and
  // get_Status answers E_FAIL.
  win::CoCreateInstance(CLSID_TalvoraStatus, nullptr, win::CLSCTX_INPROC_SERVER,
                        ITalvoraStatus::kIid, status_.ReleaseAndGetVoidAddressOf());
}

KYVEngineDouble::~KYVEngineDouble() = default;

win::HRESULT KYVEngineDouble::get_Status(win::IUnknown** status) {
  // The caller's pointer must be null on entry; one that already holds an object is refused rather
  // than overwritten.
  if (!status || *status)
    return win::E_INVALIDARG;
  std::lock_guard<std::mutex> guard(mutex_);
  if (!status_)
    return win::E_FAIL;
  return status_->QueryInterface(win::IID_IUnknown, reinterpret_cast<void**>(status));
}

win::HRESULT KYVEngineDouble::put_Status(win::IUnknown* status) {
  // Null is accepted and leaves the present status object in place.
  if (!status)
    return win::S_OK;
  win::ComPtr<ITalvoraStatus> given;
  if (win::FAILED(status->QueryInterface(ITalvoraStatus::kIid, given.ReleaseAndGetVoidAddressOf())))
    return win::E_INVALIDARG;
  std::lock_guard<std::mutex> guard(mutex_);
  status_ = given;
  return win::S_OK;
}

win::HRESULT KYVEngineDouble::DoCommand(win::BSTR, win::LONG* result) {
  if (result)
    *result = 1;
  return win::S_OK;
}

win::HRESULT KYVEngineDouble::Script(win::BSTR method,
                                     win::LONG kind,
                                     win::BSTR first,
                                     win::BSTR second,
                                     win::HRESULT result,
                                     win::LONG hold) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Scripting a method again replaces its earlier answer. A call that already copied its answer
  // keeps the old one.
  answers_[Ansi(method)] =
      Answer{kind, std::u16string(win::BstrView(first)), Ansi(second), result, hold != 0};
  return win::S_OK;
}

win::HRESULT KYVEngineDouble::GetRequestCount(win::LONG* count) {
  if (!count)
    return win::E_POINTER;
  std::lock_guard<std::mutex> guard(mutex_);
  *count = static_cast<win::LONG>(requests_.size());
  return win::S_OK;
}

win::HRESULT KYVEngineDouble::GetRequest(win::LONG index, win::BSTR* text, win::DWORD* thread) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (index < 0 || static_cast<std::size_t>(index) >= requests_.size())
    return win::E_INVALIDARG;
  // Either output may be null when the caller wants only the other. The caller owns the returned
  // string.
  if (text)
    *text = win::AnsiToBstr(requests_[index].text);
  if (thread)
    *thread = requests_[index].thread;
  return win::S_OK;
}

win::HRESULT KYVEngineDouble::WaitUntilHeld(win::DWORD milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is tested before waiting, so a call held earlier gives S_OK at once, provided it
  // is still held.
  return held_changed_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                [this] { return held_ > 0; })
             ? win::S_OK
             : win::S_FALSE;
}

win::HRESULT KYVEngineDouble::ReleaseHeld() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Set under the mutex, so that a held call cannot miss the wake-up between testing the flag
    // and going to sleep. Nothing sets it back.
    released_ = true;
  }
  held_changed_.notify_all();
  return win::S_OK;
}

win::HRESULT KYVEngineDouble::FireConnected(win::LONG value) {
  win::VARIANT argument;
  win::VariantInit(&argument);
  argument.vt = win::VT_I4;
  argument.lVal = value;
  events_.FireInvoke(kConnectedDispid, &argument, 1);
  return win::S_OK;
}

win::HRESULT KYVEngineDouble::HandleXML(win::BSTR xml, ITalvoraXML* receiver, bool* handled) {
  *handled = true;
  const std::optional<std::string> text = win::BstrToAnsi(xml);
  SOAPEnvelope request(text.value_or(std::string()));
  // A text that is not a valid envelope is refused before it is recorded, so it does not add to
  // the request count.
  if (!text || !request.IsValid())
    return win::E_INVALIDARG;
  const std::string method = request.GetBody().GetMethodName(false);
  // A method without a script keeps these defaults: an empty response, not held.
  Answer answer;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Recorded before any hold, so a test can read the request while its call is still waiting.
    requests_.push_back(Request{*text, win::GetCurrentThreadId()});
    if (const auto scripted = answers_.find(method); scripted != answers_.end())
      answer = scripted->second;
    if (answer.hold && !released_) {
      ++held_;
      held_changed_.notify_all();
      // Waiting gives up the mutex, so Script, GetRequest and ReleaseHeld can run on other threads
      // meanwhile.
      held_changed_.wait(lock, [this] { return released_; });
      --held_;
    }
  }
  if (answer.kind == kFailure)
    return answer.result;
  if (receiver) {
    const win::UniqueBstr reply(win::WideToBstr(ReplyOf(method, answer)));
    // Called after the mutex is released, so a receiver may call back into this object without
    // blocking on it.
    receiver->ProcessXML(reply.Get(), nullptr);
  }
  return win::S_OK;
}

std::u16string KYVEngineDouble::ReplyOf(const std::string& method, const Answer& answer) const {
  if (answer.kind == kText)
    return answer.first;
  const std::string response = "m:" + method + "Response";
  const std::string open = "<" + response + " xmlns:m=\"" + kKYVEngineNamespace + "\">";
  const std::string first = win::WideToAnsi(answer.first).value_or(std::string());
  // For method "Open" and `first` "<A>1</A>", the body holds m:OpenResponse with the child A.
  // `first` goes in unescaped, which is what lets it carry elements. A fault follows an empty
  // response element as its sibling.
  const std::string reply = answer.kind == kFault
                                ? Envelope(open + "</" + response + "><SOAP-ENV:Fault><faultcode>" +
                                           first + "</faultcode><faultstring>" + answer.second +
                                           "</faultstring></SOAP-ENV:Fault>")
                                : Envelope(open + first + "</" + response + ">");
  return std::u16string(win::BstrView(win::UniqueBstr(win::AnsiToBstr(reply)).Get()));
}
