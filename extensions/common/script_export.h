// The form of a script function of the extension libraries: exported by its plain name, one
// zero-terminated text in (never null from the engine), an int out; the answer is left in the
// registry.
#ifndef EXTENSIONS_COMMON_SCRIPT_EXPORT_H_
#define EXTENSIONS_COMMON_SCRIPT_EXPORT_H_

#define KYV_SCRIPT_EXPORT extern "C" __attribute__((visibility("default")))

#endif  // EXTENSIONS_COMMON_SCRIPT_EXPORT_H_
