#include "shared/compression/pkware_compression.h"

#include <vector>

#include "shared/compression/compression_library.h"

namespace {

// The library's work areas and the parameters the system compresses with.
constexpr unsigned int kImplodeWorkSize = 36312;
constexpr unsigned int kExplodeWorkSize = 12596;
constexpr unsigned int kBinary = 0;
constexpr unsigned int kDictionarySize = 4096;
constexpr unsigned int kMissingEntryPoint = static_cast<unsigned int>(-1);

}  // namespace

PKWareCompression::PKWareCompression() : library_(CompressionLibrary::ForProcess()) {}

PKWareCompression::PKWareCompression(const CompressionLibrary& library) : library_(library) {}

bool PKWareCompression::IsAvailable() {
  return CompressionLibrary::ForProcess().IsAvailable();
}

bool PKWareCompression::Compress(CallBack& callback) {
  std::vector<char> work(kImplodeWorkSize);
  callback_ = &callback;
  continue_ = true;
  unsigned int type = kBinary;
  unsigned int dictionary_size = kDictionarySize;
  const auto implode = library_.implode();
  return EndRun(implode != nullptr ? implode(&ReadFunction, &WriteFunction, work.data(), this,
                                             &type, &dictionary_size)
                                   : kMissingEntryPoint);
}

bool PKWareCompression::Decompress(CallBack& callback) {
  std::vector<char> work(kExplodeWorkSize);
  callback_ = &callback;
  continue_ = true;
  const auto explode = library_.explode();
  return EndRun(explode != nullptr ? explode(&ReadFunction, &WriteFunction, work.data(), this)
                                   : kMissingEntryPoint);
}

bool PKWareCompression::EndRun(unsigned int library_result) {
  const bool result = library_result == 0 && continue_ && callback_->Write(nullptr, 0);
  callback_ = nullptr;
  return result;
}

unsigned int PKWareCompression::ReadFunction(char* buffer, unsigned int* size, void* param) {
  auto* self = static_cast<PKWareCompression*>(param);
  if (!self->continue_) {
    return 0;
  }
  return self->callback_->Read(buffer, *size);
}

void PKWareCompression::WriteFunction(char* buffer, unsigned int* size, void* param) {
  auto* self = static_cast<PKWareCompression*>(param);
  if (self->continue_ && *size != 0) {
    self->continue_ = self->callback_->Write(buffer, *size);
  }
}
