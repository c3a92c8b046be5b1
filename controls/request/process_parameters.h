// The parameter sets that several request processes read, each in its fixed order (an element
// out of order is not read and its parameter keeps the default).
#ifndef CONTROLS_REQUEST_PROCESS_PARAMETERS_H_
#define CONTROLS_REQUEST_PROCESS_PARAMETERS_H_

#include <set>
#include <string>

#include "platform/win/types.h"

class XMLImageList;

namespace XMLControl {

class RequestParameters;
class XMLControlBase;

// ParentPath or ItemName (the later wins), ParentDataOnly, HilitedOnly, SelectedOnly,
// BranchesOnly, LeavesOnly, Recurse.
class CountProcessParameters {
 public:
  virtual ~CountProcessParameters();
  void Read(RequestParameters& parameters);

  std::string item_name;
  bool parent_data_only = false;
  bool hilited_only = false;
  bool selected_only = false;
  bool branches_only = false;
  bool leaves_only = false;
  bool recurse = false;
};

// Path or ItemName (the later wins), ItemIndex, Select, Hilite.
class SelectProcessParameters {
 public:
  virtual ~SelectProcessParameters();
  void Read(RequestParameters& parameters);

  std::string item_name;
  int item_index = -1;
  bool select = true;
  bool hilite = false;
};

// The Format ("Path" when absent) and Colors ("true" when absent) attributes of an Icon
// element; a value outside its list fails the request with 87. Without an Icon element: format
// None, colours "true".
class IconFormatParameters {
 public:
  virtual ~IconFormatParameters();
  void ReadIcon(RequestParameters& parameters);

  int format = 0;
  int colours = 1;
};

// ParentPath or ItemName, ParentDataOnly, SelectedOnly, Recurse, Refresh, Icon, then the names
// of the elements asked for.
class GetProcessParameters : public IconFormatParameters {
 public:
  void Read(RequestParameters& parameters);

  std::string item_name;
  bool parent_data_only = false;
  bool selected_only = false;
  bool recurse = false;
  std::set<std::string> elements;
};

// Get, Set, Namespace, TalvoraStyleFlags, WindowsStyleFlags, EmptyText, Icon. The caller sets
// the two style words' defaults first.
class InitializeProcessParameters : public IconFormatParameters {
 public:
  void Read(RequestParameters& parameters);
  // Reads the Column elements that come next into the binding's columns, index 0 upwards, their
  // drop-down icons into `images` (prepared for reading first); answers how many were read.
  static int ReadColumns(RequestParameters& parameters, XMLControlBase& xml, XMLImageList* images);

  std::string get_method;
  std::string set_method;
  std::string name_space;
  win::DWORD talvora_style_flags = 0;
  win::DWORD windows_style_flags = 0;
  std::string empty_text;
};

}  // namespace XMLControl

#endif  // CONTROLS_REQUEST_PROCESS_PARAMETERS_H_
