// The engine module's application object: made when the first engine object is, it makes the
// engine's resource library the module's resource handle (every text and dialog of the engine
// comes from it), names the application after the host program unless the host named it, and
// registers the KYV file storage with the storage factory.
#ifndef ENGINE_MODULE_KYV_ENGINE_DLL_H_
#define ENGINE_MODULE_KYV_ENGINE_DLL_H_

#include "platform/win/types.h"

class KYVEngineDLL {
 public:
  static KYVEngineDLL& Get();

  KYVEngineDLL(const KYVEngineDLL&) = delete;
  KYVEngineDLL& operator=(const KYVEngineDLL&) = delete;

  // Null when the resource library could not be loaded.
  win::HINSTANCE GetResources() const { return resources_; }

 private:
  KYVEngineDLL();

  win::HINSTANCE resources_ = nullptr;
};

#endif  // ENGINE_MODULE_KYV_ENGINE_DLL_H_
