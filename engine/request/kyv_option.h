// The engine's client of one option object of the options component, and the option record it
// writes into and reads from the options block of a template.
#ifndef ENGINE_REQUEST_KYV_OPTION_H_
#define ENGINE_REQUEST_KYV_OPTION_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/hresult.h"

struct IKYVOption;
namespace mfc {
class CArchive;
}
namespace win {
struct VARIANT;
}

class KYVOption {
 public:
  // Kinds of value in a record.
  enum Kind : std::int32_t { kBoolean = 0, kNumber = 1, kText = 2, kOther = 3 };

  // Creates a new, unlinked option object in process; not valid when it cannot be created.
  KYVOption();
  explicit KYVOption(IKYVOption* option);
  KYVOption(const KYVOption& other);
  KYVOption& operator=(const KYVOption& other);
  virtual ~KYVOption();

  bool IsValid() const;
  win::HRESULT GetLastResult() const { return last_result_; }

  // The name is asked once and kept; a record read in sets it.
  std::string GetName();
  std::string GetDisplayName();
  std::string GetGroup();
  // Copies the value into `value` (initialised by the caller); VT_ERROR with the result when the
  // call fails.
  void GetValue(win::VARIANT* value);
  // True for an integer option; `minimum` and `maximum` are left alone otherwise.
  bool GetIntRange(std::int32_t& minimum, std::int32_t& maximum);
  bool SetValue(const win::VARIANT& value);
  bool IsAdvanced();

  // The record: "KOp" and a zero byte, version 2, the name, the yes/no, number and text values,
  // a constant 1, the kind, the number range, the display name and the group. Reading checks the
  // tag and version (CArchiveException badSchema), keeps the name and sets the value by kind.
  void Serialize(mfc::CArchive& archive);

 private:
  std::string Text(win::HRESULT (IKYVOption::*getter)(win::BSTR*));
  void Store(mfc::CArchive& archive);
  void Load(mfc::CArchive& archive);

  win::ComPtr<IKYVOption> option_;
  win::HRESULT last_result_ = 0;
  std::optional<std::string> name_;
};

#endif  // ENGINE_REQUEST_KYV_OPTION_H_
