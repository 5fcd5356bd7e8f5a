#ifndef CHUNK_TEST_REPORTS_H
#define CHUNK_TEST_REPORTS_H

// Collects what the assertion service and the debug output write to stderr while a block of
// test code runs, so that tests can check which reports a failure produced. A fresh ignore
// generation first, so that sites that reported in an earlier test report again. (stdout is
// left alone: GoogleTest prints its failures there.)

#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/debugging/kelto_assert.h"

class ChunkTestReports
{
public:
    ChunkTestReports()
    {
        Kelto_Assert_NewIgnoreGeneration();
        testing::internal::CaptureStderr();
        m_bCapturing = true;
    }
    ~ChunkTestReports() { Stop(); }

    // Everything written so far; capturing ends.
    const std::string& Stop()
    {
        Collect();
        return m_sText;
    }
    // Whether the text was written so far; capturing goes on.
    bool Has(const char* szText)
    {
        const bool bWasCapturing = m_bCapturing;
        Collect();
        if (bWasCapturing)
        {
            testing::internal::CaptureStderr();
            m_bCapturing = true;
        }
        return m_sText.find(szText) != std::string::npos;
    }
    size_t Count(const char* szText)
    {
        const std::string& s = Stop();
        size_t uCount = 0;
        for (size_t u = s.find(szText); u != std::string::npos; u = s.find(szText, u + 1))
            ++uCount;
        return uCount;
    }

private:
    void Collect()
    {
        if (m_bCapturing)
        {
            m_sText += testing::internal::GetCapturedStderr();
            m_bCapturing = false;
        }
    }

    bool m_bCapturing = false;
    std::string m_sText;
};

#endif
