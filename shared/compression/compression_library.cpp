#include "shared/compression/compression_library.h"

#include "platform/win/library.h"

CompressionLibrary::CompressionLibrary(const char* file_name)
    : module_(win::LoadLibrary(file_name)) {
  if (module_ == nullptr) {
    return;
  }
  implode_ = reinterpret_cast<ImplodeFunction>(win::GetProcAddress(module_, "implode"));
  explode_ = reinterpret_cast<ExplodeFunction>(win::GetProcAddress(module_, "explode"));
}

CompressionLibrary::~CompressionLibrary() {
  if (module_ != nullptr) {
    win::FreeLibrary(module_);
  }
}

const CompressionLibrary& CompressionLibrary::ForProcess() {
  static const CompressionLibrary library("Compression.dll");
  return library;
}
