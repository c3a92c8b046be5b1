// CArchive: MFC's binary archive over a CFile. Numbers are little-endian; texts are counted;
// objects are written once with their run-time class (name and schema) and referred to by index
// after. Reading past the end or malformed tags throw CArchiveException.
#ifndef PLATFORM_MFC_ARCHIVE_H_
#define PLATFORM_MFC_ARCHIVE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/mfc/object.h"

namespace mfc {

class CFile;

class CArchive {
 public:
  enum Mode : win::UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  // Buffer sizes below 128 are raised to 128. A caller's buffer must hold `buffer_size` bytes.
  CArchive(CFile* file, win::UINT mode, int buffer_size = 4096, void* buffer = nullptr);
  // Closes (flushing a storing archive) unless bNoFlushOnDelete was given.
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return (mode_ & load) != 0; }
  bool IsStoring() const { return (mode_ & load) == 0; }
  bool IsBufferEmpty() const { return current_ == limit_; }
  CFile* GetFile() const { return file_; }

  // Raw bytes. Read returns fewer than asked at the end of the file and does not throw.
  win::UINT Read(void* data, win::UINT count);
  void Write(const void* data, win::UINT count);
  // Storing: hands the buffered bytes to the file. Loading: gives unread bytes back to the file.
  void Flush();
  void Close();
  void Abort();

  // Text lines (text-mode archives). WriteString writes the text as it is; ReadString reads up to
  // and without the LF (and a CR before it); false at the end of the file with nothing read.
  void WriteString(std::string_view text);
  bool ReadString(std::string& text);

  // Element counts of collections: 16 bits below 0xFFFF, else 0xFFFF and 32 bits.
  void WriteCount(win::DWORD_PTR count);
  win::DWORD_PTR ReadCount();

  // Object references. A new object is stored with its class (by name and schema, or a reference
  // to a class already stored) and its Serialize; a repeated one by its index.
  void WriteObject(const CObject* object);
  // The object (null for a null reference); throws badClass when it is not a `requested`.
  CObject* ReadObject(const CRuntimeClass* requested);
  // Throws badClass for a class that could not be read back: not serialisable, or a name of 64
  // characters or more.
  void WriteClass(const CRuntimeClass* runtime_class);
  // Throws badIndex when an object reference or a null stands where a class belongs.
  const CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr,
                                 win::UINT* schema = nullptr);
  // Counts an object as already stored (or loaded) without writing it.
  void MapObject(const CObject* object);
  // Full class records: every object is written with its whole class description and is never
  // referred to by index, so any record reads alone after a seek. Reading then refuses class and
  // object references.
  void SetFullClassRecords(bool on) { full_class_records_ = on; }
  bool HasFullClassRecords() const { return full_class_records_; }

  // The schema stored with the class of the object being read; (UINT)-1 after the first call.
  win::UINT GetObjectSchema();
  void SetObjectSchema(win::UINT schema) { object_schema_ = schema; }

  CArchive& operator<<(win::BYTE value) { return WriteValue(value); }
  CArchive& operator<<(win::WORD value) { return WriteValue(value); }
  CArchive& operator<<(win::DWORD value) { return WriteValue(value); }
  CArchive& operator<<(win::CHAR value) { return WriteValue(value); }
  CArchive& operator<<(win::SHORT value) { return WriteValue(value); }
  CArchive& operator<<(win::LONG value) { return WriteValue(value); }
  CArchive& operator<<(std::int64_t value) { return WriteValue(value); }
  CArchive& operator<<(std::uint64_t value) { return WriteValue(value); }
  CArchive& operator<<(float value) { return WriteValue(value); }
  CArchive& operator<<(double value) { return WriteValue(value); }
  // A text (CString): its length (1 byte below 255, else 0xFF and 16 bits below 0xFFFE, else
  // 0xFF, 0xFFFF and 32 bits), then its bytes.
  CArchive& operator<<(std::string_view text);
  CArchive& operator<<(const std::string& text) { return *this << std::string_view(text); }
  CArchive& operator<<(const char* text) { return *this << std::string_view(text); }
  CArchive& operator<<(const CObject* object) {
    WriteObject(object);
    return *this;
  }

  CArchive& operator>>(win::BYTE& value) { return ReadValue(value); }
  CArchive& operator>>(win::WORD& value) { return ReadValue(value); }
  CArchive& operator>>(win::DWORD& value) { return ReadValue(value); }
  CArchive& operator>>(win::CHAR& value) { return ReadValue(value); }
  CArchive& operator>>(win::SHORT& value) { return ReadValue(value); }
  CArchive& operator>>(win::LONG& value) { return ReadValue(value); }
  CArchive& operator>>(std::int64_t& value) { return ReadValue(value); }
  CArchive& operator>>(std::uint64_t& value) { return ReadValue(value); }
  CArchive& operator>>(float& value) { return ReadValue(value); }
  CArchive& operator>>(double& value) { return ReadValue(value); }
  // Reads any of the length forms; a text stored as UTF-16 is converted to the ANSI code page.
  CArchive& operator>>(std::string& text);
  // Reads an object reference that must be a T (or derived).
  template <class T>
  CArchive& operator>>(T*& object) {
    static_assert(std::is_base_of_v<CObject, T>);
    object = static_cast<T*>(ReadObject(T::ThisClass()));
    return *this;
  }

 private:
  struct LoadedEntry {
    const CRuntimeClass* runtime_class;  // set for a class entry
    CObject* object;                     // set for an object entry
    win::UINT schema;
  };

  template <class T>
  CArchive& WriteValue(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Write(&value, sizeof value);
    return *this;
  }
  template <class T>
  CArchive& ReadValue(T& value) {
    ReadExactly(&value, sizeof value);
    return *this;
  }

  void ReadExactly(void* data, win::UINT count);
  void FillBuffer(win::UINT wanted);
  void CheckStoring() const;
  void CheckLoading() const;
  std::string FileName() const;
  [[noreturn]] void Throw(int cause) const;
  win::DWORD NextIndex();
  // Reads a class or object tag: the class (null for an object reference) and the tag value.
  const CRuntimeClass* ReadTag(const CRuntimeClass* requested,
                               win::UINT* schema,
                               win::DWORD* object_tag);

  CFile* file_;
  win::UINT mode_;
  std::unique_ptr<win::BYTE[]> own_buffer_;
  win::BYTE* buffer_;
  win::UINT buffer_size_;
  win::BYTE* current_;
  win::BYTE* limit_;
  bool at_end_ = false;
  bool full_class_records_ = false;
  win::UINT object_schema_ = static_cast<win::UINT>(-1);
  // Index 0 is the null reference; classes and objects share the numbering.
  win::DWORD map_count_ = 1;
  std::unordered_map<const void*, win::DWORD> stored_;
  std::vector<LoadedEntry> loaded_;
};

}  // namespace mfc

#endif  // PLATFORM_MFC_ARCHIVE_H_
