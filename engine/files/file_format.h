// A file format: the strategy that writes one file or folder of the file catalog into a storage and
// reads it back onto a file system. Every format shares one stored layout, little-endian:
//   attributes (4), creation, last-write and last-access times (8 each), extension block length
//   (4, written 0) and block, format tag (4), compression tag (4: 0, or "PKWi" when the rest is
//   imploded), then the streams: a count (4), and per stream its name block (length with the zero,
//   then the name; empty for the main stream), its size (8), its bytes and, when the storage keeps
//   checksums, their checksum (4).
// Formats keep no state between calls, so one object serves every store and apply.
#ifndef ENGINE_FILES_FILE_FORMAT_H_
#define ENGINE_FILES_FILE_FORMAT_H_

#include <cstdint>

#include "shared/memory/reference_counter.h"

class FileKYV;
class FilePath;
class PathMap;
class Status;
class Storage;

using PathMapPtr = ShareableReferenceCounterPtr<PathMap>;

// Four characters read as one little-endian word, so they stand in the storage in their order.
constexpr std::uint32_t MakeFileFormatTag(const char (&text)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

class FileFormat {
 public:
  static constexpr std::uint32_t kFileTag = MakeFileFormatTag("file");
  static constexpr std::uint32_t kFolderTag = MakeFileFormatTag("fldr");
  static constexpr std::uint32_t kImplodedTag = MakeFileFormatTag("PKWi");
  // Files below this size are never compressed.
  static constexpr std::uint64_t kSmallestCompressed = 4096;
  static constexpr std::uint32_t kMostStreams = 256;
  // The longest name block a reader takes, the zero included.
  static constexpr std::uint32_t kLongestStreamName = 261;

  FileFormat() = default;
  FileFormat(const FileFormat&) = delete;
  FileFormat& operator=(const FileFormat&) = delete;
  virtual ~FileFormat();

  // Applying sets the stored attributes on the item.
  virtual bool RestoresAttributes() const;
  virtual bool IsCompressible() const;
  // Handling the item by reference also needs storage capability 3.
  virtual bool NeedsCapability3() const;
  virtual bool Matches(const FileKYV& record) const = 0;
  virtual std::uint32_t GetFormatTag() const = 0;
  // Reads the item at the storage's read position (the caller has sought the entry) and writes it
  // to `destination`. No status stands for a private one.
  virtual bool Apply(Status* status,
                     const FilePath& destination,
                     const FileKYV& record,
                     const PathMapPtr& path_map,
                     Storage& storage) = 0;
  // Writes the stored form of the item at `source` at the storage's write position.
  virtual bool Store(Status* status,
                     const FilePath& source,
                     const FileKYV& record,
                     const PathMapPtr& path_map,
                     Storage& storage) = 0;
  // Reads the item at the read position through to its end without writing anything; with
  // `check_checksums` each stream's checksum must match its data.
  virtual bool Verify(Status* status, Storage& storage, bool check_checksums);

 protected:
  // The contents, or on a storage that keeps file data on the live machine, a reference. No
  // status stands for a private one.
  bool StoreData(Status* status, const FilePath& source, const FileKYV& record, Storage& storage);
  bool ApplyData(Status* status,
                 const FilePath& destination,
                 const FileKYV& record,
                 Storage& storage);

 private:
  // Whether the item goes by reference: the storage keeps the data of live-machine files.
  bool UsesReference(Storage& storage) const;
  bool StoreContents(Status& status,
                     const FilePath& source,
                     const FileKYV& record,
                     Storage& storage);
  bool ApplyContents(Status& status,
                     const FilePath& destination,
                     const FileKYV& record,
                     Storage& storage);
  // Whether implode makes the streams part smaller: a pass that counts and drops its output.
  bool CompressionPays(Status& status,
                       const FilePath& source,
                       const FileKYV& record,
                       Storage& storage);
};

#endif  // ENGINE_FILES_FILE_FORMAT_H_
