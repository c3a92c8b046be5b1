// One request's conversation with its client: reading the request's parameters and writing its
// response (or fault) once.
#ifndef ENGINE_DISPATCH_TRANSACTION_H_
#define ENGINE_DISPATCH_TRANSACTION_H_

class ParameterInfo;

class Transaction {
 public:
  Transaction() = default;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  virtual ~Transaction() = default;

  // Fills the parameter object from the request; false when the request does not hold it.
  virtual bool ReadParameters(ParameterInfo& parameters) = 0;
  // Writes the parameter object (and its error information as a fault) to the client; true when
  // the client took the answer.
  virtual bool SendResponse(ParameterInfo& parameters) = 0;
};

#endif  // ENGINE_DISPATCH_TRANSACTION_H_
