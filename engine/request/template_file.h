// TemplateFile: a template on disk. The 128-byte header of TemplateFileMedia, then the object
// table and the objects through one archive (template_objects.h names what sits where).
#ifndef ENGINE_REQUEST_TEMPLATE_FILE_H_
#define ENGINE_REQUEST_TEMPLATE_FILE_H_

#include <cstdint>
#include <string>

#include "engine/request/object_list_file.h"

class TemplateFile : public TObjectListFile {
 public:
  TemplateFile(std::string path, std::uint32_t wanted);
  ~TemplateFile() override;

  // Creates the file and writes its header and an empty table. False with the error kept when
  // the file cannot be made.
  bool OpenForWriting();
  // Opens the file, checks its header (13 when it is not a template this engine reads) and reads
  // the table. False with the error kept.
  bool OpenForReading();
  // Writes the table when storing, then lets the file go; exceptions while letting go are
  // swallowed.
  bool Close() override;

  const std::string& GetPath() const { return path_; }

 private:
  bool Open(bool writing);
  void Release();

  std::string path_;
};

#endif  // ENGINE_REQUEST_TEMPLATE_FILE_H_
