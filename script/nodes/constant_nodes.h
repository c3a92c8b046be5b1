// Keywords for operating systems, overwrite modes and registry value types: leaves that yield
// a fixed integer and dump their keyword.
#ifndef SCRIPT_NODES_CONSTANT_NODES_H_
#define SCRIPT_NODES_CONSTANT_NODES_H_

#include "script/nodes/expression_nodes.h"

namespace script {

// The numbers GetPlatform answers.
VRNL_SCRIPT_CONSTANT_NODE(Win95Node, "WIN95", 0)
VRNL_SCRIPT_CONSTANT_NODE(Win98Node, "WIN98", 1)
VRNL_SCRIPT_CONSTANT_NODE(WinNtNode, "WINNT", 2)
VRNL_SCRIPT_CONSTANT_NODE(Win2000Node, "WIN2000", 3)
VRNL_SCRIPT_CONSTANT_NODE(WinMeNode, "WINME", 4)
VRNL_SCRIPT_CONSTANT_NODE(WinXPNode, "WINXP", 5)

// The flags of ApplyFile and ApplyDirectory.
VRNL_SCRIPT_CONSTANT_NODE(NeverOverwriteNode, "NEVER", 0)
VRNL_SCRIPT_CONSTANT_NODE(WhenNewerOverwriteNode, "NEWER", 1)
VRNL_SCRIPT_CONSTANT_NODE(AlwaysOverwriteNode, "ALWAYS", 2)

// Registry value types, as SetValue takes them.
VRNL_SCRIPT_CONSTANT_NODE(StringTypeNode, "STRING", 1)
VRNL_SCRIPT_CONSTANT_NODE(ExpandStringType, "EXPAND_STRING", 2)
VRNL_SCRIPT_CONSTANT_NODE(BinaryTypeNode, "BINARY", 3)
VRNL_SCRIPT_CONSTANT_NODE(DwordTypeNode, "DWORD", 4)
VRNL_SCRIPT_CONSTANT_NODE(LittleEndianTypeNode, "DWORD_LITTLE_ENDIAN", 4)
VRNL_SCRIPT_CONSTANT_NODE(BigEndianTypeNode, "DWORD_BIG_ENDIAN", 5)
VRNL_SCRIPT_CONSTANT_NODE(SymbolicLinkTypeNode, "SYMBOLIC_LINK", 6)
VRNL_SCRIPT_CONSTANT_NODE(MultiStringType, "MULTI_STRING", 7)
VRNL_SCRIPT_CONSTANT_NODE(ResourceListTypeNode, "RESOURCE_LIST", 8)
VRNL_SCRIPT_CONSTANT_NODE(FullResourceDescTypeNode, "FULL_RESOURCE_DESCRIPTOR", 9)
VRNL_SCRIPT_CONSTANT_NODE(ResourceReqListTypeNode, "RESOURCE_REQUIREMENTS_LIST", 10)

}  // namespace script

#endif  // SCRIPT_NODES_CONSTANT_NODES_H_
