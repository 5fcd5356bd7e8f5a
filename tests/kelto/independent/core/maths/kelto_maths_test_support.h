#ifndef KELTO_MATHS_TEST_SUPPORT_H
#define KELTO_MATHS_TEST_SUPPORT_H

// Watches for assertion reports made while it lives. A report is seen either
// on stderr or appended to the assertion log, whichever the assertion system
// writes; a fresh ignore generation makes every site report again.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kelto/independent/debugging/kelto_assert.h"

class Kelto_MathsAssertWatch
{
public:
    Kelto_MathsAssertWatch()
    {
        Kelto_Assert_NewIgnoreGeneration();
        m_strLogPath = Kelto_Assert_GetLogfilePath();
        for (char& c : m_strLogPath)
            if (c == '\\')
                c = '/';
        m_lLogStart = LogSize();
        testing::internal::CaptureStderr();
        m_bCapturing = true;
    }
    ~Kelto_MathsAssertWatch() { Finish(); }

    // All report text since construction.
    const std::string& Text()
    {
        Finish();
        return m_strText;
    }
    bool Reported(const char* szText) { return Text().find(szText) != std::string::npos; }
    bool ReportedAny() { return !Text().empty(); }

private:
    long LogSize() const
    {
        std::FILE* pFile = std::fopen(m_strLogPath.c_str(), "rb");
        if (!pFile)
            return 0;
        std::fseek(pFile, 0, SEEK_END);
        const long l = std::ftell(pFile);
        std::fclose(pFile);
        return l;
    }

    void Finish()
    {
        if (!m_bCapturing)
            return;
        m_bCapturing = false;
        m_strText = testing::internal::GetCapturedStderr();
        std::FILE* pFile = std::fopen(m_strLogPath.c_str(), "rb");
        if (pFile)
        {
            std::fseek(pFile, m_lLogStart, SEEK_SET);
            char acBuf[4096];
            size_t uRead;
            while ((uRead = std::fread(acBuf, 1, sizeof acBuf, pFile)) > 0)
                m_strText.append(acBuf, uRead);
            std::fclose(pFile);
        }
    }

    std::string m_strLogPath;
    long m_lLogStart = 0;
    bool m_bCapturing = false;
    std::string m_strText;
};

#endif
