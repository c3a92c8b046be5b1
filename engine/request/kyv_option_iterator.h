// The engine's client of the options component's option iterator. An empty client (no iterator)
// is never valid.
#ifndef ENGINE_REQUEST_KYV_OPTION_ITERATOR_H_
#define ENGINE_REQUEST_KYV_OPTION_ITERATOR_H_

#include <memory>

#include "platform/com/com_ptr.h"
#include "platform/com/hresult.h"

struct IKYVOptionIterator;
class KYVOption;

class KYVOptionIterator {
 public:
  KYVOptionIterator();
  explicit KYVOptionIterator(IKYVOptionIterator* iterator);
  // Copies share the iterator and the option client of the current position.
  KYVOptionIterator(const KYVOptionIterator& other);
  KYVOptionIterator& operator=(const KYVOptionIterator& other);
  virtual ~KYVOptionIterator();

  win::HRESULT GetLastResult() const { return last_result_; }

  // True on an option.
  bool IsValid();
  // Moves to the next option and drops the current option's client.
  bool Increment();
  // The current option, wrapped once per position; null at the end or when the call fails.
  std::shared_ptr<KYVOption> GetObject();

 private:
  win::ComPtr<IKYVOptionIterator> iterator_;
  win::HRESULT last_result_ = 0;
  std::shared_ptr<KYVOption> current_;
};

#endif  // ENGINE_REQUEST_KYV_OPTION_ITERATOR_H_
