#ifndef KELTO_TEST_ASSERTS_H
#define KELTO_TEST_ASSERTS_H

// Records the assertion reports made while it lives, and the text written to
// the debug output meanwhile. It starts a new ignore
// generation on creation and on destruction, so every site reports again
// inside each capture and later tests see fresh sites too.

#include <mutex>
#include <string>
#include <vector>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"

class Kelto_TestAssertCapture
{
public:
    struct Report
    {
        std::string sFile;
        int iLine;
        std::string sExpression;
        std::string sMessage;
    };

    Kelto_TestAssertCapture()
    {
        Current() = this;
        Kelto_Assert_NewIgnoreGeneration();
        Kelto_Assert_SetObserver(&Observe);
        Kelto_DebugOutput_SetObserver(&ObserveDebugOutput);
    }
    ~Kelto_TestAssertCapture()
    {
        Kelto_Assert_SetObserver(nullptr);
        Kelto_DebugOutput_SetObserver(nullptr);
        Current() = nullptr;
        Kelto_Assert_NewIgnoreGeneration();
    }
    Kelto_TestAssertCapture(const Kelto_TestAssertCapture&) = delete;
    Kelto_TestAssertCapture& operator=(const Kelto_TestAssertCapture&) = delete;

    // Whether a report's message or expression, or the debug output, contains the text.
    bool Has(const std::string& sText) const
    {
        std::lock_guard<std::mutex> xLock(m_xLock);
        if (m_sDebugOutput.find(sText) != std::string::npos)
            return true;
        for (const Report& r : m_axReports)
            if (r.sMessage.find(sText) != std::string::npos || r.sExpression.find(sText) != std::string::npos)
                return true;
        return false;
    }
    std::string DebugOutput() const
    {
        std::lock_guard<std::mutex> xLock(m_xLock);
        return m_sDebugOutput;
    }
    // The number of reports.
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> xLock(m_xLock);
        return m_axReports.size();
    }
    std::vector<Report> Reports() const
    {
        std::lock_guard<std::mutex> xLock(m_xLock);
        return m_axReports;
    }
    // Every report as the debug output shows it, one after another, then the
    // other debug output.
    std::string Text() const
    {
        std::lock_guard<std::mutex> xLock(m_xLock);
        std::string sText;
        for (const Report& r : m_axReports)
            sText += "Assertion failed: " + r.sExpression + "\n\n" + r.sMessage + "\n\n" + r.sFile + "(" +
                     std::to_string(r.iLine) + ")\n";
        return sText + m_sDebugOutput;
    }
    // How many reports' message or expression contain the text.
    std::size_t Count(const std::string& sText) const
    {
        std::lock_guard<std::mutex> xLock(m_xLock);
        std::size_t uCount = 0;
        for (const Report& r : m_axReports)
            if (r.sMessage.find(sText) != std::string::npos || r.sExpression.find(sText) != std::string::npos)
                ++uCount;
        return uCount;
    }

    // Forgets what was seen and re-arms every site.
    void Clear()
    {
        {
            std::lock_guard<std::mutex> xLock(m_xLock);
            m_axReports.clear();
            m_sDebugOutput.clear();
        }
        Kelto_Assert_NewIgnoreGeneration();
    }

private:
    static Kelto_TestAssertCapture*& Current()
    {
        static Kelto_TestAssertCapture* s_pCurrent = nullptr;
        return s_pCurrent;
    }
    static void Observe(const char* szFile, int iLine, const char* szExpression, const char* szMessage)
    {
        Kelto_TestAssertCapture* pCapture = Current();
        if (!pCapture)
            return;
        std::lock_guard<std::mutex> xLock(pCapture->m_xLock);
        pCapture->m_axReports.push_back(
            {szFile ? szFile : "", iLine, szExpression ? szExpression : "", szMessage ? szMessage : ""});
    }

    static void ObserveDebugOutput(const char* szText)
    {
        Kelto_TestAssertCapture* pCapture = Current();
        if (!pCapture || !szText)
            return;
        std::lock_guard<std::mutex> xLock(pCapture->m_xLock);
        pCapture->m_sDebugOutput += szText;
    }

    mutable std::mutex m_xLock;
    std::string m_sDebugOutput;
    std::vector<Report> m_axReports;
};

#endif
