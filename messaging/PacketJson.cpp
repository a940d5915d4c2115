#include "messaging/PacketJson.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace PacketJson {

namespace {

std::string UpToZero(const char* begin, const char* end) {
  const char* zero = static_cast<const char*>(std::memchr(begin, 0, static_cast<size_t>(end - begin)));
  return std::string(begin, zero ? zero : end);
}

std::string StringBytes(const Json::Value& value) {
  const char* begin = nullptr;
  const char* end = nullptr;
  if (!value.getString(&begin, &end) || begin == nullptr) return std::string();
  return UpToZero(begin, end);
}

void AppendQuoted(const std::string& text, std::string& out) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '"';
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x08: out += "\\b"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0D: out += "\\r"; break;
      case 0x09: out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0x0F];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

void SetMember(Json::Value& holder, const std::string& key, const Json::Value& value) {
  if (holder.isNull()) holder = Json::Value(Json::objectValue);
  // The C-string form of the key ends at its first zero byte.
  holder[key.c_str()] = value;
}

int GetMemberText(const Json::Value& holder, const std::string& key, std::string& value) {
  if (!holder.isObject()) return 0;
  const char* name = key.c_str();
  const Json::Value* member = holder.find(name, name + std::strlen(name));
  if (member == nullptr || member->isNull()) return 0;
  std::string text;
  switch (member->type()) {
    case Json::stringValue: text = StringBytes(*member); break;
    case Json::booleanValue: text = member->asBool() ? "true" : "false"; break;
    default: throw std::runtime_error("Type is not convertible to string");
  }
  value.swap(text);
  return 1;
}

void AppendText(const Json::Value& value, std::string& out) {
  switch (value.type()) {
    case Json::nullValue: out += "null"; break;
    case Json::intValue: out += Json::valueToString(value.asLargestInt()); break;
    case Json::uintValue: out += Json::valueToString(value.asLargestUInt()); break;
    case Json::realValue: out += Json::valueToString(value.asDouble()); break;
    case Json::booleanValue: out += value.asBool() ? "true" : "false"; break;
    case Json::stringValue: AppendQuoted(StringBytes(value), out); break;
    case Json::arrayValue: {
      out += '[';
      for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        if (i != 0) out += ',';
        AppendText(value[i], out);
      }
      out += ']';
      break;
    }
    case Json::objectValue: {
      // A parsed key may hold a zero byte; cut names sort again in byte order.
      std::vector<std::pair<std::string, const Json::Value*>> members;
      for (auto it = value.begin(); it != value.end(); ++it) {
        const char* end = nullptr;
        const char* begin = it.memberName(&end);
        members.emplace_back(UpToZero(begin, end), &*it);
      }
      std::stable_sort(members.begin(), members.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      out += '{';
      bool first = true;
      for (const auto& member : members) {
        if (!first) out += ',';
        first = false;
        AppendQuoted(member.first, out);
        out += ':';
        AppendText(*member.second, out);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace PacketJson
