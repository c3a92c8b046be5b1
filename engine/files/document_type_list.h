// The file associations of a machine: document types (the description a machine shows for a kind
// of document, with the name patterns of its extensions) and applications (the program file that
// opens documents, with the patterns of the extensions it opens). Two sorted trees of two levels,
// names compared without regard to case.
#ifndef ENGINE_FILES_DOCUMENT_TYPE_LIST_H_
#define ENGINE_FILES_DOCUMENT_TYPE_LIST_H_

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "shared/memory/exclusive_access.h"
#include "shared/memory/find.h"
#include "shared/memory/reference_counter.h"

class DatabaseAccessClient;
class DatabaseRegistryKey;
class Status;
namespace mfc {
class CArchive;
}

class DocumentTypeList : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  // Case-insensitive order of names.
  class StringCompare : public TCompare<std::string> {
   public:
    int Compare(const std::string& a, const std::string& b) const override;
  };

  // A root, a type or application, or a pattern. A node owns its children, kept in order.
  struct Node {
    Node() = default;
    explicit Node(std::string node_name) : name(std::move(node_name)) {}
    // Copies the whole subtree.
    Node(const Node& other);
    Node& operator=(const Node&) = delete;

    Node* parent = nullptr;
    std::string name;
    std::deque<std::unique_ptr<Node>> children;
  };

  // A position among the children of one node; empty (invalid) for a failed search.
  class Iterator {
   public:
    Iterator() = default;
    Iterator(const Node* node, std::size_t position) : node_(node), position_(position) {}

    bool IsValid() const { return node_ && position_ < node_->children.size(); }
    const Node& operator*() const { return *node_->children[position_]; }
    const Node* operator->() const { return node_->children[position_].get(); }
    Iterator& operator++() {
      ++position_;
      return *this;
    }

   private:
    const Node* node_ = nullptr;
    std::size_t position_ = 0;
  };

  DocumentTypeList();
  DocumentTypeList(const DocumentTypeList&) = delete;
  DocumentTypeList& operator=(const DocumentTypeList&) = delete;

  // Neither document types nor applications.
  bool IsEmpty() const;
  Iterator GetDocumentTypes() const { return Iterator(&types_, 0); }
  Iterator GetApplications() const { return Iterator(&applications_, 0); }
  Iterator FindDocumentType(const std::string& name) const;
  // By the last component of a name or path.
  Iterator FindApplication(const std::string& name_or_path) const;
  // The patterns of the node under the iterator joined by ";" (empty when it has none).
  static std::string JoinPatterns(const Iterator& position);

  // Adds the type when missing, then each pattern "*.ext" of the ";"-separated extensions (".doc"
  // and "doc" alike) that it lacks. False when an insertion fails.
  bool AddDocumentType(const std::string& name, const std::string& extensions);
  // The same for the application named by the last component of `name` (the program's file
  // name, which the application is kept under).
  bool AddApplication(const std::string& name, const std::string& extensions);
  // Adds the other list's document types that this list lacks; applications are not merged.
  void Merge(const DocumentTypeList& other);

  // Reads the file associations of a machine from HKEY_CLASSES_ROOT, through the database-access
  // server when a client is given, else the registry of this machine: for each extension whose
  // class has a description, the type with the extension's pattern and the program its class
  // opens documents with; then the folder type, without patterns. Adds to what the list holds.
  // The status (a private one when null) counts the keys and ends finished; a cancelled status
  // ends the walk early, the folder type still being added.
  void Fill(Status* status, const DatabaseAccessClient* client);
  // The program of the class's "shell" verb (its default verb, else "open") gets the extension.
  void AddApplicationOfType(const DatabaseRegistryKey& class_key,
                            const std::string& extension,
                            const DatabaseAccessClient* client);
  // The program file of a command line that runs an .EXE, upper-cased and without its folder,
  // quotes and arguments, gets the extension; a command line without ".EXE" adds nothing.
  void AddApplicationFromCommand(const std::string& command_line, const std::string& extension);
  // The description of HKEY_CLASSES_ROOT\Folder read on the first call (through the client of
  // that call), "Folder" when it has none; kept for the life of the process.
  static std::string GetFolderTypeName(const DatabaseAccessClient* client);

  // "DTL1", the types and the applications with their pattern lists. Reading accepts "DTL0" (types
  // only); another tag throws CArchiveException badSchema and leaves the list as it was. Read
  // types replace the held ones; read applications are added to them.
  void Serialize(mfc::CArchive& archive);

 private:
  // The child of `node` with that name, added at its place when missing; null when the insertion
  // fails.
  Node* FindOrAdd(Node& node, const std::string& name);
  // The first position whose child does not compare below `name`.
  std::size_t LowerBound(const Node& node, const std::string& name) const;
  Iterator Find(const Node& node, const std::string& name) const;
  bool AddPatterns(Node& node, const std::string& extensions);
  void Write(mfc::CArchive& archive, const Node& root) const;
  void Read(mfc::CArchive& archive, Node& root);

  ShareableReferenceCounterPtr<StringCompare> compare_;
  Node types_;
  Node applications_;
};

using DocumentTypeListPtr = ShareableReferenceCounterPtr<DocumentTypeList>;

#endif  // ENGINE_FILES_DOCUMENT_TYPE_LIST_H_
