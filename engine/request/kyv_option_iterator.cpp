/*
 * Walks the options that a COM iterator hands out and wraps the current one in a client object on
 * request. The wrapper stays in current_ until Increment drops it, so repeated GetObject calls at
 * one position return the same shared client.
 */
#include "engine/request/kyv_option_iterator.h"

#include "engine/request/kyv_option.h"
#include "servers/options/kyv_xml_access_interfaces.h"

KYVOptionIterator::KYVOptionIterator() = default;
KYVOptionIterator::KYVOptionIterator(IKYVOptionIterator* iterator) : iterator_(iterator) {}
KYVOptionIterator::KYVOptionIterator(const KYVOptionIterator& other) = default;
KYVOptionIterator& KYVOptionIterator::operator=(const KYVOptionIterator& other) = default;
KYVOptionIterator::~KYVOptionIterator() = default;

bool KYVOptionIterator::IsValid() {
  if (!iterator_)
    return false;
  win::LONG valid = 0;
  last_result_ = iterator_->IsValid(&valid);
  return win::SUCCEEDED(last_result_) && valid != 0;
}

bool KYVOptionIterator::Increment() {
  if (!iterator_)
    return false;
  // Dropped before the move, so the next GetObject asks the iterator again even when the move
  // fails.
  current_.reset();
  last_result_ = iterator_->Increment();
  return win::SUCCEEDED(last_result_);
}

std::shared_ptr<KYVOption> KYVOptionIterator::GetObject() {
  if (current_ || !iterator_)
    return current_;
  win::ComPtr<win::IUnknown> unknown;
  last_result_ = iterator_->GetObject(unknown.ReleaseAndGetAddressOf());
  win::ComPtr<IKYVOption> option;
  if (win::SUCCEEDED(last_result_) && unknown && win::SUCCEEDED(unknown.As(&option)))
    current_ = std::make_shared<KYVOption>(option.Get());
  return current_;
}
