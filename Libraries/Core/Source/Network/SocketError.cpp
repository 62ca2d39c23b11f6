/*
 * Translates errno values into the 10000-based numbers that the socket code compares against, and
 * those numbers into printable texts. The table is needed because errno values differ between
 * platforms: on Linux EAGAIN is 11 but has to become 10035, the value of kErrorWouldBlock.
 */
#include "Network/SocketError.h"

#include <cerrno>

namespace Orvex {
namespace Network {

int SocketErrorFromErrno(int e) {
  struct Entry {
    int errnoValue;
    int error;
  };
  static const Entry table[] = {
      {EINTR, 10004},          {EBADF, 10009},         {EACCES, 10013},       {EFAULT, 10014},
      {EINVAL, 10022},         {EMFILE, 10024},        {EAGAIN, 10035},       {EWOULDBLOCK, 10035},
      {EINPROGRESS, 10036},    {EALREADY, 10037},      {ENOTSOCK, 10038},     {EDESTADDRREQ, 10039},
      {EMSGSIZE, 10040},       {EPROTOTYPE, 10041},    {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043},
      {EOPNOTSUPP, 10045},     {EAFNOSUPPORT, 10047},  {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},
      {ENETDOWN, 10050},       {ENETUNREACH, 10051},   {ENETRESET, 10052},    {ECONNABORTED, 10053},
      {ECONNRESET, 10054},     {ENOBUFS, 10055},       {EISCONN, 10056},      {ENOTCONN, 10057},
      {EPIPE, 10058},          {ESHUTDOWN, 10058},     {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061},
      {EHOSTDOWN, 10064},      {EHOSTUNREACH, 10065},
  };
  for (const Entry& entry : table)
    if (entry.errnoValue == e) return entry.error;
  // Unlisted values are only shifted, so 5 becomes 10005.
  return 10000 + e;
}

// Call this right after the failing socket call, since later library calls may change errno.
int LastSocketError() { return SocketErrorFromErrno(errno); }

const char* SocketErrorText(int error) {
  switch (error) {
    case 10004:
      return "The (blocking) call was canceled via WSACancelBlockingCall.";
    case 10014:
      return "The Windows Sockets implementation was unable to allocated needed resources for its internal "
             "operations, or the readfds, writefds, exceptfds, or timeval parameters are not part of the user "
             "address space.";
    case 10022:
      return "The timeout value is not valid, or all three descriptor parameters were NULL.";
    case 10036:
      return "A blocking Windows Sockets 1.1 call is in progress, or the service provider is still processing a "
             "callback function.";
    case 10038:
      return "One of the descriptor sets contains an entry which is not a socket.";
    case 10050:
      return "The network subsystem has failed.";
    case 10093:
      return "A successful WSAStartup must occur before using this API.";
    default:
      // Many numbers from the table end here, 10054 for a reset connection among them.
      return "Unknown.";
  }
}

}  // namespace Network
}  // namespace Orvex
