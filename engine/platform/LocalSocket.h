#pragma once

#include <cstddef>
#include <vector>

namespace engine
{
namespace localsocket
{

// The debug console's sockets: a TCP listener bound to 127.0.0.1 only, its clients, and a pipe that wakes the
// thread waiting on them; and a stream socket named in a folder, for the processes of one user. Descriptors
// are plain ints (-1: none) and close on exec.

// Listens on 127.0.0.1:port (0: any free port); the bound port in *boundPort. -1 on failure (logged).
int listenOnLoopback(int port, int* boundPort);
// Listens on the socket `name` in the folder open as `folderFd` (named through /proc/self/fd, so that no
// length of the folder's path matters), never blocking; -1 on failure (logged), e.g. when the name is taken.
int listenInFolder(int folderFd, const char* name);
// Connects to that socket, never blocking (the connection may still be under way when it returns); -1 on
// failure with errno telling why (ENOENT, ECONNREFUSED: nothing listens there).
int connectInFolder(int folderFd, const char* name);
// Whether the peer of a connected socket runs as this process's user.
bool peerIsSameUser(int socket);
// The next waiting client, its socket never blocking; -1 when there is none.
int acceptClient(int listener);
constexpr long kInterrupted = -2; // a signal came first: try again
constexpr long kWouldBlock = -3;  // nothing to read yet
// Bytes read, 0 at the end of the stream, kInterrupted, kWouldBlock, or -1 when the connection broke.
long receive(int socket, char* buffer, size_t size);
// Sends what the socket takes now (retrying interrupted calls, never raising SIGPIPE): the bytes taken, 0
// when it takes none, -1 once the peer is gone.
long sendSome(int socket, const char* data, size_t size);
void closeSocket(int socket);

// A non-blocking pipe: wake() from any thread makes waitReady return; drain() empties it.
bool makeWakePipe(int* readEnd, int* writeEnd);
void wake(int writeEnd);
void drain(int readEnd);

struct PollEntry
{
    int socket = -1;
    bool read = false;  // wait for input
    bool write = false; // wait for room to send
    // Set by waitReady; a closed or failed socket counts as both, so that the next call says what happened.
    bool readable = false;
    bool writable = false;
};

// Waits up to `timeoutMilliseconds` until one of the entries is ready as it asks. False only when waiting
// failed (logged); a signal counts as a timeout.
bool waitReady(std::vector<PollEntry>& entries, int timeoutMilliseconds);

} // namespace localsocket
} // namespace engine
