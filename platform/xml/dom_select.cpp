#include "platform/xml/dom_select.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_set>

#include "platform/xml/dom_node.h"

namespace win::dom {

namespace {

struct Step {
  bool descendants = false;  // reached through "//"
  std::string_view test;
};

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
         c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsValidTest(std::string_view test) {
  if (test == "." || test == ".." || test == "*" || test == "@*" || test == "text()" ||
      test == "node()") {
    return true;
  }
  if (test.starts_with('@')) {
    test.remove_prefix(1);
  }
  return !test.empty() && std::all_of(test.begin(), test.end(), IsNameChar);
}

void CollectDescendantsOrSelf(Node* node, std::vector<Node*>& out) {
  out.push_back(node);
  for (Node* child : node->children) {
    CollectDescendantsOrSelf(child, out);
  }
}

bool MatchesName(const Node* node, std::string_view test) {
  return test == "*" || node->name == test;
}

void ApplyTest(Node* node, std::string_view test, std::vector<Node*>& out) {
  if (test == ".") {
    out.push_back(node);
  } else if (test == "..") {
    if (node->type() != NODE_ATTRIBUTE && node->parent) {
      out.push_back(node->parent);
    }
  } else if (test.starts_with('@')) {
    for (Node* attribute : node->attributes) {
      if (MatchesName(attribute, test.substr(1))) {
        out.push_back(attribute);
      }
    }
  } else {
    for (Node* child : node->children) {
      const bool matches = test == "node()" ? true
                           : test == "text()"
                               ? child->type() == NODE_TEXT || child->type() == NODE_CDATA_SECTION
                               : child->type() == NODE_ELEMENT && MatchesName(child, test);
      if (matches) {
        out.push_back(child);
      }
    }
  }
}

}  // namespace

std::optional<std::vector<Node*>> SelectNodes(Node* context, std::string_view path) {
  if (path.empty()) {
    return std::nullopt;
  }
  std::vector<Node*> current;
  if (path.starts_with('/')) {
    Node* root = context;
    while (root->type() != NODE_ATTRIBUTE && root->parent) {
      root = root->parent;
    }
    current.push_back(root);
  } else {
    current.push_back(context);
  }

  std::vector<Step> steps;
  size_t at = 0;
  while (at < path.size()) {
    Step step;
    if (path.substr(at).starts_with("//")) {
      step.descendants = true;
      at += 2;
    } else if (path[at] == '/') {
      at += 1;
    }
    if (at == path.size() && steps.empty() && !step.descendants) {
      // "/" alone: the root itself.
      return current;
    }
    const size_t end = std::min(path.find('/', at), path.size());
    step.test = path.substr(at, end - at);
    if (!IsValidTest(step.test)) {
      return std::nullopt;
    }
    steps.push_back(step);
    at = end;
  }

  for (const Step& step : steps) {
    std::vector<Node*> from;
    if (step.descendants) {
      for (Node* node : current) {
        CollectDescendantsOrSelf(node, from);
      }
    } else {
      from.swap(current);
    }
    std::vector<Node*> next;
    std::unordered_set<Node*> seen;
    for (Node* node : from) {
      std::vector<Node*> matched;
      ApplyTest(node, step.test, matched);
      for (Node* m : matched) {
        if (seen.insert(m).second) {
          next.push_back(m);
        }
      }
    }
    current.swap(next);
  }
  return current;
}

}  // namespace win::dom
