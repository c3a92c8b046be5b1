// The wizard's fixed Initialize requests (its text resources 3531 to 3535), read from the
// wizard's resource library of the build as the wizard reads them.
#ifndef CONTROLS_TESTING_WIZARD_TEXTS_H_
#define CONTROLS_TESTING_WIZARD_TEXTS_H_

#include <string>

// The text of resource `id`; empty when the library or the resource is missing.
std::string WizardInitializeText(int id);

#endif  // CONTROLS_TESTING_WIZARD_TEXTS_H_
