/*
 * Holds a packet's body as one JSON value: each AddBodyKey overload wraps its value for
 * PacketJson::SetMember, and CPacket moves whole trees in and out through GetJson and SetJson.
 */
#include "messaging/CPacketBody.h"

#include "messaging/PacketJson.h"

CPacketBody::CPacketBody() = default;
CPacketBody::CPacketBody(const CPacketBody& other) = default;
CPacketBody& CPacketBody::operator=(const CPacketBody& other) = default;
CPacketBody::~CPacketBody() = default;

void CPacketBody::AddBodyKey(std::string key, std::string value) {
  PacketJson::SetMember(m_json, key, Json::Value(value));
}

void CPacketBody::AddBodyKey(std::string key, int value) {
  PacketJson::SetMember(m_json, key, Json::Value(value));
}

void CPacketBody::AddBodyKey(std::string key, bool value) {
  PacketJson::SetMember(m_json, key, Json::Value(value));
}

int CPacketBody::GetBodyKey(std::string key, std::string& value) {
  return PacketJson::GetMemberText(m_json, key, value);
}

Json::Value CPacketBody::GetJson() { return m_json; }

// A moved-in tree replaces m_json uncopied; the old tree dies with the parameter.
void CPacketBody::SetJson(Json::Value value) { m_json.swap(value); }
