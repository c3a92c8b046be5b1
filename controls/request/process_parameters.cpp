/*
 * Moves the elements of a request into the parameter members that the request processes inherit.
 * The order of the Read calls is the order a request has to keep, so moving a call changes which
 * requests are understood. The reader stands at one element at a time, and an element must be
 * read, even if its value is dropped, before the next can be reached.
 */
#include "controls/request/process_parameters.h"

#include "controls/xml/request_parameters.h"
#include "controls/xml/soap_request_process.h"
#include "controls/xml/xml_control.h"
#include "controls/xml/xml_control_enumerations.h"
#include "controls/xml/xml_control_names.h"
#include "controls/xml/xml_image_list.h"
#include "controls/xml/xml_list_column.h"
#include "shared/xml/xml_archive.h"

namespace XMLControl {
namespace {

constexpr char kGet[] = "Get";
constexpr char kSet[] = "Set";
constexpr char kNamespace[] = "Namespace";
constexpr char kTalvoraStyleFlags[] = "TalvoraStyleFlags";
constexpr char kWindowsStyleFlags[] = "WindowsStyleFlags";
constexpr char kEmptyText[] = "EmptyText";

}  // namespace

CountProcessParameters::~CountProcessParameters() = default;

void CountProcessParameters::Read(RequestParameters& parameters) {
  // Both names fill one member. ParentPath X: followed by ItemName A: leaves A:, while in the
  // opposite order ParentPath is never reached, which leaves A: as well.
  parameters.Read(names::kParentPath, item_name);
  parameters.Read(names::kItemName, item_name);
  parameters.Read(names::kParentDataOnly, parent_data_only);
  parameters.Read(names::kHilitedOnly, hilited_only);
  parameters.Read(names::kSelectedOnly, selected_only);
  parameters.Read(names::kBranchesOnly, branches_only);
  parameters.Read(names::kLeavesOnly, leaves_only);
  parameters.Read(names::kRecurse, recurse);
}

SelectProcessParameters::~SelectProcessParameters() = default;

void SelectProcessParameters::Read(RequestParameters& parameters) {
  parameters.Read(names::kPath, item_name);
  parameters.Read(names::kItemName, item_name);
  parameters.Read(names::kItemIndex, item_index);
  parameters.Read(names::kSelect, select);
  parameters.Read(names::kHilite, hilite);
}

IconFormatParameters::~IconFormatParameters() = default;

void IconFormatParameters::ReadIcon(RequestParameters& parameters) {
  if (!parameters.IsAt(names::kIcon))
    return;
  XMLArchive& archive = parameters.GetArchive();
  // The attributes have to be fetched while the reader still stands at the Icon element.
  format = ReadEnumeration(archive, Enumeration::kIconFormat,
                           parameters.Attribute(names::kFormat, "Path"));
  colours = ReadEnumeration(archive, Enumeration::kIconColors,
                            parameters.Attribute(names::kColors, "true"));
  // Reading the element's text moves the reader past Icon, so that what follows can be read.
  std::string unused;
  parameters.Read(names::kIcon, unused);
}

void GetProcessParameters::Read(RequestParameters& parameters) {
  parameters.Read(names::kParentPath, item_name);
  parameters.Read(names::kItemName, item_name);
  parameters.Read(names::kParentDataOnly, parent_data_only);
  parameters.Read(names::kSelectedOnly, selected_only);
  parameters.Read(names::kRecurse, recurse);
  // Read to step past the element: left in place, the loop below would take Refresh for the name
  // of an element asked for.
  bool refresh = false;
  parameters.Read(names::kRefresh, refresh);
  ReadIcon(parameters);
  // Only the names count here, their texts are dropped. Name, Title, Name gives a set of two, and
  // an empty set makes the Get processes pass null instead of a filter.
  for (std::string name = parameters.NextName(); !name.empty(); name = parameters.NextName()) {
    std::string unused;
    parameters.Read(name, unused);
    elements.insert(name);
  }
}

void InitializeProcessParameters::Read(RequestParameters& parameters) {
  parameters.Read(kGet, get_method);
  parameters.Read(kSet, set_method);
  parameters.Read(kNamespace, name_space);
  parameters.ReadHex(kTalvoraStyleFlags, talvora_style_flags);
  parameters.ReadHex(kWindowsStyleFlags, windows_style_flags);
  parameters.Read(kEmptyText, empty_text);
  ReadIcon(parameters);
}

int InitializeProcessParameters::ReadColumns(RequestParameters& parameters,
                                             XMLControlBase& xml,
                                             XMLImageList* images) {
  if (images)
    images->BeginSerialize(true);
  XMLArchive& archive = parameters.GetArchive();
  int index = 0;
  for (; parameters.IsAt(names::kColumn); ++index) {
    // A new column for each pass, so nothing carries over from the one before. The scope closes
    // before SetColumn, and the loop's test then looks at the element after this Column.
    XMLListColumn column;
    {
      XMLArchive::ElementScope scope(archive, names::kColumn);
      column.Serialize(archive, images);
    }
    xml.SetColumn(index, column);
  }
  return index;
}

}  // namespace XMLControl
