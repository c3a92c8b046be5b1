// Explodes arbitrary bytes, handed over in small chunks so that refills at every position are
// exercised.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/compression/dcl.h"

namespace {

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t chunk;
};

unsigned int Read(char* buffer, unsigned int* size, void* param) {
  auto* input = static_cast<Input*>(param);
  const std::size_t count = std::min({static_cast<std::size_t>(*size), input->chunk, input->size});
  std::copy_n(input->data, count, buffer);
  input->data += count;
  input->size -= count;
  return static_cast<unsigned int>(count);
}

void Write(char* buffer, unsigned int* size, void*) {
  // Touch every byte handed over so that a write from outside the window is caught.
  volatile char sink = 0;
  for (unsigned int i = 0; i < *size; ++i) {
    sink = static_cast<char>(sink ^ buffer[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  Input input{data + 1, size - 1, static_cast<std::size_t>(data[0]) + 1};
  // An exactly sized heap buffer, so that any access past the work area is reported.
  std::vector<char> work(kDclExplodeWorkSize);
  explode(&Read, &Write, work.data(), &input);
  return 0;
}
