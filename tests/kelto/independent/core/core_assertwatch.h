#ifndef CORE_ASSERTWATCH_H
#define CORE_ASSERTWATCH_H

// Collects what assertion reports produce while it lives: the standard
// error stream and whatever is appended to the assertion log, so tests can check
// the fixed messages whichever reporting back end is linked in. It also starts
// a new ignore generation so that every check site reports again. Capture
// ends at the first look at the text: use one watch per group of reports.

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
        m_asLogPaths[0] = LogPath();
        m_asLogPaths[1] = "logfiles/debugger_output.txt";
        for (int i = 0; i < 2; ++i)
        {
            m_auLogOffsets[i] = FileSize(m_asLogPaths[i]);
            m_asLogHeads[i] = Head(m_asLogPaths[i]);
        }
        testing::internal::CaptureStderr();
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
    static std::string Head(const std::string& sPath)
    {
        std::ifstream xFile(sPath, std::ios::binary);
        char acHead[256];
        xFile.read(acHead, sizeof(acHead));
        return std::string(acHead, static_cast<size_t>(xFile.gcount()));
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
        m_sText = testing::internal::GetCapturedStderr();
        for (int i = 0; i < 2; ++i)
        {
            std::ifstream xFile(m_asLogPaths[i], std::ios::binary);
            // A log opened for the first time in a process starts anew: then
            // everything in it is new.
            size_t uOffset = m_auLogOffsets[i];
            const std::string sHead = Head(m_asLogPaths[i]);
            if (FileSize(m_asLogPaths[i]) < uOffset ||
                sHead.compare(0, m_asLogHeads[i].size(), m_asLogHeads[i]) != 0)
                uOffset = 0;
            if (xFile && FileSize(m_asLogPaths[i]) > uOffset)
            {
                xFile.seekg(static_cast<std::streamoff>(uOffset));
                std::ostringstream xRest;
                xRest << xFile.rdbuf();
                m_sText += xRest.str();
            }
        }
    }

    // The assertion log and the debug output, which may both carry a report.
    std::string m_asLogPaths[2];
    size_t m_auLogOffsets[2] = {0, 0};
    std::string m_asLogHeads[2];
    std::string m_sText;
    bool m_bStopped = false;
};

#endif
