// Little-endian words and sizes of the stored form of file data, written to and read from a
// storage's current position.
#ifndef ENGINE_FILES_STORED_WORDS_H_
#define ENGINE_FILES_STORED_WORDS_H_

#include <cstdint>

class Storage;

bool WriteStoredWord(Storage& storage, std::uint32_t word);
bool WriteStoredSize(Storage& storage, std::uint64_t size);
// False on a short read.
bool ReadStoredWord(Storage& storage, std::uint32_t& word);
bool ReadStoredSize(Storage& storage, std::uint64_t& size);

#endif  // ENGINE_FILES_STORED_WORDS_H_
