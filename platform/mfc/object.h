// CObject and run-time classes: each serializable class is known by its name and schema number,
// which archives store, and can be created from that name when an archive is read.
#ifndef PLATFORM_MFC_OBJECT_H_
#define PLATFORM_MFC_OBJECT_H_

#include <string_view>

#include "platform/win/types.h"

namespace mfc {

class CArchive;
class CObject;

// A schema with this bit accepts every stored schema; the object reads it with GetObjectSchema.
inline constexpr win::UINT VERSIONABLE_SCHEMA = 0x80000000;
// The schema of a class that is not serializable.
inline constexpr win::UINT kNoSchema = 0xFFFF;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  win::UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;

  // A new object, or null for a class that cannot be created by name.
  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* base) const;
  bool IsSerializable() const { return m_wSchema != kNoSchema; }

  // The registered class of that name (exact case), or null.
  static const CRuntimeClass* FromName(std::string_view name);
};

// Registers a class by name for the life of the process (or of the library that holds it).
class ClassRegistration {
 public:
  explicit ClassRegistration(const CRuntimeClass* runtime_class);
  ~ClassRegistration();
  ClassRegistration(const ClassRegistration&) = delete;
  ClassRegistration& operator=(const ClassRegistration&) = delete;

 private:
  const CRuntimeClass* runtime_class_;
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  virtual void Serialize(CArchive& archive);

  bool IsKindOf(const CRuntimeClass* runtime_class) const;
  bool IsSerializable() const { return GetRuntimeClass()->IsSerializable(); }

  static const CRuntimeClass classCObject;
  static constexpr const CRuntimeClass* ThisClass() { return &classCObject; }

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

}  // namespace mfc

// The IMPLEMENT_ macros go in the namespace of the class (its unqualified name is the one archives
// store); the base class may be named with its namespace.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                          \
 public:                                                     \
  static const ::mfc::CRuntimeClass class##class_name;       \
  static constexpr const ::mfc::CRuntimeClass* ThisClass() { \
    return &class##class_name;                               \
  }                                                          \
  const ::mfc::CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static ::mfc::CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define VRNL_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, create)                        \
  const ::mfc::CRuntimeClass class_name::class##class_name = {                                    \
      #class_name, static_cast<int>(sizeof(class_name)), schema, create, base_name::ThisClass()}; \
  const ::mfc::CRuntimeClass* class_name::GetRuntimeClass() const {                               \
    return RUNTIME_CLASS(class_name);                                                             \
  }                                                                                               \
  static const ::mfc::ClassRegistration class_name##_registration(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
  VRNL_IMPLEMENT_RUNTIMECLASS(class_name, base_name, ::mfc::kNoSchema, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name) \
  ::mfc::CObject* class_name::CreateObject() {     \
    return new class_name;                         \
  }                                                \
  VRNL_IMPLEMENT_RUNTIMECLASS(class_name, base_name, ::mfc::kNoSchema, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_name, schema) \
  ::mfc::CObject* class_name::CreateObject() {          \
    return new class_name;                              \
  }                                                     \
  VRNL_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, class_name::CreateObject)

#endif  // PLATFORM_MFC_OBJECT_H_
