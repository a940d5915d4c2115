#include "httpkit/httpclientexceptionW.h"

// Defined here rather than in the header so that the executable can export them.

httpclientexceptionW::httpclientexceptionW() = default;

httpclientexceptionW::httpclientexceptionW(const wchar_t* message, DWORD lastError)
    : m_message(message ? message : L""), m_lastError(lastError) {}

const wchar_t* httpclientexceptionW::GetErrorMsg() const { return m_message.c_str(); }

DWORD httpclientexceptionW::GetLastError() const { return m_lastError; }
