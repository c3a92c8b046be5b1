// KYVFileProperties: the two texts of a template's file-properties record.
#ifndef ENGINE_KYVFILE_KYV_FILE_PROPERTIES_H_
#define ENGINE_KYVFILE_KYV_FILE_PROPERTIES_H_

#include <string>

namespace mfc {
class CArchive;
}  // namespace mfc

class KYVFileProperties {
 public:
  KYVFileProperties() = default;
  KYVFileProperties(std::string first, std::string second)
      : first_(std::move(first)), second_(std::move(second)) {}
  virtual ~KYVFileProperties() = default;

  // The first text, then the second, in the archive's text form.
  virtual void Serialize(mfc::CArchive& archive);

  const std::string& GetFirst() const { return first_; }
  const std::string& GetSecond() const { return second_; }

 private:
  std::string first_;
  std::string second_;
};

// Holds the properties read from a template.
class KYVFilePropertiesMgr {
 public:
  KYVFileProperties& GetProperties() { return properties_; }

 private:
  KYVFileProperties properties_;
};

#endif  // ENGINE_KYVFILE_KYV_FILE_PROPERTIES_H_
