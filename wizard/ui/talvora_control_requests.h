// The ready-made requests the wizard sends to its tree and list controls (show or hide items,
// select, count, clear), as the controls' own SOAP texts, and the reading of a count reply.
// Every value is escaped, so a name holding "&" or "<" stays one value.
#ifndef WIZARD_UI_TALVORA_CONTROL_REQUESTS_H_
#define WIZARD_UI_TALVORA_CONTROL_REQUESTS_H_

#include <cstdint>
#include <string>

namespace talvora_requests {

// Bits of the count requests' flag byte: a set bit sends "true".
inline constexpr std::uint8_t kSelectedOnly = 0x01;
inline constexpr std::uint8_t kHilitedOnly = 0x02;
inline constexpr std::uint8_t kParentDataOnly = 0x10;
inline constexpr std::uint8_t kBranchesOnly = 0x20;
inline constexpr std::uint8_t kLeavesOnly = 0x40;
inline constexpr std::uint8_t kRecurse = 0x80;

std::string ShowListItems(const std::string& element_name,
                          const std::string& element_value,
                          bool hide);
std::string SelectList(const std::string& item_name, bool select, bool hilite);
std::string CountList(std::uint8_t flags, const std::string& item_name);
std::string ClearList(const std::string& item_name);
std::string ShowTreeItems(const std::string& element_name,
                          const std::string& element_value,
                          bool hide);
std::string SelectTree(const std::string& path, bool select, bool hilite);
std::string CountTree(std::uint8_t flags, const std::string& parent_path);
std::string ClearTree(const std::string& parent_path, bool delete_parent);

// The number in the Count element of a count reply's response; 0 for a fault, an unreadable
// reply or a Count that does not begin with a number.
int ReadCount(const std::string& reply);

}  // namespace talvora_requests

#endif  // WIZARD_UI_TALVORA_CONTROL_REQUESTS_H_
