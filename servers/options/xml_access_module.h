// What the options server's classes ask of their module.
#ifndef SERVERS_OPTIONS_XML_ACCESS_MODULE_H_
#define SERVERS_OPTIONS_XML_ACCESS_MODULE_H_

#include <string>

// The Windows path of the server library itself.
std::string XMLAccessModulePath();

// A text of the server's string table; empty when the table has no such text.
std::string XMLAccessString(unsigned id);

// The string holding the encoding that new options files declare.
inline constexpr unsigned kEncodingStringId = 103;

#endif  // SERVERS_OPTIONS_XML_ACCESS_MODULE_H_
