// The product text that the About box and the splash window draw: the product's name and version
// with the legal notice below, and the separate version line, read from the version block of the
// resource library beside the program.
#ifndef WIZARD_UI_PRODUCT_TEXT_H_
#define WIZARD_UI_PRODUCT_TEXT_H_

#include <string>

#include "platform/win/types.h"

namespace mfc {
class CDC;
}

struct ProductText {
  std::string text;          // "<name> v<version>" CR LF "<legal notice>"
  std::string version_line;  // "version <version>"; empty without a product version
};

// VRNLProResource.dll in the program's folder.
std::string ResourceLibraryPath();
// Without a readable version block: version "v1.0", a built-in notice and no version line.
ProductText MakeProductText(const std::string& library_path = ResourceLibraryPath());

// Draws the product text at the bottom of `inset` (in the GUI font, word-wrapped, without prefix
// processing) and the version line right-aligned `version_right_gap` pixels inside it, its top
// at half the inset's height plus the line's height plus `version_top_gap` (string 8006's face,
// 11 points, weight 600, COLORREF 8201).
void DrawProductText(mfc::CDC* dc,
                     const win::RECT& inset,
                     win::COLORREF text_colour,
                     int version_right_gap,
                     int version_top_gap);

#endif  // WIZARD_UI_PRODUCT_TEXT_H_
