// The streams part of a stored file: the file's main stream (and, when applying, any named stream)
// with their sizes, bytes and checksums, moved in chunks of the storage's I/O buffer.
#ifndef ENGINE_FILES_FILE_STREAMS_H_
#define ENGINE_FILES_FILE_STREAMS_H_

class FilePath;
class Status;
class Storage;

class FileStreams {
 public:
  // Writes the count (1 for a file, 0 otherwise) and, for a file, its main stream read from
  // `source`. A source that cannot be opened or read to its end fails with the system's error.
  static bool Write(Status& status, const FilePath& source, bool is_file, Storage& storage);
  // Writes every stream to `destination` (a named stream to destination:name); a stream whose
  // stored checksum differs from its data fails with invalid data and is deleted.
  static bool Apply(Status& status, const FilePath& destination, Storage& storage);
  // Reads every stream through without writing; checksums are compared with `check_checksums`.
  static bool Skip(Status& status, Storage& storage, bool check_checksums);

 private:
  // Apply with a destination, Skip without one.
  static bool Read(Status& status,
                   const FilePath* destination,
                   Storage& storage,
                   bool check_checksums);
};

#endif  // ENGINE_FILES_FILE_STREAMS_H_
