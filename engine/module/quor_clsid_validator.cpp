/*
 * Supplies the two class lists that the base validator works through. A class missing from the
 * required list makes KYVEngine::EnsureInitialized return E_FAIL before it starts any service, so
 * adding one there makes it a condition for every engine call that needs the services.
 */
#include "engine/module/quor_clsid_validator.h"

namespace {

constexpr win::CLSID kScript = win::MakeGuid("60A30489-579D-492E-9A04-DD749A07C3C2");
constexpr win::CLSID kTalvoraStatus = win::MakeGuid("F58B973F-ED73-49B5-8A7C-5AAE8964F186");
constexpr win::CLSID kDomDocument = win::MakeGuid("F6D90F11-9C73-11D3-B32E-00C04F990BB4");
constexpr win::CLSID kShortcutMap = win::MakeGuid("8434EF2C-D8C1-4CE6-A0C4-AAA1994092F8");
constexpr win::CLSID kShortcutMapIterator = win::MakeGuid("8B825E3B-60A1-48E2-A195-5B5681587675");
constexpr win::CLSID kShortcutMapping = win::MakeGuid("7CC87B4C-435E-4A87-95E7-0E85F290395B");
constexpr win::CLSID kScriptChecksum = win::MakeGuid("521A8A5F-7DA6-4602-8CB9-C469F356D362");
constexpr win::CLSID kScriptGenerator = win::MakeGuid("1D18F22F-837E-4EDE-A62D-A2F39BE91ABC");
constexpr win::CLSID kAccountProfile = win::MakeGuid("1CD4B6A1-04D3-11D4-B0E0-00A0C9D54B25");

// The null marks the end of the list, so a new class goes before it.
const win::CLSID* const kRequired[] = {
    &kScript,          &kTalvoraStatus,  &kDomDocument, &kShortcutMap, &kShortcutMapIterator,
    &kShortcutMapping, &kScriptChecksum, nullptr};
// Kept apart because RequiredClassesPresent asks only about kRequiredMissing.
const win::CLSID* const kOptional[] = {&kScriptGenerator, &kAccountProfile, nullptr};

}  // namespace

QuorCLSIDValidator::QuorCLSIDValidator() : CLSIDValidator(kRequired, kOptional) {}
