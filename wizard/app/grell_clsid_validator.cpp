/*
 * Feeds the validator base class a fixed set of class ids in the pointer form it takes. The list
 * is built on first use and then shared by each validator for the life of the process.
 */
#include "wizard/app/grell_clsid_validator.h"

namespace {

constexpr win::CLSID kRequired[] = {
    win::MakeGuid("F6D90F11-9C73-11D3-B32E-00C04F990BB4"),  // XML DOM document
    win::MakeGuid("1CD4B6A1-04D3-11D4-B0E0-00A0C9D54B25"),  // AccountProfile
    win::MakeGuid("60A30489-579D-492E-9A04-DD749A07C3C2"),  // Script
    win::MakeGuid("8434EF2C-D8C1-4CE6-A0C4-AAA1994092F8"),  // ShortcutMap
    win::MakeGuid("8B825E3B-60A1-48E2-A195-5B5681587675"),  // ShortcutMapIterator
    win::MakeGuid("7CC87B4C-435E-4A87-95E7-0E85F290395B"),  // ShortcutMapping
    win::MakeGuid("6D49116A-A725-463E-B201-D59AE7CD8A75"),  // TalvoraTreeControlImpl
    win::MakeGuid("F9DF66DC-888F-4D47-8278-D3C03FAD39EA"),  // TalvoraListControlImpl
    win::MakeGuid("F58B973F-ED73-49B5-8A7C-5AAE8964F186"),  // TalvoraStatus
    win::MakeGuid("2A9C3BFB-2B43-48F7-A7F9-58029DD13F35"),  // FindKYVMachines
    win::MakeGuid("C313A386-DBC6-41F6-888A-7E4854A06C09"),  // KYVEngine
    win::MakeGuid("C67F908B-F5A1-4C54-86B4-510E8DF569AC"),  // KYVXMLAccessor
    win::MakeGuid("7E85C4E7-BF40-426A-B85E-ED6FB5500F16"),  // CommandLine
    win::MakeGuid("8E6E40B0-7602-41DE-A5DF-ECF25AD097EE"),  // TalvoraXMLBuffer
};

// The classes as the validator takes them: a null-terminated list.
const win::CLSID* const* RequiredClasses() {
  static const auto* list = [] {
    // Fourteen ids need fifteen slots: static storage starts as null, and the last slot stays so
    // to end the list. The size follows kRequired, so a new id needs no change here. Being static,
    // the array outlives the lambda that returns it.
    static const win::CLSID* classes[std::size(kRequired) + 1] = {};
    for (std::size_t i = 0; i < std::size(kRequired); ++i)
      classes[i] = &kRequired[i];
    return classes;
  }();
  return list;
}

}  // namespace

GrellCLSIDValidator::GrellCLSIDValidator() : CLSIDValidator(RequiredClasses(), nullptr) {}
