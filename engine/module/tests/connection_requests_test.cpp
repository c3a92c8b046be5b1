// "CreateServer", "CreateClient" and "CompareScripts" as a client sends them to the engine of one
// machine: the refusals, a connection to where no engine listens, and how a connection that did
// not stand is reported.
#include <gtest/gtest.h>

#include <string>

#include "engine/module/tests/engine_client.h"
#include "engine/module/tests/handlers/test_requests.h"
#include "engine/network/machine.h"
#include "engine/request/migration/refused_connection_error.h"
#include "engine/request/parameter_info.h"
#include "platform/net/machine_network.h"

namespace engine_client {
namespace {

using ConnectionRequestsTest = EngineClientTest;

TEST_F(ConnectionRequestsTest, RefusalsAreFaults) {
  // The last two columns are whether the engine is migrating first and the fault code expected.
  // Each row gets a new engine, which is why CompareScripts finds no executor. The migrating
  // CreateClient row carries an address, so that the 87 for a missing one cannot come in place of
  // the 170.
  ExpectRefusals({
      {"no address", "CreateClient", "<Password>vkWS2ZOU5cg=</Password>", false, "87"},
      {"unreadable password", "CreateServer", "<Password>not base64!</Password>", false, "87"},
      {"connect while migrating", "CreateClient", "<IpAddress>127.0.0.1</IpAddress>", true, "170"},
      {"serve while migrating", "CreateServer", "", true, "170"},
      {"compare without an executor", "CompareScripts", "", false, "5023"},
  });
}

TEST_F(ConnectionRequestsTest, AConnectionWhereNoEngineListensIsASocketErrorAndLeavesNoExecutor) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  // The engine had an executor, which the request replaces.
  ASSERT_FALSE(Ask(engine.Get(), Request(test_requests::kSetExecutor,
                                         "<Exists>true</Exists><Migratable>true</Migratable>"
                                         "<Client>true</Client><MultiUser>false</MultiUser>"
                                         "<Migrating>false</Migrating>"))
                   .IsFault());
  // The machine's own address refuses a connection at once when nothing listens there, so the test
  // needs no second machine.
  const std::string own_address = win::net::DottedText(win::net::MachineAddress());
  Reply reply =
      Ask(engine.Get(), Request("CreateClient", "<IpAddress>" + own_address +
                                                    "</IpAddress><TimeOutms>500</TimeOutms>"));
  ASSERT_TRUE(reply.IsFault());
  EXPECT_EQ(reply.FaultString(), "SocketError");
  EXPECT_EQ(reply.FaultCode(), "10061");
  // This request needs an executor. It gets 5023, the code CompareScripts gives without one, so
  // the failed connection has removed the executor set above.
  Reply next = Ask(engine.Get(), Request(test_requests::kMigratableNotServer, "<Value>1</Value>"));
  ASSERT_TRUE(next.IsFault());
  EXPECT_EQ(next.FaultCode(), "5023");
}

TEST(RefusedConnectionErrorTest, EachConnectionResultHasItsFault) {
  struct Case {
    const char* name;
    bool machine;
    std::int32_t result;
    int socket_error;
    const char* fault_string;
    std::int32_t code;
  };
  // With a machine its own result decides: 10061 passes through as the code, while kInvalidVersion
  // becomes 6. Without one the code is the socket error, 10050, or kConnectionLost when that is 0
  // too.
  const Case cases[] = {
      {"incorrect password", true, Machine::kIncorrectPassword, 0,
       "Unable to update the password. The value provided as the current password is "
       "incorrect. ",
       1323},
      {"password required", true, Machine::kPasswordRequired, 0,
       "The specified network password is not correct. ", 86},
      {"refused", true, 10061, 0, "SocketError", 10061},
      {"invalid version", true, Machine::kInvalidVersion, 0, "SocketError", 6},
      {"no machine, a socket error met", false, 0, 10050, "SocketError", 10050},
      {"no machine, no error", false, 0, 0, "SocketError", Machine::kConnectionLost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built for every row, but the rows without a machine pass null below and leave it unused.
    Machine machine("SOURCE-PC", "\x06", OperatingSystemInfo(), c.result);
    const ParameterErrorInfo error =
        RefusedConnectionError(c.machine ? &machine : nullptr, c.socket_error);
    EXPECT_EQ(error.GetFaultString(), c.fault_string);
    EXPECT_EQ(error.GetErrorCode(), c.code);
  }
}

}  // namespace
}  // namespace engine_client
