// The element and attribute names that request processes, items, icons and columns share, each
// spelled as the peers spell it.
#ifndef CONTROLS_XML_XML_CONTROL_NAMES_H_
#define CONTROLS_XML_XML_CONTROL_NAMES_H_

namespace XMLControl::names {

inline constexpr char kBranchesOnly[] = "BranchesOnly";
inline constexpr char kColors[] = "Colors";
inline constexpr char kColumn[] = "Column";
// The element under Edit that describes a cell's editor. An Edit without a Type is also taken to
// be of this kind.
inline constexpr char kControl[] = "Control";
inline constexpr char kCount[] = "Count";
inline constexpr char kDeleteParent[] = "DeleteParent";
inline constexpr char kEdit[] = "Edit";
inline constexpr char kElement[] = "Element";
inline constexpr char kElementName[] = "ElementName";
inline constexpr char kElementValue[] = "ElementValue";
inline constexpr char kEnabled[] = "Enabled";
// An attribute of Control, looked at only for a drop-down list; when it is present without text
// the column is refused.
inline constexpr char kFill[] = "Fill";
inline constexpr char kFormat[] = "Format";
inline constexpr char kHide[] = "Hide";
inline constexpr char kHilite[] = "Hilite";
inline constexpr char kHilitedOnly[] = "HilitedOnly";
inline constexpr char kIcon[] = "Icon";
inline constexpr char kItemIndex[] = "ItemIndex";
inline constexpr char kItemName[] = "ItemName";
inline constexpr char kLeavesOnly[] = "LeavesOnly";
inline constexpr char kName[] = "Name";
inline constexpr char kParentDataOnly[] = "ParentDataOnly";
inline constexpr char kParentPath[] = "ParentPath";
inline constexpr char kPath[] = "Path";
inline constexpr char kRecurse[] = "Recurse";
inline constexpr char kRefresh[] = "Refresh";
inline constexpr char kSelect[] = "Select";
inline constexpr char kSelected[] = "Selected";
inline constexpr char kSelectedOnly[] = "SelectedOnly";
inline constexpr char kSortBy[] = "SortBy";
inline constexpr char kSubTree[] = "SubTree";
inline constexpr char kTitle[] = "Title";
// Its meaning depends on the element that carries it: when it is missing, SortBy counts as Text,
// Edit as Control and Control as EditBox.
inline constexpr char kType[] = "Type";
// Icons.
inline constexpr char kDefaultFile[] = "DefaultFile";
inline constexpr char kImage[] = "Image";
inline constexpr char kIndex[] = "Index";
// Stands before Image inside an Icon. The reader looks for the two in that order, and either may
// be absent.
inline constexpr char kMask[] = "Mask";
// An attribute of Path, left out for 0, which is also the value a reader assumes without it.
inline constexpr char kNumber[] = "Number";
// Columns.
inline constexpr char kJustify[] = "Justify";
// Goes from 0 to 1000; a column without it gets 100.
inline constexpr char kWidthPercent[] = "WidthPercent";

}  // namespace XMLControl::names

#endif  // CONTROLS_XML_XML_CONTROL_NAMES_H_
