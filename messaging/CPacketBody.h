#pragma once
// The body object of a packet: named string, integer and boolean members, null until
// the first one is added.

#include <json/json.h>

#include <string>

class CPacketBody {
 public:
  CPacketBody();
  CPacketBody(const CPacketBody& other);
  CPacketBody& operator=(const CPacketBody& other);
  ~CPacketBody();

  void AddBodyKey(std::string key, std::string value);
  void AddBodyKey(std::string key, int value);
  void AddBodyKey(std::string key, bool value);
  // 1 and `value` replaced, or 0 and `value` untouched; a member that is neither a
  // string nor a boolean throws std::runtime_error.
  int GetBodyKey(std::string key, std::string& value);

  Json::Value GetJson();
  void SetJson(Json::Value value);

 private:
  Json::Value m_json;
};
