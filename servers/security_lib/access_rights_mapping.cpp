/*
 * Translates access masks between the four generic rights and the specific rights of one kind of
 * object, with a shared table each for files and registry keys.
 */
#include "servers/security_lib/access_rights_mapping.h"

#include "platform/win/files.h"

win::ACCESS_MASK AccessRightsMapping::MapGeneric(win::ACCESS_MASK mask) const {
  // Drops the four generic bits: for files, GENERIC_READ | 0x10000 becomes 0x10000 | 0x120089 =
  // 0x130089.
  win::ACCESS_MASK mapped = mask & 0x0FFFFFFF;
  if (mask & win::GENERIC_ALL)
    mapped |= GenericAll();
  if (mask & win::GENERIC_READ)
    mapped |= GenericRead();
  if (mask & win::GENERIC_WRITE)
    mapped |= GenericWrite();
  if (mask & win::GENERIC_EXECUTE)
    mapped |= GenericExecute();
  return mapped;
}

win::ACCESS_MASK AccessRightsMapping::UnmapGeneric(win::ACCESS_MASK mask) const {
  auto holds = [&](win::ACCESS_MASK rights) { return (mask & rights) == rights; };
  if (holds(GenericAll())) {
    return (mask & ~(GenericAll() | GenericRead() | GenericWrite() | GenericExecute())) |
           win::GENERIC_ALL;
  }
  win::ACCESS_MASK unmapped = mask;
  const struct {
    win::ACCESS_MASK rights;
    win::ACCESS_MASK generic;
  } kinds[] = {{GenericRead(), win::GENERIC_READ},
               {GenericWrite(), win::GENERIC_WRITE},
               {GenericExecute(), win::GENERIC_EXECUTE}};
  for (const auto& kind : kinds) {
    // Tests the original mask because the kinds share bits: file mask 0x1200A9 holds both read and
    // execute, and clearing read's bits first would hide execute.
    if (holds(kind.rights))
      unmapped = (unmapped & ~kind.rights) | kind.generic;
  }
  return unmapped;
}

const AccessRightsMapping& FileAccessRights() {
  // Arguments run all, execute, read, write.
  static const AccessRightsMapping mapping(0x1F01FF, 0x1200A0, 0x120089, 0x120116);
  return mapping;
}

const AccessRightsMapping& RegistryAccessRights() {
  static const AccessRightsMapping mapping(0xF003F, 0x20019, 0x20019, 0x20006);
  return mapping;
}
