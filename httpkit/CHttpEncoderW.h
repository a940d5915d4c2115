#pragma once
// Text encoder of the HTTP client kit, wide form.

class CHttpEncoderW {
 public:
  using CharType = wchar_t;
};
