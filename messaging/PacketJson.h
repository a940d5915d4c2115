#pragma once
// The member operations that CPacketHeader and CPacketBody share, and the packet's
// text form written over Json::Value (jsoncpp's own writers escape non-ASCII bytes,
// the wire format keeps them raw).

#include <json/json.h>

#include <string>

namespace PacketJson {

// Sets the member named by `key` (up to its first zero byte) of `holder`, which
// becomes an object when it is null; parsed members whose names are that name once cut
// go. Throws Json::LogicError for any other kind.
void SetMember(Json::Value& holder, const std::string& key, const Json::Value& value);

// Reads a member as text (of names equal once cut, the one written): 1 and `value`
// replaced, or 0 and `value` untouched.
// Numbers, arrays and objects throw std::runtime_error.
int GetMemberText(const Json::Value& holder, const std::string& key, std::string& value);

// Appends the compact text of `value`: members in byte order, strings cut at their
// first zero byte, control bytes escaped, every other byte as it is. Of names equal
// once cut, one member is written: the one parsed last.
void AppendText(const Json::Value& value, std::string& out);

}  // namespace PacketJson
