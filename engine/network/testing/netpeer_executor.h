// What a netpeer destination does through its own executor: the destination executor of a
// Real-Time migration, made over the connected source machine, asks the source for its path
// map, a settings tree and registry values, and prints what it got.
#ifndef ENGINE_NETWORK_TESTING_NETPEER_EXECUTOR_H_
#define ENGINE_NETWORK_TESTING_NETPEER_EXECUTOR_H_

#include <string>

#include "engine/network/machine.h"

namespace netpeer {

// Makes the destination executor over `source` and runs the actions, one or more lines of output
// each. Actions are separated by ';', their fields by '|':
//   path-map              "mapping ID SOURCE|DESTINATION" for each mapping of the fetched map
//                         and the maps chained to it, then "mappings N"
//   tree|KIND             "item PATH" for each item of the source's tree of KIND (0 System,
//                         1 Application) in pre-order, then "items N ERROR"
//   read-value|KEY|NAME   through the executor's storage: "value TYPE HEX" or "error N"
//   scripts               compares the compiled scripts of both machines, as netpeer_remote.h
//   detect|KIND           has the source detect its tree of KIND: "detected REPLIES LAST-MORE
//                         FINISHED ERROR" (the snapshots, the more flag of the last, whether the
//                         watched status ended finished)
//   images                "images COUNT ERROR": the source executor's file image list
//   account-map           "account-map COUNT ERROR HEX": the source's account profile map, as
//                         its "APMp" record written again here
//   account-tree          "account-tree ERROR HEX": the source's account profile tree, likewise
//   account-profiles      "profile ID SOURCE -> DESTINATION" for each mapping of the executor's
//                         account profile map (the source's, completed here)
//   account-request|CODE  "request CODE ERROR": a bare block-10 request of that code
//   multi-user            "multi-user FIRST SECOND": SystemSupportsMultiUser asked twice
//   profile-maps|ID       "profile-maps ID FOLDERS ERROR SHORTCUTS ERROR" of the source's maps of
//                         that profile, then "profile-folder SOURCE" for each folder mapping
//   profile-prepare|ID    prepares that profile of the executor's map: "prepared ID RESULT
//                         DESTINATION SHORTCUTS", then "prepared-folder SOURCE|DESTINATION" for
//                         each folder mapping of its path map
//   profile-switch|ID     the executor's storage reads that profile of its map (0: none) on the
//                         source: "switched ID SENT"
//   guided|PATH           selects PATH of the guided-migration tree (fetched with tree|2) and has
//                         the source make its scripts: "guided-start", then "guided RESULT
//                         CANCELLED"
// Prints "executor 0" when no executor can be made.
void RunExecutorActions(const MachinePtr& source, const std::string& actions);

}  // namespace netpeer

#endif  // ENGINE_NETWORK_TESTING_NETPEER_EXECUTOR_H_
