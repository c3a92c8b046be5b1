// The outside compression library "Compression.dll" and its two entry points, "implode" and
// "explode" (either may be missing). The process binds it once, on first use, and keeps it loaded
// until the process ends.
#ifndef SHARED_COMPRESSION_COMPRESSION_LIBRARY_H_
#define SHARED_COMPRESSION_COMPRESSION_LIBRARY_H_

#include "platform/win/types.h"

class CompressionLibrary {
 public:
  using ReadFunction = unsigned int (*)(char* buffer, unsigned int* size, void* param);
  using WriteFunction = void (*)(char* buffer, unsigned int* size, void* param);
  using ImplodeFunction = unsigned int (*)(ReadFunction read,
                                           WriteFunction write,
                                           char* work_buffer,
                                           void* param,
                                           unsigned int* type,
                                           unsigned int* dictionary_size);
  using ExplodeFunction = unsigned int (*)(ReadFunction read,
                                           WriteFunction write,
                                           char* work_buffer,
                                           void* param);

  // Loads `file_name` (a library name or Windows path) and looks its entry points up.
  explicit CompressionLibrary(const char* file_name);
  CompressionLibrary(const CompressionLibrary&) = delete;
  CompressionLibrary& operator=(const CompressionLibrary&) = delete;
  ~CompressionLibrary();

  // The process's binding of "Compression.dll".
  static const CompressionLibrary& ForProcess();

  bool IsAvailable() const { return implode_ != nullptr && explode_ != nullptr; }
  ImplodeFunction implode() const { return implode_; }
  ExplodeFunction explode() const { return explode_; }

 private:
  win::HMODULE module_ = nullptr;
  ImplodeFunction implode_ = nullptr;
  ExplodeFunction explode_ = nullptr;
};

#endif  // SHARED_COMPRESSION_COMPRESSION_LIBRARY_H_
