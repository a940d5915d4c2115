/*
 * Holds a packet's header as one JSON value that AddHeaderKey fills with string members through
 * PacketJson; GetJson hands out a copy, and SetJson swaps in a moved tree without copying.
 */
#include "messaging/CPacketHeader.h"

#include "messaging/PacketJson.h"

CPacketHeader::CPacketHeader() = default;
CPacketHeader::CPacketHeader(const CPacketHeader& other) = default;
CPacketHeader& CPacketHeader::operator=(const CPacketHeader& other) = default;
CPacketHeader::~CPacketHeader() = default;

void CPacketHeader::AddHeaderKey(std::string key, std::string value) {
  PacketJson::SetMember(m_json, key, Json::Value(value));
}

int CPacketHeader::GetHeaderKey(std::string key, std::string& value) {
  return PacketJson::GetMemberText(m_json, key, value);
}

Json::Value CPacketHeader::GetJson() { return m_json; }

void CPacketHeader::SetJson(Json::Value value) { m_json.swap(value); }
