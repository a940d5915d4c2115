/*
 * Maps the calling thread's last Windows Sockets error code to a fixed descriptive text. TextOf
 * holds the table as a switch over the numeric codes, and GetSocketErrorText reads WSAGetLastError
 * once and copies the matching text into a std::string. Any code outside the table yields an empty
 * string.
 */
#include "messaging/GetSocketErrorText.h"

#include <winsock2.h>

namespace {

// Every text is a string literal with static storage, so the returned pointer stays valid for the
// life of the program.
const char* TextOf(int code) {
  switch (code) {
    case 10004:
      return "WSAEINTR\tThe (blocking) call was canceled through WSACancelBlockingCall.\t";
    case 10014:
      return "WSAEFAULT\tThe buf parameter is not completely contained in a valid part of the user address space.";
    case 10022:
      return "WSAEINVAL\tThe socket has not been bound with bind, or an unknown flag was specified, or MSG_OOB was specified for a socket with SO_OOBINLINE enabled or (for byte stream sockets only) len was zero or negative.\t";
    case 10035:
      return " WSAEWOULDBLOCK\tThe socket is marked as nonblocking and the receive operation would block.\t";
    case 10036:
      return "WSAEINPROGRESS\tA blocking Windows Sockets 1.1 call is in progress, or the service provider is still processing a callback function.";
    case 10038:
      return " WSAENOTSOCK\tThe descriptor s is not a socket.";
    case 10040:
      return " WSAEMSGSIZE\t\tThe message was too large to fit into the specified buffer and was truncated.";
    case 10045:
      return "WSAEOPNOTSUPP\tMSG_OOB was specified, but the socket is not stream-style such as type SOCK_STREAM, OOB data is not supported in the communication domain associated with this socket, or the socket is unidirectional and supports only send operations.\t";
    case 10050:
      return "WSAENETDOWN\tThe network subsystem has failed.";
    case 10052:
      return " WSAENETRESET\tThe connection has been broken due to the keep-alive activity detecting a failure while the operation was in progress.";
    case 10053:
      return " \tWSAECONNABORTED\tThe virtual circuit was terminated due to a time-out or other failure. The application should close the socket as it is no longer usable.";
    case 10054:
      return "WSAECONNRESET Connection dropped..";
    case 10057:
      return "WSAENOTCONN\tThe socket is not connected.";
    case 10058:
      return "WSAESHUTDOWN\tThe socket has been shut down; it is not possible to receive on a socket after shutdown has been invoked with how set to SD_RECEIVE or SD_BOTH.";
    case 10060:
      return "WSAETIMEDOUT\tThe connection has been dropped because of a network failure or because the peer system failed to respond.\t";
    case 10093:
      return "WSANOTINITIALISED: A successful WSAStartup call must occur before using this function.";

    // Any code without an entry falls here, 0 among them, and gives empty text.
    default:
      return "";
  }
}

}  // namespace

// WSAGetLastError is kept per thread, so this must run on the thread whose socket call failed,
// before another Winsock call there replaces the code.
std::string GetSocketErrorText() {
  // For example, after a dropped connection reports 10054, the result is "WSAECONNRESET Connection
  // dropped..".
  return std::string(TextOf(::WSAGetLastError()));
}
