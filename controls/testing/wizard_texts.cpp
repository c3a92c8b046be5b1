/*
 * Loads the wizard's resource library for one read, copies the text resource out as a string and
 * frees the library before returning.
 */
#include "controls/testing/wizard_texts.h"

#include "platform/res/resource.h"
#include "platform/win/library.h"

std::string WizardInitializeText(int id) {
  const win::HMODULE resources = win::LoadLibrary("Z:" VRNL_BIN_DIR "/VRNLProResource.dll");
  if (!resources)
    return std::string();
  std::string text =
      win::LoadResourceBytes(resources, win::MAKEINTRESOURCE(static_cast<win::WORD>(id)), "TEXT")
          .value_or(std::string());
  win::FreeLibrary(resources);
  return text;
}
