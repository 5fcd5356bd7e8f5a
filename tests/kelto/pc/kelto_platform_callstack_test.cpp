/*
 * Captures call stacks at known places and checks the text and symbols made from them. Two helpers
 * that are kept out of line take the captures, so their own names can be expected in the result;
 * the other expectations come from /proc/self/exe and dladdr. A captured stack belongs to the
 * caller: it is formatted or looked up first and then given back through Platform_FreeCallStack.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

#include "kelto/pc/core/kelto_platform_callstack.h"
#include "kelto/pc/core/kelto_platform_multithread.h"

// Exported (not static) so the dynamic symbol table names them.
__attribute__((noinline)) std::string KeltoTest_CaptureNamedCaller()
{
    Kelto_CallStack* pxCallStack = Platform_CaptureCallStack(1);
    std::string sText;
    // A failed capture leaves the text empty, which the callers' checks of its content then
    // report.
    if (pxCallStack)
    {
        char szText[8193];
        Platform_FormatCallStack(pxCallStack, szText, sizeof(szText), true);
        Platform_FreeCallStack(pxCallStack);
        sText = szText;
    }
    // Work left after the calls keeps this function's frame from being given up early.
    asm volatile("" ::: "memory");
    return sText;
}

__attribute__((noinline)) u32 KeltoTest_DeepCapture(int iDepth)
{
    if (iDepth > 0)
    {
        u32 uFrames = KeltoTest_DeepCapture(iDepth - 1);
        // Without this the recursion could become a loop, and the stack would be too shallow to
        // reach the limit.
        asm volatile("" ::: "memory");
        return uFrames;
    }
    Kelto_CallStack* pxCallStack = Platform_CaptureCallStack(1);
    u32 uFrames = pxCallStack ? pxCallStack->m_uNumFrames : 0;
    bool bInnermostIsCaller = false;
    if (pxCallStack)
    {
        char szFunction[256];
        Platform_LookupSymbol(pxCallStack->m_apAddresses[0], szFunction, sizeof(szFunction), nullptr, 0, nullptr,
                              nullptr, 0);
        // Only the start is compared, since a demangled name goes on with its parameter list. A
        // wrong innermost frame makes the result 0, so the one number returned covers both the
        // depth and the name.
        bInnermostIsCaller = std::string(szFunction).find("KeltoTest_DeepCapture") == 0;
    }
    Platform_FreeCallStack(pxCallStack);
    return bInnermostIsCaller ? uFrames : 0;
}

TEST(PlatformCallStackTest, StackNamesTheCallingFunctionAndItsModule)
{
    std::string sText = KeltoTest_CaptureNamedCaller();
    // Skipping the capture's own frame, the first line is the caller.
    ASSERT_EQ(sText.compare(0, 2, "0x"), 0) << sText;
    std::string sFirstLine = sText.substr(0, sText.find('\n'));
    EXPECT_NE(sFirstLine.find(": KeltoTest_CaptureNamedCaller"), std::string::npos) << sText;
    // The module is the test program itself, named as the file it was started from.
    char acExecutable[4096];
    // readlink writes no terminator, so one byte is held back for it.
    const ssize_t iLength = readlink("/proc/self/exe", acExecutable, sizeof(acExecutable) - 1);
    ASSERT_GT(iLength, 0);
    acExecutable[iLength] = 0;
    const std::string sExecutable = acExecutable;
    const std::string sModule = sExecutable.substr(sExecutable.rfind('/') + 1);
    EXPECT_NE(sFirstLine.find("() (" + sModule + ")"), std::string::npos) << sText;
    // The thread running the tests gets no thread section, unlike the named worker further down.
    EXPECT_EQ(sText.find("Thread:"), std::string::npos);
}

TEST(PlatformCallStackTest, DeepStackIsCutToThirtyTwoFrames)
{
    // Depth 60 puts 61 frames of the helper on the stack, well past the limit.
    EXPECT_EQ(KeltoTest_DeepCapture(60), KELTO_CALLSTACK_MAX_FRAMES);
}

TEST(PlatformCallStackTest, UnknownAddressAndWorkerThreadName)
{
    char szLine[256];
    // No module is mapped at 0x10, so the line has neither a function name nor a module part. The
    // given "|" takes the place of the line end, and the returned count leaves out the terminator.
    u32 uChars = Platform_FormatCallStackEntry(reinterpret_cast<void*>(0x10), szLine, sizeof(szLine), "|", true);
    EXPECT_EQ(std::string(szLine), "0x00000010: <unknown fn> ()|");
    EXPECT_EQ(uChars, std::string(szLine).size());

    struct Result
    {
        std::string sText;
        Kelto_Semaphore* pxDone;
    };
    Kelto_Semaphore xDone("done", 0, 1);
    Result xResult{"", &xDone};
    ASSERT_TRUE(Platform_CreateThread(
        "Stack Worker Thread",
        [](void* p) {
            Result* pxResult = static_cast<Result*>(p);
            // The text is stored before Release, so it is complete once Wait returns. xResult and
            // xDone live on the test's stack and must outlast the worker's use of them.
            pxResult->sText = KeltoTest_CaptureNamedCaller();
            pxResult->pxDone->Release();
        },
        &xResult, KELTO_MULTITHREAD_STACK_LARGE));
    xDone.Wait();
    const std::string sEnd = "\nThread:\nStack Worker Thread\n";
    // Guards the subtraction below, which would wrap around for a text shorter than sEnd.
    ASSERT_GE(xResult.sText.size(), sEnd.size());
    EXPECT_EQ(xResult.sText.substr(xResult.sText.size() - sEnd.size()), sEnd);
}

TEST(PlatformCallStackTest, EmptyStackAndSmallBuffer)
{
    Kelto_CallStack xEmpty{};
    // The old content shows that a stack without frames still writes an empty string.
    char szText[64] = "unchanged";
    Platform_FormatCallStack(&xEmpty, szText, sizeof(szText), true);
    EXPECT_STREQ(szText, "");

    Kelto_CallStack* pxCallStack = Platform_CaptureCallStack(0);
    ASSERT_NE(pxCallStack, nullptr);
    char szSmall[40];
    Platform_FormatCallStack(pxCallStack, szSmall, sizeof(szSmall), true);
    Platform_FreeCallStack(pxCallStack);
    EXPECT_LT(std::string(szSmall).size(), sizeof(szSmall));
}

// Addresses are resolved once and kept: whatever is looked up again, and whatever shares its
// place in what is kept, must still be named as the symbol table names it.
TEST(PlatformCallStackTest, RepeatedLookupsNameWhatTheSymbolTableNames)
{
    const char* pcBase = reinterpret_cast<const char*>(&KeltoTest_CaptureNamedCaller);
    // Steps of 16 KB land on one kept place; the small ones on places of their own.
    const std::size_t auOffsets[] = {0, 4, 8, 0x4000, 0x8000, 0xC000, 0x10000, 0x40000, 0x100000, 0x3FFC};
    // Later passes ask again after other addresses have used the same place: offset 0 returns in
    // the second pass after 0x100000 was there. An entry matched by its place alone would answer
    // with the other address's name.
    for (int iPass = 0; iPass < 3; ++iPass)
    {
        for (std::size_t uOffset : auOffsets)
        {
            const void* pAddress = pcBase + uOffset;
            Dl_info xInfo;
            std::string sExpectedFunction;
            std::string sExpectedModule;
            // An address outside every loaded module leaves both expected strings empty, and the
            // lookup must then give empty strings too.
            if (dladdr(pAddress, &xInfo))
            {
                if (xInfo.dli_sname)
                {
                    int iStatus = 0;
                    char* szDemangled = abi::__cxa_demangle(xInfo.dli_sname, nullptr, nullptr, &iStatus);
                    // Names that are not mangled C++ names fail to demangle and are expected as
                    // they stand.
                    sExpectedFunction = (iStatus == 0 && szDemangled) ? szDemangled : xInfo.dli_sname;
                    std::free(szDemangled);
                }
                if (xInfo.dli_fname)
                {
                    sExpectedModule = xInfo.dli_fname;
                    // Without a slash, rfind gives npos, and adding 1 wraps to 0, which keeps the
                    // whole name.
                    sExpectedModule = sExpectedModule.substr(sExpectedModule.rfind('/') + 1);
                }
            }
            char szFunction[2000];
            char szModule[260];
            Platform_LookupSymbol(pAddress, szFunction, sizeof(szFunction), nullptr, 0, nullptr, szModule,
                                  sizeof(szModule));
            EXPECT_EQ(szFunction, sExpectedFunction) << "pass " << iPass << ", offset 0x" << std::hex << uOffset;
            EXPECT_EQ(szModule, sExpectedModule) << "pass " << iPass << ", offset 0x" << std::hex << uOffset;
        }
    }
    char szFirst[64];
    // The loop would also pass if neither side knew a name; this fixes the one for offset 0.
    Platform_LookupSymbol(pcBase, szFirst, sizeof(szFirst), nullptr, 0, nullptr, nullptr, 0);
    EXPECT_EQ(std::string(szFirst).find("KeltoTest_CaptureNamedCaller"), 0u) << szFirst;
}
