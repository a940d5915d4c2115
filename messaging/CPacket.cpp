#include "messaging/CPacket.h"

#include "messaging/PacketJson.h"

#include <exception>

CPacket::CPacket() = default;
CPacket::CPacket(const CPacket& other) = default;
CPacket& CPacket::operator=(const CPacket& other) = default;
CPacket::~CPacket() = default;

namespace {

// The keyed operations refuse an empty key and report any std::exception as 0.
template <typename Operation>
int Keyed(const std::string& key, Operation operation) {
  if (key.empty()) return 0;
  try {
    return operation();
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

int CPacket::AddHeaderKey(std::string key, std::string value) {
  return Keyed(key, [&] {
    m_header.AddHeaderKey(key, value);
    return 1;
  });
}

int CPacket::GetHeaderKey(std::string key, std::string& value) {
  return Keyed(key, [&] { return m_header.GetHeaderKey(key, value); });
}

int CPacket::GetBodyKey(std::string key, std::string& value) {
  return Keyed(key, [&] { return m_body.GetBodyKey(key, value); });
}

int CPacket::AddBodyKey(std::string key, std::string value) {
  return Keyed(key, [&] {
    m_body.AddBodyKey(key, value);
    return 1;
  });
}

int CPacket::AddBodyKey(std::string key, int value) {
  return Keyed(key, [&] {
    m_body.AddBodyKey(key, value);
    return 1;
  });
}

int CPacket::AddBodyKey(std::string key, bool value) {
  return Keyed(key, [&] {
    m_body.AddBodyKey(key, value);
    return 1;
  });
}

int CPacket::ReadFromJson(std::string& text) {
  if (m_root.isObject()) {
    m_root.clear();
  } else {
    m_root = Json::Value();
  }
  m_root["head"] = m_header.GetJson();
  m_root["body"] = m_body.GetJson();
  std::string out;
  PacketJson::AppendText(m_root, out);
  out += '\n';
  text.swap(out);
  return 1;
}

int CPacket::WriteToJson(std::string text) {
  if (text.empty()) return 0;
  Json::Reader reader;
  bool parsed = false;
  try {
    parsed = reader.parse(text, m_root);
  } catch (...) {
    // The reader's limits throw; what it built so far is of no use.
    m_root = Json::Value();
    throw;
  }
  // Only an object or null is a packet; anything else would leave m_root unusable for
  // the next ReadFromJson.
  if (!parsed || !(m_root.isObject() || m_root.isNull())) {
    m_root = Json::Value();
    return 0;
  }
  const Json::Value& root = m_root;
  m_header.SetJson(root["head"]);
  m_body.SetJson(root["body"]);
  return 1;
}
