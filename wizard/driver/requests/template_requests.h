// "LoadTemplate": the engine takes the migration's selections from a template file.
#ifndef WIZARD_DRIVER_REQUESTS_TEMPLATE_REQUESTS_H_
#define WIZARD_DRIVER_REQUESTS_TEMPLATE_REQUESTS_H_

#include <string>

#include "wizard/driver/kyv_engine_request_package.h"

class LoadTemplateRequest : public MethodRequestPackage {
 public:
  LoadTemplateRequest();

  bool IsRequestComplete() const override;

  void SetPath(const std::string& path);
};

#endif  // WIZARD_DRIVER_REQUESTS_TEMPLATE_REQUESTS_H_
