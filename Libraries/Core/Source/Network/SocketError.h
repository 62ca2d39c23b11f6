#pragma once
// Socket error numbers in the numbering the error texts use (10000 plus the
// classic BSD number), mapped from errno.

namespace Orvex {
namespace Network {

constexpr int kErrorWouldBlock = 10035;

// The error number of the last failed socket call of this thread.
int LastSocketError();
int SocketErrorFromErrno(int errnoValue);
// The text printed for a receive error.
const char* SocketErrorText(int error);

}  // namespace Network
}  // namespace Orvex
