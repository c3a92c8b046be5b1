// The routing address of a registration and of a received block: block type and subscriber id
// (0 for the advertiser of the type).
#ifndef ENGINE_NETWORK_CALLBACK_ADDRESS_H_
#define ENGINE_NETWORK_CALLBACK_ADDRESS_H_

#include <cstdint>

class CallbackAddress {
 public:
  CallbackAddress() = default;
  CallbackAddress(std::int32_t block_type, std::int32_t subscriber_id)
      : block_type_(block_type), subscriber_id_(subscriber_id) {}

  // A new subscription address of `block_type`: ids run 1, 2, 3 ... across the process and are
  // never 0.
  static CallbackAddress Allocate(std::int32_t block_type);

  std::int32_t GetBlockType() const { return block_type_; }
  std::int32_t GetSubscriberId() const { return subscriber_id_; }
  bool IsValid() const { return block_type_ != 0; }
  bool operator==(const CallbackAddress& other) const = default;

 private:
  std::int32_t block_type_ = 0;
  std::int32_t subscriber_id_ = 0;
};

#endif  // ENGINE_NETWORK_CALLBACK_ADDRESS_H_
