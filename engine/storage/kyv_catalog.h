// The catalog interfaces: a catalog (a tree of KYV entries) and the three kinds of iterator that
// read, walk and change it. Everything outside the implementation reaches catalogs through these.
#ifndef ENGINE_STORAGE_KYV_CATALOG_H_
#define ENGINE_STORAGE_KYV_CATALOG_H_

#include <cstdint>
#include <string>

#include "engine/storage/kyv_find.h"
#include "shared/memory/reference_counter.h"
#include "shared/paths/path.h"

class Log;
class KYV;
class KYVCatalog;
class KYVConstIterator;
class KYVWalkIterator;
class KYVChangeIterator;

namespace mfc {
class CArchive;
}

using KYVCatalogPtr = ShareableReferenceCounterPtr<KYVCatalog>;
using KYVConstIteratorPtr = ShareableReferenceCounterPtr<KYVConstIterator>;
using KYVWalkIteratorPtr = ShareableReferenceCounterPtr<KYVWalkIterator>;
using KYVChangeIteratorPtr = ShareableReferenceCounterPtr<KYVChangeIterator>;

using KYVCounted = ReferenceCounter<VirtualExclusiveAccess<FreeAccess>>;

class KYVConstIterator : public KYVCounted {
 public:
  virtual KYVCatalog* GetCatalog() const = 0;
  virtual bool IsSamePosition(KYVConstIterator& other) = 0;
  // Never fails: past the end it is an empty entry with flags 0x20.
  virtual const KYV& Get() = 0;
  virtual const KYV& GetEntry() { return Get(); }
  virtual KYVConstIterator& Next() = 0;
  virtual bool HasChildren() = 0;
  virtual bool HasParent() = 0;
  virtual bool IsValid() = 0;
  virtual int GetChildCount() = 0;
  virtual KYVConstIteratorPtr GetChildren() = 0;
  virtual KYVConstIteratorPtr GetParent() = 0;
  virtual Path GetParentPath() = 0;
  virtual Path GetPath() = 0;
  virtual KYVConstIteratorPtr FindChild(const KYV& entry) = 0;
  virtual KYVConstIteratorPtr GetChildren(const KYVFindPtr& find) = 0;
  virtual KYVChangeIteratorPtr GetChangeIterator() = 0;
  virtual KYVConstIteratorPtr Clone() = 0;
  virtual KYVWalkIteratorPtr GetWalkIterator(const KYVFindPtr& find) = 0;
  virtual void Unload() = 0;

  // Whether the subtree, this entry first, holds a present entry (and a selected one) that the
  // find accepts; every present entry counts without a find.
  bool ContainsPresent(const KYVFindPtr& find);
  bool ContainsSelected(const KYVFindPtr& find);
};

class KYVWalkIterator : public KYVCounted {
 public:
  virtual KYVCatalog* GetCatalog() const = 0;
  virtual bool IsSamePosition(KYVWalkIterator& other) = 0;
  virtual const KYV& Get() = 0;
  virtual const KYV& GetEntry() { return Get(); }
  virtual KYVWalkIterator& Next() = 0;
  virtual bool IsValid() = 0;
  virtual Path GetPath() = 0;
  virtual KYVChangeIteratorPtr GetChangeIterator() = 0;
  virtual KYVWalkIteratorPtr Clone() = 0;
  virtual KYVConstIteratorPtr GetConstIterator() = 0;
  virtual void Unload() = 0;
};

class KYVChangeIterator : public KYVCounted {
 public:
  virtual KYVCatalog* GetCatalog() const = 0;
  // The entry for writing; it is written back when the iterator moves or goes away.
  virtual KYV& Get() = 0;
  virtual KYV& GetEntry() { return Get(); }
  virtual KYVChangeIterator& Next() = 0;
  virtual bool IsValid() = 0;
  virtual KYVConstIteratorPtr GetConstIterator() = 0;

  // Over the subtree, this entry included; each changed entry is written back at once.
  void SetFlagsOfTree(std::uint32_t bits, bool on, const KYVFindPtr& find);
  void SetExcludedOfTree(bool on, const KYVFindPtr& find);
  void SetSelectedOfTree(bool on, const KYVFindPtr& find);
  void SetLocationOfTree(std::uint64_t location);
};

class KYVCatalog : public KYVCounted {
 public:
  // Kinds.
  static constexpr int kValueCatalog = 0;
  static constexpr int kFileCatalog = 1;

  virtual int GetKind() const = 0;
  virtual bool Create(const KYV& root) = 0;
  virtual bool Open() = 0;
  virtual bool Close() = 0;
  virtual bool IsEmpty() = 0;
  virtual bool IsOpen() = 0;
  virtual bool IsWritable() const = 0;
  virtual KYVConstIteratorPtr GetRootIterator() = 0;
  virtual KYVConstIteratorPtr FindValue(const Path& container,
                                        const std::string& name,
                                        bool expand,
                                        bool follow) = 0;
  // `value` 1: the path names a value or file; 0 a key or folder.
  virtual KYVConstIteratorPtr Find(const Path& path, int value, bool expand, bool follow) = 0;
  virtual KYVChangeIteratorPtr Change(const Path& container, const KYV& entry) = 0;
  virtual KYVChangeIteratorPtr LinkChildren(KYVChangeIterator& entry,
                                            KYVConstIterator& children) = 0;
  virtual KYVChangeIteratorPtr LinkPath(const Path& source,
                                        const Path& target,
                                        const KYV& placeholder) = 0;
  virtual bool Clear() = 0;
  virtual void Dump(Log* log, const std::string& prefix) = 0;
  // Throws mfc::CArchiveException for a malformed saved catalog.
  virtual void Serialize(mfc::CArchive& archive) = 0;

  void SelectAll(bool on);
  void CopySelectionFrom(KYVCatalog& other);

  Log* GetLog() const { return log_; }
  void SetLog(Log* log) { log_ = log; }

 private:
  Log* log_ = nullptr;
};

#endif  // ENGINE_STORAGE_KYV_CATALOG_H_
