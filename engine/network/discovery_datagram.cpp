/*
 * Builds the request and reply blocks engines find each other with, and sorts received datagrams
 * by what they mean to discovery. Reading goes through the block factory first, so the later
 * checks on type, kind and network version see only blocks that passed its validity check. Only a
 * request or reply of this engine's network version is handed on with its block.
 */
#include "engine/network/discovery_datagram.h"

#include "engine/network/command_block.h"
#include "engine/network/command_block_factory.h"
#include "engine/network/machine.h"
#include "engine/network/machine_info_command_block.h"
#include "engine/network/network_globals.h"
#include "shared/time/operating_system_info.h"

std::int32_t GetBroadcastBufferSize() {
  return kBroadcastBufferSize;
}

MachineInfoCommandBlock MakeDiscoveryRequest() {
  return MachineInfoCommandBlock(
      static_cast<std::uint16_t>(MachineInfoCommandBlock::kMachineConnectionRequest),
      GetNetworkVersion(), MachineInfoCommandBlock::kAskingRole, GetLocalUserName(),
      GetLocalComputerName(), GetRegisteredOrganization(), OperatingSystemInfo().GetVersionInfo(),
      {}, {}, 0);
}

MachineInfoCommandBlock MakeDiscoveryReply(ExecutorRole executor) {
  const std::uint32_t role = executor == ExecutorRole::kDestination
                                 ? MachineInfoCommandBlock::kAskingRole
                                 : MachineInfoCommandBlock::kServingRole;
  return MachineInfoCommandBlock::ThisMachineReply(role);
}

ReceivedDatagram ReadDiscoveryDatagram(std::uint8_t* buffer, std::int32_t length) {
  // No check result is asked for, so a malformed buffer and a dropped type both end as kNoBlock.
  std::unique_ptr<CommandBlock> block =
      CommandBlockFactory::Instance().CreateCommandBlock(buffer, length);
  if (!block)
    return {DatagramCheck::kNoBlock, nullptr};
  if (block->GetType() != kMachineInfoBlock)
    return {DatagramCheck::kOtherBlock, nullptr};
  // For a moment both pointers hold the same object. If the cast gives null, `block` still owns it
  // and frees it; otherwise release() below must come before any return, or it would be deleted
  // twice.
  std::unique_ptr<MachineInfoCommandBlock> info(
      dynamic_cast<MachineInfoCommandBlock*>(block.get()));
  if (!info)
    return {DatagramCheck::kOtherBlock, nullptr};
  block.release();
  const std::int32_t kind = info->GetKind();
  if ((kind != kRequestKind && kind != kReplyKind) ||
      info->GetNetworkVersion() != GetNetworkVersion())
    return {DatagramCheck::kUnexpectedVersion, nullptr};
  const DatagramCheck check =
      kind == kRequestKind ? DatagramCheck::kRequest : DatagramCheck::kReply;
  return {check, std::move(info)};
}
