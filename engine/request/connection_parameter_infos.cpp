/*
 * Moves the fields of the connection requests to and from XML. Each Serialize serves both
 * directions, so the order of its statements is also the order in which the fields are written.
 */
#include "engine/request/connection_parameter_infos.h"

#include "engine/dispatch/request_names.h"

using namespace request_names;

void CreateClientParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsLoading())
    archive >> XMLArchive::Tag(kIpAddress) >> address_;
  else
    archive << XMLArchive::Tag(kIpAddress) << address_;
  password_.Serialize(archive);
  SerializeOptional(archive, kTimeOutms, timeout_ms_);
}

void CreateServerParameterInfo::Serialize(XMLArchive& archive) {
  password_.Serialize(archive);
  SerializeOptional(archive, kWait, wait_);
}

void CompareScriptsParameterInfo::Serialize(XMLArchive& archive) {
  SerializeOptional(archive, kScriptDifference, difference_);
}
