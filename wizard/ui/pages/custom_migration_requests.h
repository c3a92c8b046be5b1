// The engine requests the custom migration page and its dialogs build by hand: the empty Set
// that clears a category's selection, the recursive Get a tree control answers the engine with,
// the Get of the selected items of one level, the file rule the rules list adds, and the Get that
// has the rules list hand its rules to the engine. User text and item paths are escaped.
#ifndef WIZARD_UI_PAGES_CUSTOM_MIGRATION_REQUESTS_H_
#define WIZARD_UI_PAGES_CUSTOM_MIGRATION_REQUESTS_H_

#include <string>

namespace custom_requests {

std::string EmptySet(const std::string& method);
std::string RecursiveGet(const std::string& get_method);
// The selected and partly selected items directly below `parent_path` ("" for the top level).
std::string SelectedChildrenGet(const std::string& get_method, const std::string& parent_path);
// A rule of its own "...Updating..." name that matches `file_type`, selected, with subfolders.
std::string AddRule(const std::string& file_type);
std::string GetFilters();

}  // namespace custom_requests

#endif  // WIZARD_UI_PAGES_CUSTOM_MIGRATION_REQUESTS_H_
