#pragma once
// Character-width helpers of the HTTP client kit, wide form.

class CHttpToolW {
 public:
  using CharType = wchar_t;
};
