// Replacing a file so that every reader sees either its old content or its new content, and a
// crash leaves one of the two: the one way this layer writes the files it keeps.
#ifndef PLATFORM_MACHINE_ATOMIC_FILE_H_
#define PLATFORM_MACHINE_ATOMIC_FILE_H_

#include <filesystem>
#include <string_view>

namespace machine {

// How far a replacement goes before WriteFileAtomically returns.
enum class Durability {
  // Flushed to disk, with the rename: a crash of the host, too, leaves the old or the new content.
  kOnDisk,
  // Renamed into place only: every reader, and a file left by a killed writer, sees the old or
  // the new content; the host writes it back when it writes back its own folders. For records
  // that describe host entries whose own creation is not flushed either.
  kAtomicOnly,
};

// Writes `data` to a temporary file beside `file` (its folder is made when missing), flushes it
// to disk, renames it over `file` and flushes the folder (the flushes only for kOnDisk). False,
// with errno set and `file` left as it was, when any step fails.
bool WriteFileAtomically(const std::filesystem::path& file,
                         std::string_view data,
                         Durability durability = Durability::kOnDisk);

// Removes the temporary files that writers of `file` left when they were killed mid-write.
void RemoveStaleTemporaries(const std::filesystem::path& file);

}  // namespace machine

#endif  // PLATFORM_MACHINE_ATOMIC_FILE_H_
