// What the options server's classes ask of their module.
#ifndef SERVERS_OPTIONS_XML_ACCESS_MODULE_H_
#define SERVERS_OPTIONS_XML_ACCESS_MODULE_H_

#include <string>

// The Windows path of the server library itself.
std::string XMLAccessModulePath();

#endif  // SERVERS_OPTIONS_XML_ACCESS_MODULE_H_
