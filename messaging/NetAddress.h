#pragma once
// The peer of a connection as GetAddress reports it.

struct NetAddress {
  char szHost[16];  // dotted IPv4 text, NUL-terminated
  int nPort;
};
