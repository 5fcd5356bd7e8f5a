#ifndef CHUNK_TEST_REPORTS_H
#define CHUNK_TEST_REPORTS_H

// The reports a block of test code produced; every site reports afresh.

#include <string>

#include "support/kelto_test_asserts.h"

class ChunkTestReports : public Kelto_TestAssertCapture
{
public:
    std::string Stop() { return Text(); }
    bool Has(const char* szText) { return Kelto_TestAssertCapture::Has(szText); }
    size_t Count(const char* szText) { return Kelto_TestAssertCapture::Count(szText); }
};

#endif
