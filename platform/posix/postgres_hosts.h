// The hosts of a PostgreSQL connection, one entry each, so that each attempt can have a bound of
// its own and a silent host can be passed over.
#pragma once
#include <string>
#include <vector>

struct pg_conn;

// One host of the list: its name (or socket folder), address and port, each possibly empty.
struct CHostEntry {
  std::string strHost, strAddress, strPort;
};

// The hosts the connection tries, as libpq took them from the connection string, the environment
// or a service file; a single empty entry when none is named.
std::vector<CHostEntry> HostsOf(pg_conn* pConn);

// The index of the host the connection is trying now, from nFrom on; nFrom when none matches.
size_t CurrentHost(pg_conn* pConn, const std::vector<CHostEntry>& hosts, size_t nFrom);

// The host, hostaddr and port lists (libpq's comma-separated form) of the entries from nFrom on.
struct CHostLists {
  std::string strHosts, strAddresses, strPorts;
};
CHostLists ListsFrom(const std::vector<CHostEntry>& hosts, size_t nFrom);
