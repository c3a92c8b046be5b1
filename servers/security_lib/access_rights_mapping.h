// How the generic access rights map to the specific rights of one kind of object.
#ifndef SERVERS_SECURITY_LIB_ACCESS_RIGHTS_MAPPING_H_
#define SERVERS_SECURITY_LIB_ACCESS_RIGHTS_MAPPING_H_

#include "platform/win/types.h"

class AccessRightsMapping {
 public:
  AccessRightsMapping(win::ACCESS_MASK all,
                      win::ACCESS_MASK execute,
                      win::ACCESS_MASK read,
                      win::ACCESS_MASK write)
      : all_(all), execute_(execute), read_(read), write_(write) {}
  AccessRightsMapping(const AccessRightsMapping&) = delete;
  AccessRightsMapping& operator=(const AccessRightsMapping&) = delete;
  virtual ~AccessRightsMapping() = default;

  virtual win::ACCESS_MASK GenericAll() const { return all_; }
  virtual win::ACCESS_MASK GenericExecute() const { return execute_; }
  virtual win::ACCESS_MASK GenericRead() const { return read_; }
  virtual win::ACCESS_MASK GenericWrite() const { return write_; }
  // The specific rights of `mask`: its low 28 bits plus those its generic bits stand for.
  virtual win::ACCESS_MASK MapGeneric(win::ACCESS_MASK mask) const;
  // The other way: GENERIC_ALL for a mask holding all rights, else each generic right whose
  // specific rights the mask holds whole replaces them.
  virtual win::ACCESS_MASK UnmapGeneric(win::ACCESS_MASK mask) const;

 private:
  win::ACCESS_MASK all_;
  win::ACCESS_MASK execute_;
  win::ACCESS_MASK read_;
  win::ACCESS_MASK write_;
};

// Process-wide mappings of files and folders, and of registry keys.
const AccessRightsMapping& FileAccessRights();
const AccessRightsMapping& RegistryAccessRights();

#endif  // SERVERS_SECURITY_LIB_ACCESS_RIGHTS_MAPPING_H_
