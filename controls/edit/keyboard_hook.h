// KeyboardHook: a counted object that sees the keys of its thread before the focused window
// does. Every live hook of the process is kept in creation order under one process-wide lock;
// one platform keyboard hook, installed by the first hook and removed with the last, offers each
// key to them from the newest to the oldest until one consumes it.
#ifndef CONTROLS_EDIT_KEYBOARD_HOOK_H_
#define CONTROLS_EDIT_KEYBOARD_HOOK_H_

#include "platform/win/types.h"
#include "shared/memory/exclusive_access.h"
#include "shared/memory/reference_counter.h"

class KeyboardHook : public ReferenceCounter<VirtualExclusiveAccess<CriticalSection>> {
 public:
  KeyboardHook(const KeyboardHook&) = delete;
  KeyboardHook& operator=(const KeyboardHook&) = delete;

  // `code` the platform's action code, `key_data` the key's flags (bit 29 Alt, bit 31 release).
  // True when the key is consumed: no one else sees it.
  virtual bool OnKey(int code, win::WPARAM virtual_key, win::LPARAM key_data) = 0;

 protected:
  KeyboardHook();
  ~KeyboardHook() override;
};

#endif  // CONTROLS_EDIT_KEYBOARD_HOOK_H_
