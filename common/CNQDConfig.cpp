/*
 * Defines the record's construction, copying and destruction; each copy moves all six fields
 * member by member, and the default constructor leaves the texts empty and the port zero.
 */
#include "common/CNQDConfig.h"

CNQDConfig::CNQDConfig() : m_nServerPort(0) {}

CNQDConfig::CNQDConfig(const std::wstring& installDir, const std::wstring& version,
                       const std::wstring& language, const std::wstring& serverHost,
                       const std::wstring& channel, std::uint32_t serverPort)
    : m_strInstallDir(installDir),
      m_strVersion(version),
      m_strLanguage(language),
      m_strServerHost(serverHost),
      m_strChannel(channel),
      m_nServerPort(serverPort) {}

CNQDConfig::CNQDConfig(const CNQDConfig& other)
    : m_strInstallDir(other.m_strInstallDir),
      m_strVersion(other.m_strVersion),
      m_strLanguage(other.m_strLanguage),
      m_strServerHost(other.m_strServerHost),
      m_strChannel(other.m_strChannel),
      m_nServerPort(other.m_nServerPort) {}

CNQDConfig& CNQDConfig::operator=(const CNQDConfig& other) {
  // The self-assignment check skips copying each member onto itself.
  if (this != &other) {
    m_strInstallDir = other.m_strInstallDir;
    m_strVersion = other.m_strVersion;
    m_strLanguage = other.m_strLanguage;
    m_strServerHost = other.m_strServerHost;
    m_strChannel = other.m_strChannel;
    m_nServerPort = other.m_nServerPort;
  }
  return *this;
}

CNQDConfig::~CNQDConfig() {}
