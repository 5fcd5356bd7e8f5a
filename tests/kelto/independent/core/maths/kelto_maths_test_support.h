#ifndef KELTO_MATHS_TEST_SUPPORT_H
#define KELTO_MATHS_TEST_SUPPORT_H

// Watches for assertion reports made while it lives; every site reports afresh.

#include <string>

#include "support/kelto_test_asserts.h"

class Kelto_MathsAssertWatch : public Kelto_TestAssertCapture
{
public:
    // All report text since construction.
    const std::string& Text()
    {
        m_strText = Kelto_TestAssertCapture::Text();
        return m_strText;
    }
    bool Reported(const char* szText) { return Text().find(szText) != std::string::npos; }
    bool ReportedAny() { return Kelto_TestAssertCapture::Count() != 0; }

private:
    std::string m_strText;
};

#endif
