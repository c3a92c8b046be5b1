// The entry points of the data compression library "Compression": "implode" and "explode" in the
// published DCL format, with the library's calling convention (plain C, caller-supplied read and
// write functions and work buffer).
#ifndef PLATFORM_COMPRESSION_DCL_H_
#define PLATFORM_COMPRESSION_DCL_H_

extern "C" {

// Places up to *size bytes in buffer and returns how many; 0 ends the input.
using DclReadFunction = unsigned int (*)(char* buffer, unsigned int* size, void* param);
// Takes *size bytes of output from buffer.
using DclWriteFunction = void (*)(char* buffer, unsigned int* size, void* param);

// Compresses the whole input. *type is kDclBinary or kDclAscii, *dictionary_size 1024, 2048 or
// 4096. work_buffer holds at least kDclImplodeWorkSize bytes. Returns a DclResult.
__attribute__((visibility("default"))) unsigned int implode(DclReadFunction read,
                                                            DclWriteFunction write,
                                                            char* work_buffer,
                                                            void* param,
                                                            unsigned int* type,
                                                            unsigned int* dictionary_size);

// Decompresses one stream up to its end code. work_buffer holds at least kDclExplodeWorkSize
// bytes. Returns a DclResult.
__attribute__((visibility("default"))) unsigned int explode(DclReadFunction read,
                                                            DclWriteFunction write,
                                                            char* work_buffer,
                                                            void* param);

}  // extern "C"

inline constexpr unsigned int kDclBinary = 0;
inline constexpr unsigned int kDclAscii = 1;
inline constexpr unsigned int kDclImplodeWorkSize = 36312;
inline constexpr unsigned int kDclExplodeWorkSize = 12596;

enum DclResult : unsigned int {
  kDclOk = 0,
  kDclInvalidDictionarySize = 1,
  kDclInvalidMode = 2,
  kDclBadData = 3,
  kDclAbort = 4,
};

#endif  // PLATFORM_COMPRESSION_DCL_H_
