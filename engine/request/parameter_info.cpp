/*
 * Builds fault information from a system error, and moves the one required "Path" element through
 * an archive in either direction.
 */
#include "engine/request/parameter_info.h"

ParameterErrorInfo::ParameterErrorInfo(const SystemError& error)
    : fault_string_(error.Message()), error_code_(static_cast<std::int32_t>(error.GetError())) {}

void PathParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsLoading())
    archive >> XMLArchive::Tag("Path") >> path_;
  else
    archive << XMLArchive::Tag("Path") << path_;
}
