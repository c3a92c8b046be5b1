// The product text that the About box and the splash window draw: the product's name and version
// with the legal notice below, and the separate version line, read from the version block of the
// resource library beside the program.
#ifndef WIZARD_UI_PRODUCT_TEXT_H_
#define WIZARD_UI_PRODUCT_TEXT_H_

#include <string>

struct ProductText {
  std::string text;          // "<name> v<version>" CR LF "<legal notice>"
  std::string version_line;  // "version <version>"; empty without a product version
};

// VRNLProResource.dll in the program's folder.
std::string ResourceLibraryPath();
// Without a readable version block: version "v1.0", a built-in notice and no version line.
ProductText MakeProductText(const std::string& library_path = ResourceLibraryPath());

#endif  // WIZARD_UI_PRODUCT_TEXT_H_
