#include "httpkit/httpclientexceptionA.h"

// Defined here rather than in the header so that the executable can export them.

httpclientexceptionA::httpclientexceptionA() = default;

httpclientexceptionA::httpclientexceptionA(const char* message, DWORD lastError)
    : m_message(message ? message : ""), m_lastError(lastError) {}

const char* httpclientexceptionA::GetErrorMsg() const { return m_message.c_str(); }

DWORD httpclientexceptionA::GetLastError() const { return m_lastError; }
