// _com_error: the exception of failed COM calls, carrying the HRESULT and the error information
// the called object set.
#ifndef PLATFORM_COM_COM_ERROR_H_
#define PLATFORM_COM_COM_ERROR_H_

#include <exception>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"

namespace win {

class _com_error : public std::exception {
 public:
  // Takes a new reference to `info` (which may be null).
  explicit _com_error(HRESULT hr, IErrorInfo* info = nullptr);

  HRESULT Error() const { return hr_; }
  // The dispatch error code packed in the HRESULT, or 0.
  WORD WCode() const;
  // A new reference to the error object, or null; the caller releases it.
  IErrorInfo* ErrorInfo() const;
  // Texts of the error object (empty when there is none).
  std::u16string Description() const;
  std::u16string Source() const;
  GUID Guid() const;
  // "IDispatch error #n", "Unknown error 0x%08lX" or the description.
  std::string ErrorMessage() const;
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  HRESULT hr_;
  ComPtr<IErrorInfo> info_;
  std::string message_;
};

[[noreturn]] void _com_issue_error(HRESULT hr);
// Takes the thread's error object when `object` says (ISupportErrorInfo) that `iid` sets one.
[[noreturn]] void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID iid);

}  // namespace win

#endif  // PLATFORM_COM_COM_ERROR_H_
