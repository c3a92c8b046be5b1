// KYVXMLAccessor: the options server's accessor. It holds one options document, file-backed or
// in memory and merged with the defaults file beside the server, and reads and writes options
// by name; iteration hands out KYVOptionIterator objects.
#ifndef SERVERS_OPTIONS_KYV_XML_ACCESSOR_H_
#define SERVERS_OPTIONS_KYV_XML_ACCESSOR_H_

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/com/com_object.h"
#include "platform/com/error_info.h"
#include "servers/options/kyv_xml_access_interfaces.h"
#include "servers/options/option_value.h"

class OptionsDocument;
class OptionsIterator;

class KYVXMLAccessor : public win::ComObjectRoot,
                       public win::DispatchImpl<IKYVXMLAccessor2>,
                       public win::ISupportErrorInfo {
 public:
  KYVXMLAccessor();
  ~KYVXMLAccessor();

  static const win::InterfaceEntry* InterfaceMap();
  win::HRESULT FinalConstruct();
  void FinalRelease();

  win::HRESULT SetFile(win::BSTR bstrFile) override;
  win::HRESULT SetStringOption(win::BSTR bstrOption, win::BSTR bstrValue) override;
  win::HRESULT GetStringOption(win::BSTR bstrOption, win::BSTR* bstrValue) override;
  win::HRESULT SetBoolOption(win::BSTR bstrOption, win::VARIANT_BOOL fValue) override;
  win::HRESULT GetBoolOption(win::BSTR bstrOption, win::VARIANT_BOOL* fValue) override;
  win::HRESULT SetIntOption(win::BSTR bstrOption, win::LONG lValue) override;
  win::HRESULT GetIntOption(win::BSTR bstrOption, win::LONG* lValue) override;

  win::HRESULT GetFile(win::BSTR* pbstrFile) override;
  win::HRESULT SetMemoryFile() override;
  win::HRESULT IsInitialized(win::LONG* pbInitialized) override;
  win::HRESULT GetIterator(win::IUnknown** ppUnknownIterator) override;
  win::HRESULT FindOption(win::BSTR bstrOption, win::IUnknown** ppUnknownIterator) override;
  win::HRESULT Save(win::LONG* pbResult) override;
  win::HRESULT IsAutoSaving(win::LONG* pbAutoSaving) override;
  win::HRESULT SetAutoSaving(win::LONG bAutoSaving) override;
  win::HRESULT GetCount(win::LONG bIncludeAdvanced, win::LONG* plCount) override;
  win::HRESULT IsMemoryFile(win::LONG* pbMemoryFile) override;
  win::HRESULT GetLastError(win::ULONG* pdwLastError) override;

  win::HRESULT InterfaceSupportsErrorInfo(win::REFIID iid) override;

  // What the merges recorded: a group's advanced flag (false when unknown), an option's range.
  bool IsGroupAdvanced(const std::string& group) const;
  std::optional<OptionRange> GetRange(const std::string& name) const;

 private:
  // Takes `document` when it has its parser object and merges the defaults into it.
  win::HRESULT TakeDocument(std::unique_ptr<OptionsDocument> document);
  void MergeDefaults();
  // A new iterator object linked to this accessor, standing on `position`.
  win::HRESULT NewIterator(const OptionsIterator& position, win::IUnknown** iterator);

  std::unique_ptr<OptionsDocument> document_;
  // Group names and option names in upper case.
  std::map<std::string, bool> groups_;
  std::map<std::string, OptionRange> ranges_;
  win::ComPtr<win::IUnknown> marshaler_;
};

#endif  // SERVERS_OPTIONS_KYV_XML_ACCESSOR_H_
