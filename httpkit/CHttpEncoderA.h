#pragma once
// Text encoder of the HTTP client kit, narrow form (no request is built here, so it
// carries only its character type).

class CHttpEncoderA {
 public:
  using CharType = char;
};
