// TObjectListFile: a file of up to 32 archive objects addressed by index. A table of 32 file
// offsets (0: no object) follows whatever the file begins with; each object is written by its
// own archive serialization at the offset its entry names. Only the objects of the wanted mask
// are written or read.
#ifndef ENGINE_REQUEST_OBJECT_LIST_FILE_H_
#define ENGINE_REQUEST_OBJECT_LIST_FILE_H_

#include <array>
#include <cstdint>
#include <memory>

#include "shared/errors/system_error.h"

namespace mfc {
class CArchive;
class CFile;
class CObject;
}  // namespace mfc

class TObjectListFile {
 public:
  static constexpr int kObjectCount = 32;

  explicit TObjectListFile(std::uint32_t wanted);
  TObjectListFile(const TObjectListFile&) = delete;
  TObjectListFile& operator=(const TObjectListFile&) = delete;
  virtual ~TObjectListFile();

  // Takes the archive: a storing one gets an empty table at the current position, a loading one
  // reads the table there, keeping only the entries that are wanted and present.
  virtual void Attach(std::unique_ptr<mfc::CArchive> archive);
  // A storing file writes its table. Exceptions pass to the caller.
  virtual bool Close();
  virtual std::int64_t Seek(std::int64_t offset, unsigned origin);
  // The archive positioned at the object's start; null when the object is absent or cannot be
  // reached.
  virtual mfc::CArchive* GetObjectArchive(int index);
  // Loads `object` from its place; false when it is absent or its serialization throws.
  virtual bool ReadObject(int index, mfc::CObject& object);
  // Stores `object` behind what was written so far; true without writing when the object is not
  // wanted; false when its serialization throws (the entry then keeps the object's start).
  virtual bool WriteObject(int index, mfc::CObject& object);

  bool HasObject(int index) const;
  std::uint32_t GetWanted() const { return wanted_; }
  std::int32_t GetEntry(int index) const { return table_[index]; }
  const SystemError& GetError() const { return error_; }

 protected:
  mfc::CArchive* GetArchive() const { return archive_.get(); }
  void SetFile(std::unique_ptr<mfc::CFile> file);
  mfc::CFile* GetFile() const { return file_.get(); }
  std::unique_ptr<mfc::CFile> TakeFile();
  std::unique_ptr<mfc::CArchive> TakeArchive();
  void SetError(const SystemError& error) { error_ = error; }

 private:
  bool IsWanted(int index) const;

  std::unique_ptr<mfc::CArchive> archive_;
  std::uint32_t wanted_;
  std::int32_t table_position_ = 0;
  std::array<std::int32_t, kObjectCount> table_{};
  std::unique_ptr<mfc::CFile> file_;
  SystemError error_;
};

#endif  // ENGINE_REQUEST_OBJECT_LIST_FILE_H_
