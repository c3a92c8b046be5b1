// The tree's request tests: a tree with buttons and lines behind the control's side of
// ITalvoraXML, whose scripted peer answers "GetTree" from a table of levels and writes down
// what each request asked for.
#ifndef CONTROLS_REQUEST_TESTS_TREE_FIXTURE_H_
#define CONTROLS_REQUEST_TESTS_TREE_FIXTURE_H_

#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "controls/request/tests/control_requests_fixture.h"
#include "controls/request/tree_processes.h"
#include "controls/tree/xml_tree_control.h"

// An item of the tests' item element "Node": a leaf without `sub_tree`, a branch with it.
inline std::string Node(const std::string& name,
                        const std::string& extra = std::string(),
                        const std::optional<std::string>& sub_tree = std::nullopt) {
  return "<Node><Name>" + name + "</Name>" + extra +
         (sub_tree ? (sub_tree->empty() ? "<SubTree/>" : "<SubTree>" + *sub_tree + "</SubTree>")
                   : std::string()) +
         "</Node>";
}

// A branch whose children come when it is expanded.
inline std::string Branch(const std::string& name, const std::string& extra = std::string()) {
  return Node(name, extra, std::string());
}

class TreeFixture : public ControlRequestsTest<XMLTreeControl> {
 protected:
  void SetUp() override {
    XMLControl::RegisterTreeRequests();
    ControlRequestsTest::SetUp();
    peer_->ReplyWith("GetTree", [this](SOAPEnvelope& request) {
      const std::string text = xml_test::Xml(request.GetBody().GetMethodElement());
      std::smatch found;
      std::string path;
      if (std::regex_search(text, found, std::regex("<ParentPath>([^<]*)</ParentPath>")))
        path = found[1];
      const bool selected_only = text.find("<SelectedOnly>true") != std::string::npos;
      asked.push_back(selected_only ? path + " (selected)" : path);
      const auto& table = selected_only ? selected_levels : levels;
      const auto level = table.find(path);
      return "<ParentPath>" + path + "</ParentPath>" +
             (level == table.end() ? std::string() : level->second);
    });
  }
  std::unique_ptr<XMLTreeControl> MakeWindow(mfc::CWnd* parent) override {
    auto tree = std::make_unique<XMLTreeControl>();
    if (!tree->Create(win::WS_CHILD | win::WS_VISIBLE | 0x7, win::RECT{10, 10, 340, 250}, parent,
                      7))
      return nullptr;
    tree->InitializeXML(nullptr);
    return tree;
  }
  std::string GetName() const override { return "GetTree"; }
  std::string SetName() const override { return "SetTree"; }

  XMLTreeControl& Tree() { return TheWindow(); }

  // Initializes the tree with `flags` (hexadecimal), then gives it the scripted peer.
  void InitializeFilling(const std::string& flags) {
    ASSERT_EQ(Result("InitializeTree", "<TalvoraStyleFlags>" + flags + "</TalvoraStyleFlags>"), "");
    ASSERT_EQ(control_xml_->put_Translator(translator_.Get()), win::S_OK);
    Settle();
  }
  win::HTREEITEM At(const std::string& path) {
    const win::HTREEITEM item = Tree().FindItem(path);
    EXPECT_TRUE(item) << path;
    return item;
  }
  void Expand(const std::string& path) {
    Tree().Expand(At(path), win::TVE_EXPAND);
    Settle();
  }
  // The user clicks the item's check box.
  void Toggle(const std::string& path) {
    Tree().ToggleCheck(Tree().GetData(At(path)));
    Settle();
  }
  // Every item in tree order, two spaces deeper per level, its check state in front: "+"
  // checked, "~" partly checked, "-" unchecked; a "*" after an expanded item with children.
  std::vector<std::string> Outline() {
    std::vector<std::string> lines;
    Walk(win::TVI_ROOT, "", lines);
    return lines;
  }

  // The levels of the peer's tree by path ("" the top level), and those it answers to
  // selected-only requests.
  std::map<std::string, std::string> levels;
  std::map<std::string, std::string> selected_levels;
  // The paths the tree asked for, in order.
  std::vector<std::string> asked;

 private:
  void Walk(win::HTREEITEM parent, const std::string& indent, std::vector<std::string>& lines) {
    for (win::HTREEITEM child = Tree().GetChildItem(parent); child;
         child = Tree().GetNextSiblingItem(child)) {
      static const char kMarks[] = "+-~ ";
      const int state = Tree().GetItemCheck(child);
      lines.push_back(indent + kMarks[state & 3] + Tree().GetItemText(child) +
                      (Tree().IsExpanded(child) && Tree().GetChildItem(child) ? "*" : ""));
      Walk(child, indent + "  ", lines);
    }
  }
};

#endif  // CONTROLS_REQUEST_TESTS_TREE_FIXTURE_H_
