#pragma once
// The message of the messaging library: a header and a body object travelling as one
// line of compact JSON text ({"body":...,"head":...} and a line feed).

#include "messaging/CPacketBody.h"
#include "messaging/CPacketHeader.h"

#include <json/json.h>

#include <string>

class CPacket {
 public:
  CPacket();
  CPacket(const CPacket& other);
  CPacket& operator=(const CPacket& other);
  ~CPacket();

  // The keyed operations refuse an empty key and report any std::exception as 0.
  int AddHeaderKey(std::string key, std::string value);
  int GetHeaderKey(std::string key, std::string& value);
  int GetBodyKey(std::string key, std::string& value);
  int AddBodyKey(std::string key, std::string value);
  int AddBodyKey(std::string key, int value);
  int AddBodyKey(std::string key, bool value);

  // Packet to text; always 1.
  int ReadFromJson(std::string& text);
  // Text to packet: 0 for an empty text or one whose first value is not a JSON
  // object or null, and the header and the body keep their values.
  int WriteToJson(std::string text);

 private:
  CPacketHeader m_header;
  CPacketBody m_body;
  Json::Value m_root;
};
