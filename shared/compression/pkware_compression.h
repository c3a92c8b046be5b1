// The compressor of the outside library "Compression.dll": "implode" (binary, 4096-byte
// dictionary) and "explode". Without the library every run fails without touching the callback,
// and callers store their data uncompressed.
#ifndef SHARED_COMPRESSION_PKWARE_COMPRESSION_H_
#define SHARED_COMPRESSION_PKWARE_COMPRESSION_H_

#include "shared/compression/compression.h"

class CompressionLibrary;

class PKWareCompression : public ICompression {
 public:
  // Runs through the process's binding of "Compression.dll".
  PKWareCompression();
  explicit PKWareCompression(const CompressionLibrary& library);

  // Both entry points of the process's "Compression.dll" were found.
  static bool IsAvailable();

  bool Compress(CallBack& callback) override;
  bool Decompress(CallBack& callback) override;

 private:
  static unsigned int ReadFunction(char* buffer, unsigned int* size, void* param);
  static void WriteFunction(char* buffer, unsigned int* size, void* param);
  // The run's result from the library's: the callback's final answer when the library succeeded
  // and the callback never refused.
  bool EndRun(unsigned int library_result);

  const CompressionLibrary& library_;
  CallBack* callback_ = nullptr;  // The run in progress; none between runs.
  bool continue_ = false;         // The callback's Write has not refused.
};

#endif  // SHARED_COMPRESSION_PKWARE_COMPRESSION_H_
