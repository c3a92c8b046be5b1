#include "platform/mfc/object.h"

#include <map>
#include <mutex>
#include <string>

namespace mfc {
namespace {

struct ClassTable {
  std::mutex lock;
  // A name registered twice (a class compiled into two libraries) keeps every registration; the
  // earliest still loaded answers.
  std::multimap<std::string, const CRuntimeClass*, std::less<>> classes;
};

ClassTable& Table() {
  static ClassTable* table = new ClassTable;
  return *table;
}

}  // namespace

const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), kNoSchema, nullptr,
                                             nullptr};

CObject* CRuntimeClass::CreateObject() const {
  return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
    if (c == base)
      return true;
  }
  return false;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name) {
  ClassTable& table = Table();
  std::lock_guard guard(table.lock);
  auto found = table.classes.find(name);
  return found == table.classes.end() ? nullptr : found->second;
}

ClassRegistration::ClassRegistration(const CRuntimeClass* runtime_class)
    : runtime_class_(runtime_class) {
  ClassTable& table = Table();
  std::lock_guard guard(table.lock);
  table.classes.emplace(runtime_class->m_lpszClassName, runtime_class);
}

ClassRegistration::~ClassRegistration() {
  ClassTable& table = Table();
  std::lock_guard guard(table.lock);
  auto [first, last] = table.classes.equal_range(runtime_class_->m_lpszClassName);
  for (auto it = first; it != last; ++it) {
    if (it->second == runtime_class_) {
      table.classes.erase(it);
      return;
    }
  }
}

const CRuntimeClass* CObject::GetRuntimeClass() const {
  return &classCObject;
}

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* runtime_class) const {
  return GetRuntimeClass()->IsDerivedFrom(runtime_class);
}

}  // namespace mfc
