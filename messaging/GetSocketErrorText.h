#pragma once
// The fixed text for the calling thread's last Windows Sockets error
// (WSAGetLastError); empty for codes without a text.

#include <string>

std::string GetSocketErrorText();
