// The request package and the process base of one kind of control window, and the registries of
// that kind's request processes: the process-wide one of the statically named methods, the
// prototypes of the kind's Get, Set and Set-response processes that each control registers
// under its own method names, and each control's own registry.
#ifndef CONTROLS_XML_T_SOAP_PROCESS_H_
#define CONTROLS_XML_T_SOAP_PROCESS_H_

#include <string>

#include "controls/xml/soap_request_process.h"
#include "platform/com/com_ptr.h"
#include "shared/request/prototype_creator.h"
#include "shared/request/talvora_xml_interface.h"

namespace XMLControl {

// One request: where the answer goes (may be null), the window it acts on (not owned), the
// parsed request (kept alive by the dispatcher) and its status.
template <class Window>
struct TSOAPPackage {
  win::ComPtr<ITalvoraXML> receiver;
  Window* window = nullptr;
  SOAPEnvelope* request = nullptr;
  StatusPtr status;
};

template <class Window>
class TSOAPProcess : public SOAPRequestProcess {
 public:
  using Package = TSOAPPackage<Window>;

  // A new process of the concrete class bound to `package`; a package without status makes a
  // prototype.
  virtual TSOAPProcess* Create(const Package& package) = 0;

 protected:
  explicit TSOAPProcess(const Package& package)
      : SOAPRequestProcess(package.status), package_(package) {}

  bool HasRequest() const override { return package_.request != nullptr; }
  ITalvoraXML* GetReceiver() const override { return package_.receiver.Get(); }
  SOAPEnvelope& GetRequest() const override { return *package_.request; }
  Window& GetWindow() const { return *package_.window; }
  const Package& GetPackage() const { return package_; }

 private:
  Package package_;
};

// The concrete process class `Derived` clones itself for each package.
template <class Derived, class Window>
class TClonedProcess : public TSOAPProcess<Window> {
 public:
  explicit TClonedProcess(const TSOAPPackage<Window>& package) : TSOAPProcess<Window>(package) {}

  TSOAPProcess<Window>* Create(const TSOAPPackage<Window>& package) override {
    return new Derived(package);
  }
};

// What a control registers under the names its Initialize request gives, and under a column's
// Fill name while a drop-down cell editor fills its list.
enum class ProcessRole { kGet, kSet, kSetResponse, kGetComboResponse };

template <class Window>
using TRequestRegistry = TPrototypeCreator<std::string, TSOAPPackage<Window>, TSOAPProcess<Window>>;

template <class Window>
using TRolePrototypes = TPrototypeCreator<ProcessRole, TSOAPPackage<Window>, TSOAPProcess<Window>>;

// Registers a prototype of `Process` in the kind's static registry (the first registration of a
// name stays).
template <class Process, class Window>
bool RegisterStaticProcess(const std::string& name) {
  return TRequestRegistry<Window>::GetInstance().Register(name, new Process(TSOAPPackage<Window>()),
                                                          false);
}

// Makes `Process` the prototype of a role of the kind.
template <class Process, class Window>
void RegisterRoleProcess(ProcessRole role) {
  TRolePrototypes<Window>::GetInstance().Register(role, new Process(TSOAPPackage<Window>()), false);
}

}  // namespace XMLControl

#endif  // CONTROLS_XML_T_SOAP_PROCESS_H_
