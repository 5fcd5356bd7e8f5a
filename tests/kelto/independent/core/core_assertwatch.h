#ifndef CORE_ASSERTWATCH_H
#define CORE_ASSERTWATCH_H

// Collects the assertion reports made while it lives; every check site
// reports afresh.

#include <string>

#include "support/kelto_test_asserts.h"

class Core_AssertWatch : public Kelto_TestAssertCapture
{
public:
    const std::string& Text()
    {
        m_sText = Kelto_TestAssertCapture::Text();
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
    bool Quiet() { return Kelto_TestAssertCapture::Count() == 0; }

private:
    std::string m_sText;
};

#endif
