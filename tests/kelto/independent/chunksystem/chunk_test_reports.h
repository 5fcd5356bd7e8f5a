#ifndef CHUNK_TEST_REPORTS_H
#define CHUNK_TEST_REPORTS_H

// Collects what the assertion service prints while a block of test code runs, so that tests
// can check which reports a failure produced. A fresh ignore generation first, so that sites
// that reported in an earlier test report again.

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
        testing::internal::CaptureStdout();
        m_bCapturing = true;
    }
    ~ChunkTestReports() { Stop(); }

    const std::string& Stop()
    {
        if (m_bCapturing)
        {
            m_sText = testing::internal::GetCapturedStdout();
            m_sText += testing::internal::GetCapturedStderr();
            m_bCapturing = false;
        }
        return m_sText;
    }
    bool Has(const char* szText) { return Stop().find(szText) != std::string::npos; }
    size_t Count(const char* szText)
    {
        const std::string& s = Stop();
        size_t uCount = 0;
        for (size_t u = s.find(szText); u != std::string::npos; u = s.find(szText, u + 1))
            ++uCount;
        return uCount;
    }

private:
    bool m_bCapturing = false;
    std::string m_sText;
};

#endif
