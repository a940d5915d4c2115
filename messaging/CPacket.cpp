#include "messaging/CPacket.h"

#include "messaging/PacketJson.h"

#include <exception>
#include <utility>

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
    // Comments are read past, not kept: the packet's text has none, and each kept one
    // would cost memory beside its value.
    parsed = reader.parse(text.data(), text.data() + text.size(), m_root, false);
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
  // The parsed values move into the header and the body: a document's tree exists
  // once, however large it is. Other members are of no use and go now.
  Json::Value head;
  Json::Value body;
  if (m_root.isObject()) {
    head.swap(m_root["head"]);
    body.swap(m_root["body"]);
  }
  m_root = Json::Value();
  m_header.SetJson(std::move(head));
  m_body.SetJson(std::move(body));
  return 1;
}
