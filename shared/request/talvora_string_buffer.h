// The client of the XML reply buffer: a fresh buffer object whose ITalvoraXML is handed as the
// receiver of another object's ProcessXML, and whose Buffer then holds the reply.
#ifndef SHARED_REQUEST_TALVORA_STRING_BUFFER_H_
#define SHARED_REQUEST_TALVORA_STRING_BUFFER_H_

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/hresult.h"

struct ITalvoraXML;
struct ITalvoraXMLBuffer;

namespace Talvora {

class TalvoraStringBuffer {
 public:
  // Creates the buffer object in process; the result of the creation (or of the interface query
  // after it) is the last result.
  TalvoraStringBuffer();
  // Copies share the buffer object.
  TalvoraStringBuffer(const TalvoraStringBuffer& other);
  TalvoraStringBuffer& operator=(const TalvoraStringBuffer& other);
  virtual ~TalvoraStringBuffer();

  bool IsValid() const;
  // The receiver to pass to another object's ProcessXML; null when the buffer was not made.
  win::ComPtr<ITalvoraXML> GetReceiver() const;
  // The last text the buffer received (empty before any); null when the buffer was not made.
  win::UniqueBstr GetText();
  // Hands a text to the buffer object itself.
  bool ProcessXML(win::BSTR text, ITalvoraXML* receiver);
  win::HRESULT GetLastResult() const { return last_result_; }

 private:
  win::ComPtr<ITalvoraXMLBuffer> buffer_;
  win::ComPtr<ITalvoraXML> receiver_;
  win::HRESULT last_result_;
};

}  // namespace Talvora

#endif  // SHARED_REQUEST_TALVORA_STRING_BUFFER_H_
