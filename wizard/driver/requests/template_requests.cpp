/*
 * Names the LoadTemplate method at construction; the request stays incomplete until SetPath has
 * added the template's path.
 */
#include "wizard/driver/requests/template_requests.h"

#include "engine/dispatch/request_names.h"

using namespace request_names;

LoadTemplateRequest::LoadTemplateRequest() : MethodRequestPackage(kLoadTemplate) {}

bool LoadTemplateRequest::IsRequestComplete() const {
  return HasMethod() && HasRequestValue(kPath);
}

void LoadTemplateRequest::SetPath(const std::string& path) {
  AddText(kPath, path);
}
