// The part of the host's status object a running script uses: its "cancelled" property.
#ifndef SCRIPT_CANCEL_STATUS_H_
#define SCRIPT_CANCEL_STATUS_H_

namespace script {

class CancelStatus {
 public:
  virtual ~CancelStatus() = default;
  // False when the property could not be read.
  virtual bool GetCancelled(bool& cancelled) = 0;
  virtual void SetCancelled() = 0;
};

}  // namespace script

#endif  // SCRIPT_CANCEL_STATUS_H_
