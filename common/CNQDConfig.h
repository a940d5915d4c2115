#pragma once
// The client's configuration record: where the client is installed, which version and
// language it runs, and the server it talks to. A plain record; its members are public.

#include <cstdint>
#include <string>

class CNQDConfig {
 public:
  CNQDConfig();
  CNQDConfig(const std::wstring& installDir, const std::wstring& version,
             const std::wstring& language, const std::wstring& serverHost,
             const std::wstring& channel, std::uint32_t serverPort);
  CNQDConfig(const CNQDConfig& other);
  CNQDConfig& operator=(const CNQDConfig& other);
  ~CNQDConfig();

  std::wstring m_strInstallDir;
  std::wstring m_strVersion;
  std::wstring m_strLanguage;
  std::wstring m_strServerHost;
  std::wstring m_strChannel;
  std::uint32_t m_nServerPort;
};
