#pragma once
// The header object of a packet: named members, null until the first one is added.

#include <json/json.h>

#include <string>

class CPacketHeader {
 public:
  CPacketHeader();
  CPacketHeader(const CPacketHeader& other);
  CPacketHeader& operator=(const CPacketHeader& other);
  ~CPacketHeader();

  void AddHeaderKey(std::string key, std::string value);
  // 1 and `value` replaced, or 0 and `value` untouched; a member that is neither a
  // string nor a boolean throws std::runtime_error.
  int GetHeaderKey(std::string key, std::string& value);

  Json::Value GetJson();
  void SetJson(Json::Value value);

 private:
  Json::Value m_json;
};
