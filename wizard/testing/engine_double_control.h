// How a test scripts the engine double: the double's engine object also answers this interface.
// Each method's answer is scripted by name (unscripted methods get an empty response); every
// request that reached the double is recorded with the thread it arrived on.
#ifndef WIZARD_TESTING_ENGINE_DOUBLE_CONTROL_H_
#define WIZARD_TESTING_ENGINE_DOUBLE_CONTROL_H_

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

struct IKYVEngineDoubleControl : win::IUnknown {
  static constexpr win::IID kIid = win::MakeGuid("5B0E7A5C-3C52-4C7B-9D0B-6E2F9A1C4D11");

  enum AnswerKind : win::LONG {
    // A response of the method followed by "Response", holding `first` as its children.
    kResponse = 0,
    // A fault with "faultcode" `first` and "faultstring" `second`.
    kFault = 1,
    // `first` as the whole reply.
    kText = 2,
    // No reply; the call answers `result`.
    kFailure = 3,
  };

  // With `hold`, a call of the method waits until ReleaseHeld before it answers.
  virtual win::HRESULT Script(win::BSTR method,
                              win::LONG kind,
                              win::BSTR first,
                              win::BSTR second,
                              win::HRESULT result,
                              win::LONG hold) = 0;
  virtual win::HRESULT GetRequestCount(win::LONG* count) = 0;
  virtual win::HRESULT GetRequest(win::LONG index, win::BSTR* text, win::DWORD* thread) = 0;
  // S_OK once a held call is waiting; S_FALSE when none came within the time.
  virtual win::HRESULT WaitUntilHeld(win::DWORD milliseconds) = 0;
  // Lets the held calls answer; later calls are not held any more.
  virtual win::HRESULT ReleaseHeld() = 0;
  // Fires "Connected" with the value to every advised sink.
  virtual win::HRESULT FireConnected(win::LONG value) = 0;

 protected:
  ~IKYVEngineDoubleControl() = default;
};

#endif  // WIZARD_TESTING_ENGINE_DOUBLE_CONTROL_H_
