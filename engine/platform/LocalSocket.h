#pragma once

#include <cstddef>
#include <vector>

namespace engine
{
namespace localsocket
{

// The debug console's sockets: a TCP listener bound to 127.0.0.1 only, its clients, and a pipe that wakes the
// thread waiting on them. Descriptors are plain ints (-1: none) and close on exec.

// Listens on 127.0.0.1:port (0: any free port); the bound port in *boundPort. -1 on failure (logged).
int listenOnLoopback(int port, int* boundPort);
// The next waiting client, with send and receive timeouts of `timeoutSeconds`; -1 when there is none.
int acceptClient(int listener, int timeoutSeconds);
constexpr long kInterrupted = -2; // a signal came first: try again
constexpr long kTimedOut = -3;    // nothing arrived within the client's timeout
// Bytes read, 0 at the end of the stream, kInterrupted, kTimedOut, or -1 when the connection broke.
long receive(int socket, char* buffer, size_t size);
// Sends everything (retrying interrupted calls, never raising SIGPIPE); false once the peer stops taking it.
bool sendAll(int socket, const char* data, size_t size);
void closeSocket(int socket);

// A non-blocking pipe: wake() from any thread makes waitReadable return; drain() empties it.
bool makeWakePipe(int* readEnd, int* writeEnd);
void wake(int writeEnd);
void drain(int readEnd);

// Waits up to `timeoutMilliseconds` for input on any of `sockets`; ready[i] says which have some (or are
// closed). False only when waiting failed (logged); a signal counts as a timeout.
bool waitReadable(const std::vector<int>& sockets, std::vector<bool>& ready, int timeoutMilliseconds);

} // namespace localsocket
} // namespace engine
