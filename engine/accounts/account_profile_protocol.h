// The account-profile conversation of a Real-Time migration (block type 10). The destination
// asks the source for its account profile map and tree, for a profile's path and shortcut maps
// and whether it supports a multi-user migration; it tells the source which profile its registry
// reads go to, whether the migration is multi-user and which tree nodes the user checked. The
// source answers from its executor's account profile manager.
#ifndef ENGINE_ACCOUNTS_ACCOUNT_PROFILE_PROTOCOL_H_
#define ENGINE_ACCOUNTS_ACCOUNT_PROFILE_PROTOCOL_H_

#include <memory>
#include <string>

#include "engine/accounts/account_profile_map.h"
#include "engine/accounts/account_profile_tree.h"
#include "engine/network/serial_protocol.h"

class LoadedAccountProfile;

class AccountProfileProtocol : public SerialProtocol {
 public:
  // An unknown id or request, a failed preparation, or a reply that cannot be read.
  static constexpr std::uint32_t kInvalidRequest = 87;

  explicit AccountProfileProtocol(const StatusPtr& status = StatusPtr());
  ~AccountProfileProtocol() override;

  // Asking side; `waiter` hears of the end of the exchange.
  bool RequestMap(const NetworkCommand* waiter, const AccountProfileMapPtr& map);
  bool RequestTree(const NetworkCommand* waiter, const AccountProfileTreePtr& tree);
  // Into the mapping's path map or shortcut map, which must exist.
  bool RequestPathMap(const NetworkCommand* waiter, const AccountProfileMap::Iterator& position);
  bool RequestShortcutMap(const NetworkCommand* waiter,
                          const AccountProfileMap::Iterator& position);
  bool AskSystemSupportsMultiUser(const NetworkCommand* waiter);
  bool GetSupportsMultiUser() const { return supports_multi_user_; }

  // The same, waiting for the answer while the thread's messages flow; true when it came.
  bool FetchMap(const AccountProfileMapPtr& map);
  bool FetchTree(const AccountProfileTreePtr& tree);
  bool FetchPathMap(const AccountProfileMap::Iterator& position);
  bool FetchShortcutMap(const AccountProfileMap::Iterator& position);
  bool FetchSupportsMultiUser();

  // Notifications, sent only when connected: the profile the source's registry reads go to (0,
  // none, unless the mapping is complete), the multi-user flag and a checked tree node.
  bool SendContextSwitch(const AccountProfileMapping* mapping);
  bool SendCurrentOrMulti(bool multi_user);
  bool SendCheck(const std::string& path, bool checked);
  // A check notification for every profile below `node`, on protocols of their own.
  static void SendAccountProfileChecks(const AccountProfileTree::Node& node);

  std::int32_t GetBlockType() const override;
  // Serving side: the context switch and the two notifications; every other code asks for an
  // object.
  void OnRequest(CommandBlock* block) override;
  bool WriteObject(CommandBlock* request, mfc::CArchive& archive, std::uint32_t& error) override;
  void ReadObject(CommandBlock* reply, mfc::CArchive& archive) override;
  void OnError(CommandBlock* block, std::uint32_t error) override;
  // The reply of the request's code; none for a code that has no answer.
  std::unique_ptr<SerialCommandBlock> CreateReplyBlock(CommandBlock* request,
                                                       std::int32_t maximum_block_size,
                                                       std::uint32_t remaining_length,
                                                       std::uint32_t total_length,
                                                       std::uint32_t error) override;

 protected:
  const char* GetClassName() const override { return "AccountProfileProtocol"; }

 private:
  bool SendNotification(CommandBlock& block);
  // Waits for the end of an exchange that was sent; true without an error.
  bool AwaitReply(bool sent);
  void SwitchContext(std::int32_t id);
  void SetCurrentOrMulti(bool multi_user);
  void Check(const std::string& path, bool checked);

  std::unique_ptr<LoadedAccountProfile> loaded_profile_;
  AccountProfileMapPtr map_;
  AccountProfileMap::Iterator position_;
  AccountProfileTreePtr tree_;
  bool supports_multi_user_ = false;
};

#endif  // ENGINE_ACCOUNTS_ACCOUNT_PROFILE_PROTOCOL_H_
