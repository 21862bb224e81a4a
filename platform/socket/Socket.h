// TCP sockets over IPv4: our stand-in for the WinSock 1.1 calls that the
// socket layer (net/socket) makes.
//
// The calls keep WinSock's shape where the socket layer depends on it: a
// SOCKET handle with INVALID_SOCKET, SOCKET_ERROR results, the WSA error
// numbers behind WSAGetLastError, and shutdown directions 0..2. Addresses are
// passed as IPv4 numbers in host byte order plus a port, so no system header
// leaks out of this file.
//
// Differences from WinSock that the layer above relies on:
//  - send never raises SIGPIPE and never waits: what the system cannot take
//    at once is reported (partly sent, or WSAEWOULDBLOCK) and stays with the
//    caller;
//  - recv never waits either (the poll thread calls it only after the socket
//    was reported readable, but a readable report can go stale);
//  - a listening socket never waits in accept;
//  - every socket is made with SO_REUSEADDR, so a port can be listened on
//    again at once after its connections were reset (as on Windows);
//  - readiness is asked with poll(2), so there is no FD_SETSIZE limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/core/wintypes.h"

using SOCKET = std::intptr_t;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

// WinSock error numbers (the values the socket layer compares).
constexpr int WSAEINTR = 10004;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAHOST_NOT_FOUND = 11001;
// Any system error without a WinSock counterpart.
constexpr int WSAEOTHER = 10000;

// Directions of shutdown.
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

namespace tove_winsock {

// Library start and end. Linux sockets need neither: both succeed (0) and do
// nothing; the socket layer still counts its users around them.
int WSAStartup(WORD version);
int WSACleanup();

// The error of the last failing call made by this thread (0 when none).
int WSAGetLastError();

// A new IPv4 stream socket (close-on-exec, SO_REUSEADDR), or INVALID_SOCKET.
SOCKET socket();

// Binds to address:port (host byte order; address 0 = any).
// 0 or SOCKET_ERROR.
int bind(SOCKET s, std::uint32_t address, int port);

// Starts listening (the socket becomes non-waiting for accept).
int listen(SOCKET s, int backlog);

// Takes one waiting connection. The peer's address and port (host byte order)
// are stored when the pointers are not null. INVALID_SOCKET (with
// WSAEWOULDBLOCK) when none is waiting.
SOCKET accept(SOCKET s, std::uint32_t* address, int* port);

// Connects to address:port and waits until the system has made or refused
// the connection. 0 or SOCKET_ERROR. Address 0 is refused (WSAEADDRNOTAVAIL)
// as WinSock does; Linux would take it as this machine.
//
// The machine's outgoing address: when $TOVE_OUTGOING_ADDRESS holds a dotted
// IPv4 address, both connects send from it (a machine with several
// addresses chooses the one its peers know it by; on one machine, loopback
// addresses 127.0.0.x stand for different players). A value that is not an
// address, or one this machine does not have, fails the connect
// (WSAEADDRNOTAVAIL) rather than send from another address.
int connect(SOCKET s, std::uint32_t address, int port);

// connect with a bound: gives up after timeoutMs (WSAETIMEDOUT), or as soon
// as keepWaiting, asked about every 20 ms while the connection is being made,
// returns false (WSAEINTR). A socket that gave up is of no further use: close
// it. 0 or SOCKET_ERROR; the socket waits in recv / send as before after it.
int connect_bounded(SOCKET s, std::uint32_t address, int port, int timeoutMs,
                    const std::function<bool()>& keepWaiting);

// Hands up to length bytes to the system without waiting and without SIGPIPE.
// Returns the number taken (1..length), or SOCKET_ERROR: WSAEWOULDBLOCK when
// the system's buffer is full, WSAECONNRESET / WSAESHUTDOWN / ... when the
// connection is gone.
int send(SOCKET s, const void* data, std::size_t length);

// Reads up to length bytes without waiting. Returns the number read, 0 at the
// end of the stream, or SOCKET_ERROR (WSAEWOULDBLOCK when nothing waits,
// WSAECONNRESET after a reset).
int recv(SOCKET s, void* buffer, std::size_t length);

// Shuts down one or both directions (SD_RECEIVE, SD_SEND, SD_BOTH).
int shutdown(SOCKET s, int how);

// Releases the handle. 0 or SOCKET_ERROR.
int closesocket(SOCKET s);

// SO_LINGER: with on and 0 seconds, closesocket drops unsent data and resets
// the connection (a "hard close").
int setlinger(SOCKET s, bool on, int seconds);

// Readiness, asked without waiting: a combination of kReadable and kWritable,
// 0 when neither, or SOCKET_ERROR for a handle that cannot be polled.
// Readable also covers what select reports as readable: a waiting connection
// on a listening socket, the end of the stream, a reset.
constexpr int kReadable = 1;
constexpr int kWritable = 2;
int poll(SOCKET s);

// The local port the socket is bound to (host byte order), or -1.
int localport(SOCKET s);

// Dotted IPv4 text (the forms inet_addr takes: "a.b.c.d", also "a.b.c",
// "a.b", "a" and octal or hexadecimal parts) to an address in host byte
// order. False when the text is not such an address.
bool inet_addr(const char* text, std::uint32_t* address);

// Looks the name up (hosts file, DNS) and gives its first IPv4 address in host
// byte order. False when it has none.
bool gethostbyname(const char* name, std::uint32_t* address);

// gethostbyname with a bound: the system's look-up (which waits for name
// servers as long as they take, and cannot be interrupted) runs on a thread
// of its own, and this call waits at most timeoutMs for it (false,
// WSAETIMEDOUT) and asks keepWaiting every 20 ms (false from it: false,
// WSAEINTR). A look-up given up on ends by itself and its answer is dropped.
// timeoutMs 0 and no keepWaiting: gethostbyname as it is.
bool gethostbyname_bounded(const char* name, std::uint32_t* address, int timeoutMs,
                           const std::function<bool()>& keepWaiting);

// The look-up behind both calls above: the name to its first IPv4 address
// (host byte order), false when it has none. Tests put a stand-in for the
// system's name service here (a name server that never answers); an empty
// function puts the system's look-up back. Look-ups already running keep
// the one they started with.
using NameLookup = std::function<bool(const char* name, std::uint32_t* address)>;
void set_name_lookup(NameLookup lookup);

}  // namespace tove_winsock
