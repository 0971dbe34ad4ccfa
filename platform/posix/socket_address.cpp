// NumericHostText and SocketFamilyIPv4 on POSIX sockets.
#include "platform/socket_address.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

int SocketFamilyIPv4() { return AF_INET; }

bool NumericHostText(const struct sockaddr* pAddress, size_t nAddressLength, char* szText, size_t nTextSize) {
  // A smaller size could wrap around in the subtraction for the brackets below.
  if (pAddress == nullptr || nTextSize < 3) return false;
  bool bIPv6 = pAddress->sa_family == AF_INET6;
  // Starting one byte in leaves room for the opening bracket without moving the text.
  char* pszHost = bIPv6 ? szText + 1 : szText;
  size_t nHostSize = bIPv6 ? nTextSize - 2 : nTextSize;
  if (getnameinfo(pAddress, static_cast<socklen_t>(nAddressLength), pszHost, static_cast<socklen_t>(nHostSize), nullptr,
                  0, NI_NUMERICHOST) != 0) {
    return false;
  }
  if (bIPv6) {
    size_t nLength = strlen(pszHost);
    szText[0] = '[';
    // For "::1", nLength 3, this replaces the terminator at 4; the new one goes to 5.
    szText[nLength + 1] = ']';
    szText[nLength + 2] = '\0';
  }
  return true;
}
