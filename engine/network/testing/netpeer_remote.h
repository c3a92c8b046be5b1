// What netpeer does over an established connection for the remote storage's tests: the source
// serves its machine through a source-side remote storage and the script protocol; the
// destination reads the source through a destination-side remote storage and prints what it got.
#ifndef ENGINE_NETWORK_TESTING_NETPEER_REMOTE_H_
#define ENGINE_NETWORK_TESTING_NETPEER_REMOTE_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Connection;
class ExecutorThread;
class RemoteStorage;

namespace netpeer {

// The source's serving side, kept while the connection is served.
class RemoteSource {
 public:
  RemoteSource();
  ~RemoteSource();
  // Creates the source storage and advertises the script protocol on `connection`.
  bool Start(Connection* connection);
  // Ends the serving while the connection still exists.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Runs the actions on `connection`, one line of output each, then returns. Actions are separated
// by ';', their fields by '|':
//   list-values|KEY          lines "entry NAME FLAGS" (FLAGS in hex), then "listed N"
//   list-files|FOLDER        the same for a folder
//   read-value|KEY|NAME      "value TYPE HEX" or "error N"
//   read-file|FOLDER|NAME|DESTINATION  applies the file to DESTINATION: "applied ERROR"
//   read-all|FOLDER          reads the data of every file of the folder: "read FILES BYTES
//                            MICROSECONDS"
//   scripts                  "script server|client NAME" for each difference, then
//                            "scripts RESULT" (1 when the comparison succeeded)
void RunRemoteActions(Connection* connection, const std::string& actions);

// Runs each action of ACTIONS (separated by ';') with its fields (separated by '|'); an action
// that `run` does not know (it answers false) prints "unknown ACTION".
using ActionRunner = std::function<bool(const std::vector<std::string>& fields)>;
void ForEachAction(const std::string& actions, const ActionRunner& run);
// Prints one line of output at once.
void Print(const std::string& line);
// Reads the value NAME of KEY through `storage`: "value TYPE HEX" or "error N".
void ReadValue(RemoteStorage& storage, const std::string& key, const std::string& name);
// Compares the executor's compiled scripts with the other machine's: "script server|client
// NAME" for each difference, then "scripts RESULT".
void CompareScripts(ExecutorThread& executor);

}  // namespace netpeer

#endif  // ENGINE_NETWORK_TESTING_NETPEER_REMOTE_H_
