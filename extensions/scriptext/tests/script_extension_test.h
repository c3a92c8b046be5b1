// The KYVScriptExtension library loaded as the engine loads it (extensions/testing).
#ifndef EXTENSIONS_SCRIPTEXT_TESTS_SCRIPT_EXTENSION_TEST_H_
#define EXTENSIONS_SCRIPTEXT_TESTS_SCRIPT_EXTENSION_TEST_H_

#include "extensions/testing/extension_test.h"

namespace scriptext_testing {

using extension_testing::kUserHive;
using extension_testing::kUserRoot;
using extension_testing::MachineOf;

// A named array, because a string literal cannot be a template argument; inline makes it one
// object for the including files, so that they name the same fixture type.
inline constexpr char kScriptExtension[] = "KYVScriptExtension";

// Tests that need a shell or a certain Windows version pass their own Machine.
template <class Machine>
using ScriptExtensionTestOn = extension_testing::ExtensionTestOn<Machine, kScriptExtension>;
using ScriptExtensionTest = ScriptExtensionTestOn<win::testing::TestMachine>;

}  // namespace scriptext_testing

#endif  // EXTENSIONS_SCRIPTEXT_TESTS_SCRIPT_EXTENSION_TEST_H_
