// An extension library with a plain export, loaded by the library tests.
#include <cstring>

extern "C" __attribute__((visibility("default"))) int TextLength(const char* text) {
  return text ? static_cast<int>(std::strlen(text)) : -1;
}
