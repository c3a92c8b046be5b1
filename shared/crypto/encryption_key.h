// Key bytes for the ciphers, shared between copies.
#ifndef SHARED_CRYPTO_ENCRYPTION_KEY_H_
#define SHARED_CRYPTO_ENCRYPTION_KEY_H_

#include "shared/memory/reference_counted_buffer.h"

class RandomGenerator;

class EncryptionKey {
 public:
  EncryptionKey() = default;
  // Copies the bytes; a length of 0 gives no key.
  EncryptionKey(const unsigned char* data, int length);
  // `length` fresh random bytes (see Generate).
  EncryptionKey(const RandomGenerator& generator, int length);
  EncryptionKey(const EncryptionKey&) = default;
  EncryptionKey& operator=(const EncryptionKey&) = default;
  virtual ~EncryptionKey();

  // Replaces the bytes with a copy of `data`; a length of 0 gives no key.
  void Set(const unsigned char* data, int length);
  // Replaces the bytes with `length` random bytes, re-seeding the generator first.
  void Generate(const RandomGenerator& generator, int length);

  bool IsValid() const { return static_cast<bool>(buffer_); }
  const unsigned char* GetData() const;
  int GetLength() const;

  // Equal when both hold the same bytes or neither holds a key.
  bool operator==(const EncryptionKey& other) const;

 private:
  ShareableReferenceCounterPtr<ByteBuffer> buffer_;
};

// Equality of two optional byte buffers as keys and encrypted values define it.
bool SameBufferContent(const ByteBuffer* a, const ByteBuffer* b);

#endif  // SHARED_CRYPTO_ENCRYPTION_KEY_H_
