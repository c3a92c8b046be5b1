// KYVOption: one option as an object; a change of its value is written back through the
// accessor that produced it.
#ifndef SERVERS_OPTIONS_KYV_OPTION_H_
#define SERVERS_OPTIONS_KYV_OPTION_H_

#include <string>

#include "platform/com/com_object.h"
#include "platform/com/variant.h"
#include "servers/options/kyv_xml_access_interfaces.h"
#include "servers/options/option_value.h"

struct OptionEntry;

class KYVOption : public win::ComObjectRoot, public win::DispatchImpl<IKYVOption> {
 public:
  static const win::InterfaceEntry* InterfaceMap();
  win::HRESULT FinalConstruct();
  void FinalRelease();

  // Takes the entry's texts and value, the range and advanced flag, and the accessor link.
  void Fill(const OptionEntry& entry,
            const OptionRange& range,
            bool advanced,
            IKYVXMLAccessor* accessor);

  win::HRESULT GetName(win::BSTR* pbstrName) override;
  win::HRESULT GetDisplayName(win::BSTR* pbstrDisplayName) override;
  win::HRESULT GetGroup(win::BSTR* pbstrGroup) override;
  win::HRESULT GetValue(win::VARIANT* pvtValue) override;
  win::HRESULT GetIntRange(win::LONG* plMin, win::LONG* plMax, win::LONG* pbResult) override;
  win::HRESULT SetValue(win::VARIANT vtValue) override;
  win::HRESULT IsAdvanced(win::LONG* pbAdvanced) override;

 private:
  win::ComPtr<IKYVXMLAccessor> link_;
  OptionRange range_;
  bool advanced_ = false;
  std::string name_;
  std::string display_name_;
  std::string group_;
  win::ScopedVariant value_;
  win::ComPtr<win::IUnknown> marshaler_;
};

#endif  // SERVERS_OPTIONS_KYV_OPTION_H_
