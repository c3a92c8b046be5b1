/*
 * Fills the parameter objects for storages kept in a local file or reached over HTTP. The
 * constructors only store what they are given and touch no file, and the HTTP form builds on the
 * local one.
 */
#include "engine/kyvfile/local_storage_parameters.h"

// Only a mode equal to kReadMode makes IsOpenForReading() true; the mode itself is not kept, so
// other modes cannot be told apart afterwards.
LocalStorageParameters::LocalStorageParameters(const std::string& path,
                                               int mode,
                                               Log* log,
                                               std::int32_t media_kind,
                                               const EncryptedString& password,
                                               const std::string& title,
                                               const std::string& description)
    : StorageParameters(log),
      media_kind_(media_kind),
      path_(path),
      open_for_reading_(mode == kReadMode),
      password_(password),
      title_(title),
      description_(description) {}

// The texts keep their order: text1 is GetText(0) and text5 is GetText(4).
HttpStorageParameters::HttpStorageParameters(const std::string& path,
                                             int mode,
                                             Log* log,
                                             const std::string& text1,
                                             const std::string& text2,
                                             const std::string& text3,
                                             const std::string& text4,
                                             const std::string& text5,
                                             std::int32_t number)
    : LocalStorageParameters(path, mode, log, kSegmented, EncryptedString(), "", ""),
      texts_{text1, text2, text3, text4, text5},
      number_(number) {}
