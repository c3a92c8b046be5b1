// The wizard's client of the engine object: creates it in process and wraps its two interfaces,
// IKYVEngine (status object, command line) and ITalvoraXML (SOAP requests). Copies share the
// engine object and the lock that serialises the calls made on it.
#ifndef WIZARD_DRIVER_KYV_ENGINE_WRAPPER_H_
#define WIZARD_DRIVER_KYV_ENGINE_WRAPPER_H_

#include <memory>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/hresult.h"
#include "shared/memory/exclusive_access.h"
#include "shared/process/status.h"

struct IKYVEngine;
struct ITalvoraXML;

class KYVEngineWrapper {
 public:
  // Keeps `engine` (one more reference); with none, creates the engine object. The creation's
  // result is the last result.
  explicit KYVEngineWrapper(IKYVEngine* engine = nullptr);
  KYVEngineWrapper(const KYVEngineWrapper& other);
  // Shares the other's engine object and call lock; the last result stays.
  KYVEngineWrapper& operator=(const KYVEngineWrapper& other);
  virtual ~KYVEngineWrapper();

  bool IsValid() const { return static_cast<bool>(engine_); }
  // The engine's status object, as a status with range 0 to 100 hooked to it; null when the
  // engine gives none.
  StatusPtr GetStatus();
  // Hooks the status to a new status object when it is not hooked, then hands that object to
  // the engine. False when the engine refused it.
  bool PutStatus(const StatusPtr& status);
  // Sends the request text to the engine with a fresh reply buffer as receiver; the reply text
  // is the last text the buffer received. False when the engine or the buffer is missing, the
  // call fails, or the reply holds a character the ANSI code page cannot hold.
  bool ProcessXML(const std::string& request, std::string* reply);
  // The engine's command line; its result flag.
  bool DoCommand(const std::string& command_line);
  // The engine's XML interface for those who keep it and call it themselves (a control's
  // translator): each of its calls holds the call lock. One object for the wrapper and its copies.
  win::ComPtr<ITalvoraXML> GetXMLInterface() const;
  win::ComPtr<IKYVEngine> GetEngine() const;
  win::ComPtr<win::IUnknown> GetUnknown() const;
  win::HRESULT GetLastResult() const { return last_result_; }
  static std::string GetNamespace();

  // Held around every request to the engine object: the object refuses a second call while one
  // is in progress, so the calls of the wrapper's copies on different threads wait for each
  // other instead. Whoever calls the engine's XML interface directly takes it too.
  ExclusiveAccess& GetCallLock() const { return *call_lock_; }

 private:
  // The engine object's own XML interface, called without the lock.
  win::ComPtr<ITalvoraXML> EngineXML() const;

  win::ComPtr<IKYVEngine> engine_;
  win::HRESULT last_result_ = win::S_OK;
  std::shared_ptr<VirtualExclusiveAccess<CriticalSection>> call_lock_;
  win::ComPtr<ITalvoraXML> locked_xml_;
};

#endif  // WIZARD_DRIVER_KYV_ENGINE_WRAPPER_H_
