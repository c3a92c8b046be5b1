#include "platform/win/file_security.h"

#include "platform/win/error.h"
#include "platform/win/file_metadata.h"
#include "platform/win/object_security.h"
#include "platform/win/path_resolver.h"

namespace win {
namespace {

BOOL Refuse(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL GetFileSecurity(const char* file_name,
                     SECURITY_INFORMATION information,
                     PSECURITY_DESCRIPTOR descriptor,
                     DWORD length,
                     DWORD* needed) {
  if (!needed)
    return Refuse(ERROR_INVALID_PARAMETER);
  auto resolved = ResolveExistingPath(file_name);
  if (!resolved)
    return FALSE;
  std::vector<BYTE> kept = GetFileMetadataWithoutShortName(resolved->host).security;
  if (!AccessAllowed(kept, ReadAccessFor(information), SecuredKind::kFile))
    return Refuse((information & SACL_SECURITY_INFORMATION) ? ERROR_PRIVILEGE_NOT_HELD
                                                            : ERROR_ACCESS_DENIED);
  if (kept.empty())
    kept = DefaultSecurity(SecuredKind::kFile);
  DWORD status = CopySecurityOut(kept, information, descriptor, length, needed);
  return status == ERROR_SUCCESS ? TRUE : Refuse(status);
}

BOOL SetFileSecurity(const char* file_name,
                     SECURITY_INFORMATION information,
                     PSECURITY_DESCRIPTOR descriptor) {
  auto resolved = ResolveExistingPath(file_name);
  if (!resolved)
    return FALSE;
  DWORD status = ERROR_SUCCESS;
  UpdateFileMetadata(resolved->host, [&](FileMetadata& metadata) {
    std::vector<BYTE> changed;
    status =
        ChangeSecurity(metadata.security, information, descriptor, SecuredKind::kFile, &changed);
    if (status == ERROR_SUCCESS)
      metadata.security = std::move(changed);
  });
  return status == ERROR_SUCCESS ? TRUE : Refuse(status);
}

}  // namespace win
