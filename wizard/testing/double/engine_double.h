// The engine double: a COM object registered under the engine's class that answers requests from
// a script instead of doing work, so that tests reach the replies the real engine cannot be made
// to give. It keeps the engine's contract: ITalvoraXML refuses a second call in progress
// (E_ABORT), the status is a real status object, and "Connected" reaches advised sinks.
#ifndef WIZARD_TESTING_DOUBLE_ENGINE_DOUBLE_H_
#define WIZARD_TESTING_DOUBLE_ENGINE_DOUBLE_H_

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/module/kyv_engine_interfaces.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "shared/process/talvora_status_interface.h"
#include "shared/request/response_policies.h"
#include "shared/request/talvora_xml_impl.h"
#include "wizard/testing/engine_double_control.h"

class KYVEngineDouble : public win::ComObjectRoot,
                        public win::DispatchImpl<IKYVEngine>,
                        public TTalvoraXMLImpl<NoProblem<ITalvoraXML>>,
                        public win::ConnectionPointContainerImpl,
                        public IKYVEngineDoubleControl {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  KYVEngineDouble();
  ~KYVEngineDouble();

  win::HRESULT get_Status(win::IUnknown** status) override;
  win::HRESULT put_Status(win::IUnknown* status) override;
  win::HRESULT DoCommand(win::BSTR command_line, win::LONG* result) override;

  win::HRESULT Script(win::BSTR method,
                      win::LONG kind,
                      win::BSTR first,
                      win::BSTR second,
                      win::HRESULT result,
                      win::LONG hold) override;
  win::HRESULT GetRequestCount(win::LONG* count) override;
  win::HRESULT GetRequest(win::LONG index, win::BSTR* text, win::DWORD* thread) override;
  win::HRESULT WaitUntilHeld(win::DWORD milliseconds) override;
  win::HRESULT ReleaseHeld() override;
  win::HRESULT FireConnected(win::LONG value) override;

 protected:
  win::HRESULT HandleXML(win::BSTR xml, ITalvoraXML* receiver, bool* handled) override;

 private:
  struct Answer {
    win::LONG kind = kResponse;
    std::u16string first;
    std::string second;
    win::HRESULT result = win::S_OK;
    bool hold = false;
  };
  struct Request {
    std::string text;
    win::DWORD thread;
  };

  std::u16string ReplyOf(const std::string& method, const Answer& answer) const;

  std::mutex mutex_;
  std::condition_variable held_changed_;
  std::map<std::string, Answer> answers_;
  std::vector<Request> requests_;
  int held_ = 0;
  bool released_ = false;
  win::ComPtr<ITalvoraStatus> status_;
  win::ConnectionPoint events_{this, DIID__IKYVEngineEvents};
};

#endif  // WIZARD_TESTING_DOUBLE_ENGINE_DOUBLE_H_
