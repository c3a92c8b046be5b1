#include "shared/crypto/encryption_key.h"

#include <algorithm>

#include "shared/crypto/random_generator.h"

EncryptionKey::EncryptionKey(const unsigned char* data, int length) {
  Set(data, length);
}

EncryptionKey::EncryptionKey(const RandomGenerator& generator, int length) {
  Generate(generator, length);
}

EncryptionKey::~EncryptionKey() = default;

void EncryptionKey::Set(const unsigned char* data, int length) {
  buffer_ = length > 0
                ? ShareableReferenceCounterPtr<ByteBuffer>(new ByteBuffer(length, data, length))
                : ShareableReferenceCounterPtr<ByteBuffer>();
}

void EncryptionKey::Generate(const RandomGenerator& generator, int length) {
  if (length <= 0) {
    buffer_ = ShareableReferenceCounterPtr<ByteBuffer>();
    return;
  }
  ShareableReferenceCounterPtr<ByteBuffer> fresh(new ByteBuffer(length));
  generator.Fill(fresh->GetData(), length, true);
  buffer_ = fresh;
}

const unsigned char* EncryptionKey::GetData() const {
  return buffer_ ? buffer_->GetData() : nullptr;
}

int EncryptionKey::GetLength() const {
  return buffer_ ? buffer_->GetSize() : 0;
}

bool EncryptionKey::operator==(const EncryptionKey& other) const {
  return this == &other || SameBufferContent(buffer_.get(), other.buffer_.get());
}

bool SameBufferContent(const ByteBuffer* a, const ByteBuffer* b) {
  if (!a || !b)
    return !a && !b;
  return a->GetSize() == b->GetSize() &&
         std::equal(a->GetData(), a->GetData() + a->GetSize(), b->GetData());
}
