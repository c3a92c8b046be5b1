// The common base of every path of the system: one text of components joined by a separator.
// The root rules are virtual, so that a kind of path can give its root a shape of its own (a UNC
// server, a doubled separator, a drive) and the non-virtual operations follow them.
#ifndef SHARED_PATHS_PATH_H_
#define SHARED_PATHS_PATH_H_

#include <cstddef>
#include <string>
#include <utility>

class Path {
 public:
  Path() = default;
  Path(std::string text) : text_(std::move(text)) {}
  Path(const char* text) : text_(text ? text : "") {}
  // first + separator + second, after one separator is taken from each end of each part.
  Path(std::string first, std::string second);
  Path(const Path&) = default;
  Path& operator=(const Path&) = default;
  virtual ~Path() = default;

  // The separator of every path kind of the system.
  static const std::string& Separator();
  // The text the settings commands pass on for an application's path.
  static const std::string& ApplicationPathName();

  virtual int GetDepth() const;
  virtual std::string GetRoot() const;
  virtual void SetRoot(const std::string& root);
  virtual void Append(const std::string& component);
  virtual const std::string& GetSeparator() const;
  virtual std::size_t GetRootLength() const;
  virtual std::size_t GetLastComponentLength() const;
  virtual std::size_t GetRemainderLength() const;

  const std::string& GetString() const { return text_; }
  bool IsEmpty() const { return text_.empty(); }
  std::string GetLastComponent() const;
  std::string GetRemainder() const;
  bool HasRemainder() const { return !GetRemainder().empty(); }
  bool RemoveRoot();
  bool RemoveLastComponent();
  Path GetParent() const;
  // The text with a blank after every separator, for status lines.
  std::string GetSpacedString() const;

 protected:
  std::string text_;
};

// Appends a component for the length of a block.
class ScopedPathComponent {
 public:
  ScopedPathComponent(Path& path, const std::string& component) : path_(path) {
    path_.Append(component);
  }
  ScopedPathComponent(const ScopedPathComponent&) = delete;
  ScopedPathComponent& operator=(const ScopedPathComponent&) = delete;
  ~ScopedPathComponent() { path_.RemoveLastComponent(); }

 private:
  Path& path_;
};

#endif  // SHARED_PATHS_PATH_H_
