// Shared by the two socket implementations only: an Endpoint as the
// sockets' IPv4 address structure and back (the structure is the same on
// both hosts, only the header it comes from differs).
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include "platform/socket.h"

inline sockaddr_in ToAddress(const Endpoint& endpoint) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(endpoint.address);
  a.sin_port = htons(endpoint.port);
  return a;
}

inline Endpoint FromAddress(const sockaddr_in& a) {
  return Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}
