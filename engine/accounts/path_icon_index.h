// The icon of a path in an image list, as the destination lists show it: a drive root by the
// kind of its volume, any other path as a folder, unless the caller names a file or special
// folder.
#ifndef ENGINE_ACCOUNTS_PATH_ICON_INDEX_H_
#define ENGINE_ACCOUNTS_PATH_ICON_INDEX_H_

class FileKYV;
class FilePath;
class KYVImageList;

// `type` is a file record type code; with an empty path it is taken as it is (a drive choice's
// volume kind). A root of a drive the machine lacks counts as a network drive.
int GetPathIconIndex(int type, const FilePath& path, KYVImageList& images);
// The icon of `record` as if it lay at `path`: its kind's icon, or for a file or special folder
// the icon of the file at `path`. Negative when there is none.
int GetRecordIconIndex(const FileKYV& record, const FilePath& path, KYVImageList& images);

#endif  // ENGINE_ACCOUNTS_PATH_ICON_INDEX_H_
