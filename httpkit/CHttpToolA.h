#pragma once
// Character-width helpers of the HTTP client kit, narrow form. The client is
// instantiated with a tool and an encoder of one width; this stand-in needs nothing
// more of them than the character type.

class CHttpToolA {
 public:
  using CharType = char;
};
