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

// A member's name as the text form has it: up to its first zero byte.
std::string CutName(const Json::Value::const_iterator& it) {
  const char* end = nullptr;
  const char* begin = it.memberName(&end);
  return UpToZero(begin, end);
}

// Of two members whose names are equal once cut, whether `b` takes the place of `a`:
// the one parsed later, as a name repeated in a document replaces the earlier value.
// Values added through the packet carry no place in a text and have replaced every
// such member when they were added.
bool Replaces(const Json::Value& b, const Json::Value& a) { return b.getOffsetStart() >= a.getOffsetStart(); }

// Whether the member's name, cut, is `name` (which holds no zero byte).
bool NamedAs(const Json::Value::const_iterator& it, const std::string& name) {
  const char* end = nullptr;
  const char* begin = it.memberName(&end);
  const size_t length = static_cast<size_t>(end - begin);
  if (length < name.size() || std::memcmp(begin, name.data(), name.size()) != 0) return false;
  return length == name.size() || begin[name.size()] == '\0';
}

// The member that `name` (already cut) stands for, or nullptr.
const Json::Value* FindMember(const Json::Value& holder, const std::string& name) {
  const Json::Value* found = nullptr;
  for (auto it = holder.begin(); it != holder.end(); ++it) {
    if (!NamedAs(it, name)) continue;
    if (found == nullptr || Replaces(*it, *found)) found = &*it;
  }
  return found;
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
  // The C-string form of the key ends at its first zero byte. Parsed names that only
  // differ behind a zero byte are the same name, so they go.
  const std::string name(key.c_str());
  if (holder.isObject()) {
    std::vector<std::string> others;
    for (auto it = holder.begin(); it != holder.end(); ++it) {
      const char* end = nullptr;
      const char* begin = it.memberName(&end);
      if (static_cast<size_t>(end - begin) != name.size() && NamedAs(it, name)) others.emplace_back(begin, end);
    }
    for (const std::string& other : others) holder.removeMember(other.data(), other.data() + other.size(), nullptr);
  }
  holder[name.c_str()] = value;
}

int GetMemberText(const Json::Value& holder, const std::string& key, std::string& value) {
  if (!holder.isObject()) return 0;
  const Json::Value* member = FindMember(holder, std::string(key.c_str()));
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
      // A parsed key may hold a zero byte; cut names sort again in byte order, and
      // of the names that then coincide one member is written.
      std::vector<std::pair<std::string, const Json::Value*>> members;
      for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(CutName(it), &*it);
      std::stable_sort(members.begin(), members.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      out += '{';
      bool first = true;
      for (size_t i = 0; i < members.size(); ++i) {
        const std::string& name = members[i].first;
        const Json::Value* member = members[i].second;
        for (; i + 1 < members.size() && members[i + 1].first == name; ++i) {
          if (Replaces(*members[i + 1].second, *member)) member = members[i + 1].second;
        }
        if (!first) out += ',';
        first = false;
        AppendQuoted(name, out);
        out += ':';
        AppendText(*member, out);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace PacketJson
