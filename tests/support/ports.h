#pragma once

namespace xelvantis::test {

// A loopback port that nothing listens on, for a server that cannot pick its own. No other test
// gets the same port while this process lives, and no outgoing connection takes it.
int FreePort();

// Whether some process listens on the TCP port. Makes no connection.
bool IsListening(int port);

}  // namespace xelvantis::test
