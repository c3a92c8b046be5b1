// The children of the elements an archive writes into, by name without regard to case, so that
// the element a write replaces is found without looking at every child. Before each use the
// index of a parent is checked against the parent's number of children and its last child, and
// built again when they differ from what the archive left; small parents are searched directly.
#ifndef SHARED_XML_SAME_NAMED_CHILDREN_H_
#define SHARED_XML_SAME_NAMED_CHILDREN_H_

#include <deque>
#include <map>
#include <string>
#include <unordered_map>

#include "shared/xml/xml_dom_node.h"

namespace win {
struct IUnknown;
}

class SameNamedChildren {
 public:
  SameNamedChildren();
  SameNamedChildren(const SameNamedChildren&) = delete;
  SameNamedChildren& operator=(const SameNamedChildren&) = delete;
  ~SameNamedChildren();

  // Removes the parent's first child whose name equals `name` without regard to case, if any.
  void RemoveFirst(const XMLDOMNode& parent, const std::string& name);
  // Appends `child`, named `name`, to the parent.
  void Append(const XMLDOMNode& parent, const XMLDOMNode& child, const std::string& name);

 private:
  struct Index {
    XMLDOMNode parent;
    // Upper-cased name to the children of that name, in document order.
    std::unordered_map<std::string, std::deque<XMLDOMNode>> by_name;
    long count = 0;
    XMLDOMNode last;
  };

  // The parent's index, in step with the parent; null for a parent small enough to search.
  Index* Current(const XMLDOMNode& parent);
  void Build(Index& index, long count);

  std::map<win::IUnknown*, Index> indexes_;
};

#endif  // SHARED_XML_SAME_NAMED_CHILDREN_H_
