// Numeric texts of socket addresses, for handing a looked-up address on as text.
#pragma once
#include <cstddef>

struct sockaddr;

// The address family of IPv4, as name lookups are asked for it.
int SocketFamilyIPv4();

// Writes the numeric host text of pAddress (a.b.c.d, or an IPv6 text in brackets) into szText;
// false when the address cannot be written or does not fit.
bool NumericHostText(const struct sockaddr* pAddress, size_t nAddressLength, char* szText, size_t nTextSize);
