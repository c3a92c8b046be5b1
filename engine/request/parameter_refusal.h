// How a parameter object refuses what it cannot read or write.
#ifndef ENGINE_REQUEST_PARAMETER_REFUSAL_H_
#define ENGINE_REQUEST_PARAMETER_REFUSAL_H_

#include <cstdint>

#include "shared/xml/xml_archive_exception.h"

// Fails the reading or writing of parameters: XMLArchiveException code 9 with the Win32 error.
[[noreturn]] inline void RefuseParameters(XMLArchive& archive, std::uint32_t error) {
  throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive, error);
}

#endif  // ENGINE_REQUEST_PARAMETER_REFUSAL_H_
