/*
 * Keeps document types and applications as two sorted trees whose second level holds name
 * patterns, and saves them to and loads them from an archive. Searches and insertions go through
 * LowerBound, so the order it relies on is kept by inserting only at the position it returns.
 * Pattern lists travel as text joined by ";": JoinPatterns produces it and AddPatterns takes it
 * apart, which is how both Merge and the archive carry patterns over.
 */
#include "engine/files/document_type_list.h"

#include <cstring>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "shared/errors/string_utility.h"

namespace {

constexpr char kCurrentTag[4] = {'D', 'T', 'L', '1'};
constexpr char kTypesOnlyTag[4] = {'D', 'T', 'L', '0'};
constexpr char kPatternSeparator = ';';

// The text after the last '\', the whole text without one.
std::string LastComponent(const std::string& text) {
  // Without a backslash find_last_of returns npos, and adding 1 wraps it to 0, which yields the
  // whole text.
  return text.substr(text.find_last_of('\\') + 1);
}

// "*." and the text after the piece's first '.' (the whole piece without one).
std::string PatternOf(const std::string& piece) {
  // Both "doc" and ".doc" become "*.doc", and ".tar.gz" becomes "*.tar.gz". A finished pattern
  // such as "*.doc" comes out unchanged, so joined patterns can be fed back in.
  const std::size_t dot = piece.find('.');
  return "*." + (dot == std::string::npos ? piece : piece.substr(dot + 1));
}

}  // namespace

int DocumentTypeList::StringCompare::Compare(const std::string& a, const std::string& b) const {
  return StringUtility::CompareNoCase(a, b);
}

DocumentTypeList::Node::Node(const Node& other) : name(other.name) {
  for (const auto& child : other.children) {
    auto copy = std::make_unique<Node>(*child);
    // The recursive copy leaves the parent null, so it is set here to the new node, not to the one
    // copied from. The root of a copied subtree keeps a null parent.
    copy->parent = this;
    children.push_back(std::move(copy));
  }
}

DocumentTypeList::DocumentTypeList() : compare_(new StringCompare) {}

bool DocumentTypeList::IsEmpty() const {
  return types_.children.empty() && applications_.children.empty();
}

// Binary search. With children "b", "d", "f" and the name "D", the range 0 to 3 shrinks to 0 to 1
// and then to 1, the place of "d". A name above all children gives the child count, so callers
// check the position before they use it.
std::size_t DocumentTypeList::LowerBound(const Node& node, const std::string& name) const {
  std::size_t low = 0;
  std::size_t high = node.children.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (compare_->Compare(node.children[middle]->name, name) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

DocumentTypeList::Iterator DocumentTypeList::Find(const Node& node, const std::string& name) const {
  const std::size_t position = LowerBound(node, name);
  if (position < node.children.size() &&
      compare_->Compare(node.children[position]->name, name) == 0)
    return Iterator(&node, position);
  return Iterator();
}

DocumentTypeList::Iterator DocumentTypeList::FindDocumentType(const std::string& name) const {
  return Find(types_, name);
}

DocumentTypeList::Iterator DocumentTypeList::FindApplication(
    const std::string& name_or_path) const {
  return Find(applications_, LastComponent(name_or_path));
}

std::string DocumentTypeList::JoinPatterns(const Iterator& position) {
  std::string joined;
  if (!position.IsValid())
    return joined;
  for (const auto& pattern : position->children) {
    if (!joined.empty())
      joined += kPatternSeparator;
    joined += pattern->name;
  }
  return joined;
}

// An existing child keeps its first spelling: adding "WORD" after "Word" returns the "Word" node.
// The pointer stays good while siblings are inserted, because the deque holds owning pointers and
// not the nodes themselves.
DocumentTypeList::Node* DocumentTypeList::FindOrAdd(Node& node, const std::string& name) {
  const std::size_t position = LowerBound(node, name);
  if (position < node.children.size() &&
      compare_->Compare(node.children[position]->name, name) == 0)
    return node.children[position].get();
  auto child = std::make_unique<Node>(name);
  child->parent = &node;
  const auto inserted = node.children.insert(
      node.children.begin() + static_cast<std::ptrdiff_t>(position), std::move(child));
  return inserted == node.children.end() ? nullptr : inserted->get();
}

bool DocumentTypeList::AddPatterns(Node& node, const std::string& extensions) {
  std::size_t begin = 0;
  // In "doc;;dot" the pieces are "doc", an empty one that is skipped, and "dot". The last piece
  // ends at the size, 8, so begin becomes 9 and the loop stops. Patterns added before a failed
  // insertion remain.
  while (begin <= extensions.size()) {
    std::size_t end = extensions.find(kPatternSeparator, begin);
    if (end == std::string::npos)
      end = extensions.size();
    if (end > begin && !FindOrAdd(node, PatternOf(extensions.substr(begin, end - begin))))
      return false;
    begin = end + 1;
  }
  return true;
}

bool DocumentTypeList::AddDocumentType(const std::string& name, const std::string& extensions) {
  Node* type = FindOrAdd(types_, name);
  return type && AddPatterns(*type, extensions);
}

bool DocumentTypeList::AddApplication(const std::string& name, const std::string& extensions) {
  // Kept under the program's file name, the key every search uses, so that a name given as a
  // path is found again.
  Node* application = FindOrAdd(applications_, LastComponent(name));
  return application && AddPatterns(*application, extensions);
}

void DocumentTypeList::Merge(const DocumentTypeList& other) {
  if (other.IsEmpty())
    return;
  for (Iterator type = other.GetDocumentTypes(); type.IsValid(); ++type) {
    // A type present in both lists keeps this list's patterns only; the other list's patterns for
    // it are not added.
    if (!FindDocumentType(type->name).IsValid())
      AddDocumentType(type->name, JoinPatterns(type));
  }
}

void DocumentTypeList::Write(mfc::CArchive& archive, const Node& root) const {
  // The count goes first because Read uses it to know how many pairs follow.
  archive << static_cast<win::LONG>(root.children.size());
  for (Iterator entry(&root, 0); entry.IsValid(); ++entry)
    archive << entry->name << JoinPatterns(entry);
}

void DocumentTypeList::Read(mfc::CArchive& archive, Node& root) {
  win::LONG count = 0;
  archive >> count;
  // Pair by pair: a damaged count ends at the end of the archive.
  for (win::LONG i = 0; i < count; ++i) {
    std::string name;
    std::string patterns;
    archive >> name >> patterns;
    // The address of the root selects the tree. Going through the Add methods sorts the entries
    // again and joins names that differ only in case, so the order in the archive does not matter.
    if (&root == &types_)
      AddDocumentType(name, patterns);
    else
      AddApplication(name, patterns);
  }
}

void DocumentTypeList::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    archive.Write(kCurrentTag, sizeof kCurrentTag);
    Write(archive, types_);
    Write(archive, applications_);
    return;
  }
  char tag[sizeof kCurrentTag] = {};
  // A short read counts as a wrong tag and takes the same badSchema path.
  const bool read = archive.Read(tag, sizeof tag) == sizeof tag;
  const bool current = read && std::memcmp(tag, kCurrentTag, sizeof tag) == 0;
  if (!current && !(read && std::memcmp(tag, kTypesOnlyTag, sizeof tag) == 0))
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  // Cleared only once the tag is accepted. If the archive ends early after this point, the entries
  // read so far stay in the list.
  types_.children.clear();
  Read(archive, types_);
  if (current)
    Read(archive, applications_);
}
