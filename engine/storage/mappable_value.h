// Registry, INI and environment data whose embedded drive paths are mapped from the source
// machine's layout to the destination's when a value is stored or applied mapped. Each kind
// finds its texts in the data (one text, a list of texts, or texts in UTF-16 or ANSI inside
// binary data), hands every drive-path segment to the path map and rebuilds the data.
#ifndef ENGINE_STORAGE_MAPPABLE_VALUE_H_
#define ENGINE_STORAGE_MAPPABLE_VALUE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PathMap;
class RegistryValue;

class MappableValue {
 public:
  explicit MappableValue(const RegistryValue& value);
  MappableValue(const void* data, std::uint32_t size, std::uint32_t type, std::string name);
  MappableValue(const MappableValue&) = default;
  MappableValue& operator=(const MappableValue&) = default;
  virtual ~MappableValue() = default;

  virtual bool HasMappablePaths() { return false; }
  virtual void MapPaths(PathMap& /*map*/, const std::string& /*delimiters*/, bool /*short_path*/) {}

  // A value of the kind its type asks for, already mapped.
  static std::unique_ptr<MappableValue> Create(const RegistryValue& value,
                                               PathMap& map,
                                               const std::string& delimiters,
                                               bool short_path);
  static std::unique_ptr<MappableValue> Create(const void* data,
                                               std::uint32_t size,
                                               std::uint32_t type,
                                               const std::string& name,
                                               PathMap& map,
                                               const std::string& delimiters,
                                               bool short_path);

  // Each drive-path segment of `text` (from a letter followed by ":\" or "?\" up to the next
  // one) goes through the path map, except where the letter ends the word "FILE"; a "?" after
  // the drive letter is kept.
  static void MapText(std::string& text,
                      PathMap& map,
                      const std::string& delimiters,
                      bool short_path);
  // A letter followed by ":\" or "?\".
  static bool HoldsDrivePath(const std::string& text);

  void SetData(const void* data, std::uint32_t size);
  void Append(const void* data, std::uint32_t size);
  void Clear();

  const std::uint8_t* GetData() const { return data_.empty() ? nullptr : data_.data(); }
  std::uint32_t GetSize() const { return static_cast<std::uint32_t>(data_.size()); }
  const std::string& GetName() const { return name_; }
  std::uint32_t GetType() const { return type_; }
  RegistryValue ToRegistryValue() const;

 protected:
  // The texts of the data, each ended by its zero (or the end of the data).
  std::vector<std::string> AnsiTexts() const;
  // Every text mapped and written back with its zero.
  void MapAnsiTexts(PathMap& map, const std::string& delimiters, bool short_path);

 private:
  std::vector<std::uint8_t> data_;
  std::string name_;
  std::uint32_t type_;
};

// REG_SZ and REG_EXPAND_SZ: one zero-terminated text.
class StringValue : public MappableValue {
 public:
  using MappableValue::MappableValue;
  bool HasMappablePaths() override;
  void MapPaths(PathMap& map, const std::string& delimiters, bool short_path) override;
};

// REG_MULTI_SZ: a run of zero-terminated texts, the list's empty text included.
class MultiStringValue : public MappableValue {
 public:
  using MappableValue::MappableValue;
  bool HasMappablePaths() override;
  void MapPaths(PathMap& map, const std::string& delimiters, bool short_path) override;
};

// REG_BINARY: zero-terminated UTF-16 texts, or else zero-terminated ANSI texts; the data keeps
// the form in which the paths were found. UTF-16 text the code page cannot hold stays as it is.
class BinaryValue : public MappableValue {
 public:
  using MappableValue::MappableValue;
  bool HasMappablePaths() override;
  void MapPaths(PathMap& map, const std::string& delimiters, bool short_path) override;
  bool IsWide() const { return wide_; }

 private:
  // The UTF-16 texts of the data, each with its length in UTF-16 units (without the zero).
  std::vector<std::u16string> WideTexts() const;

  bool wide_ = false;
};

#endif  // ENGINE_STORAGE_MAPPABLE_VALUE_H_
