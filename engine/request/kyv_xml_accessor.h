// The engine's clients of the options component's accessor: typed option access by name
// (IKYVXMLAccessor) and the document-level operations (IKYVXMLAccessor2). Each keeps the result
// of its last call; copies share the interface pointers.
#ifndef ENGINE_REQUEST_KYV_XML_ACCESSOR_H_
#define ENGINE_REQUEST_KYV_XML_ACCESSOR_H_

#include <cstdint>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/hresult.h"

struct IKYVXMLAccessor;
struct IKYVXMLAccessor2;
class KYVOptionIterator;

class KYVXMLAccessor {
 public:
  // Creates the component's accessor in process; not valid when it cannot be created.
  KYVXMLAccessor();
  explicit KYVXMLAccessor(IKYVXMLAccessor* accessor);
  KYVXMLAccessor(const KYVXMLAccessor& other);
  KYVXMLAccessor& operator=(const KYVXMLAccessor& other);
  virtual ~KYVXMLAccessor();

  bool IsValid() const;
  win::HRESULT GetLastResult() const { return last_result_; }

  bool SetFile(const std::string& path);
  // Failed reads give an empty text, false or 0.
  std::string GetStringOption(const std::string& name);
  bool SetStringOption(const std::string& name, const std::string& value);
  bool GetBoolOption(const std::string& name);
  bool SetBoolOption(const std::string& name, bool value);
  std::int32_t GetIntOption(const std::string& name);
  bool SetIntOption(const std::string& name, std::int32_t value);

 protected:
  win::HRESULT Keep(win::HRESULT result) { return last_result_ = result; }

  win::ComPtr<IKYVXMLAccessor> accessor_;
  win::HRESULT last_result_ = 0;
};

class KYVXMLAccessor2 : public KYVXMLAccessor {
 public:
  // Creates the accessor and asks it for its second interface.
  KYVXMLAccessor2();
  explicit KYVXMLAccessor2(IKYVXMLAccessor2* accessor);
  KYVXMLAccessor2(const KYVXMLAccessor2& other);
  KYVXMLAccessor2& operator=(const KYVXMLAccessor2& other);
  ~KYVXMLAccessor2() override;

  bool IsValid2() const;

  std::string GetFile();
  bool SetMemoryFile();
  bool IsInitialized();
  // Empty (never valid) iterators when the call fails.
  KYVOptionIterator GetIterator();
  KYVOptionIterator FindOption(const std::string& name);
  bool Save();
  bool IsAutoSaving();
  bool SetAutoSaving(bool auto_saving);
  std::int32_t GetCount(bool include_advanced);
  bool IsMemoryFile();
  win::ULONG GetLastError();

 private:
  void QuerySecond();

  win::ComPtr<IKYVXMLAccessor2> accessor2_;
};

#endif  // ENGINE_REQUEST_KYV_XML_ACCESSOR_H_
