#ifndef CORE_ASSERTWATCH_H
#define CORE_ASSERTWATCH_H

// Collects what assertion reports produce while it lives: the standard
// streams and whatever is appended to the assertion log, so tests can check
// the fixed messages whichever reporting back end is linked in. It also starts
// a new ignore generation so that every check site reports again.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "kelto/independent/debugging/kelto_assert.h"

class Core_AssertWatch
{
public:
    Core_AssertWatch()
    {
        Kelto_Assert_NewIgnoreGeneration();
        m_sLogPath = LogPath();
        m_uLogOffset = FileSize(m_sLogPath);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
    }
    ~Core_AssertWatch() { Stop(); }

    const std::string& Text()
    {
        Stop();
        return m_sText;
    }
    bool Saw(const char* szMessage) { return Text().find(szMessage) != std::string::npos; }
    int Count(const char* szMessage)
    {
        int iCount = 0;
        const std::string& s = Text();
        for (size_t u = s.find(szMessage); u != std::string::npos; u = s.find(szMessage, u + 1))
            ++iCount;
        return iCount;
    }
    bool Quiet() { return Text().empty(); }

private:
    static std::string LogPath()
    {
        const char* sz = Kelto_Assert_GetLogfilePath();
        std::string s = sz ? sz : "";
        for (char& c : s)
            if (c == '\\')
                c = '/';
        return s;
    }
    static size_t FileSize(const std::string& sPath)
    {
        std::ifstream xFile(sPath, std::ios::binary | std::ios::ate);
        return xFile ? static_cast<size_t>(xFile.tellg()) : 0;
    }
    void Stop()
    {
        if (m_bStopped)
            return;
        m_bStopped = true;
        m_sText = testing::internal::GetCapturedStdout();
        m_sText += testing::internal::GetCapturedStderr();
        std::ifstream xFile(m_sLogPath, std::ios::binary);
        if (xFile && FileSize(m_sLogPath) > m_uLogOffset)
        {
            xFile.seekg(static_cast<std::streamoff>(m_uLogOffset));
            std::ostringstream xRest;
            xRest << xFile.rdbuf();
            m_sText += xRest.str();
        }
    }

    std::string m_sLogPath;
    size_t m_uLogOffset = 0;
    std::string m_sText;
    bool m_bStopped = false;
};

#endif
