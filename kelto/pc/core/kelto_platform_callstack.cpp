#include "kelto/pc/core/kelto_platform_callstack.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platform_multithread.h"

namespace
{
// Deepest skip honoured; more is clamped (the capture buffer lives on the stack).
const u32 MAX_FRAMES_TO_SKIP = 32;

void CopyText(char* szOut, u32 uOutSize, const char* szText)
{
    if (!szOut || uOutSize == 0)
        return;
    std::size_t uLength = szText ? std::strlen(szText) : 0;
    if (uLength >= uOutSize)
        uLength = uOutSize - 1;
    if (uLength)
        std::memcpy(szOut, szText, uLength);
    szOut[uLength] = 0;
}

// Resolving an address scans the whole symbol table of the object holding it, and a site that
// outside data can repeat reports the same return addresses over and over: addresses within the
// object this code is part of are resolved once. That object's names live as long as this code;
// another object's could go with dlclose, so those are resolved every time.
struct ResolvedAddress
{
    const void* pAddress;
    Dl_info xInfo;
};
const u32 RESOLVED_ADDRESSES = 4096;
ResolvedAddress s_axResolved[RESOLVED_ADDRESSES];
std::atomic_flag s_xResolvedInUse = ATOMIC_FLAG_INIT;

const void* OwnObjectBase()
{
    Dl_info xInfo;
    return dladdr(reinterpret_cast<void*>(&Platform_CaptureCallStack), &xInfo) ? xInfo.dli_fbase : nullptr;
}

bool ResolveAddress(const void* pAddress, Dl_info& rxInfo)
{
    static const void* const s_pOwnObjectBase = OwnObjectBase();
    ResolvedAddress& rxSlot = s_axResolved[(reinterpret_cast<std::uintptr_t>(pAddress) >> 2) % RESOLVED_ADDRESSES];
    // A thread that finds the table in use resolves on its own rather than wait.
    const bool bOwnsTable = !s_xResolvedInUse.test_and_set(std::memory_order_acquire);
    if (bOwnsTable && pAddress && rxSlot.pAddress == pAddress)
    {
        rxInfo = rxSlot.xInfo;
        s_xResolvedInUse.clear(std::memory_order_release);
        return true;
    }
    const bool bResolved = dladdr(pAddress, &rxInfo) != 0;
    if (bOwnsTable)
    {
        if (bResolved && pAddress && s_pOwnObjectBase && rxInfo.dli_fbase == s_pOwnObjectBase)
            rxSlot = {pAddress, rxInfo};
        s_xResolvedInUse.clear(std::memory_order_release);
    }
    return bResolved;
}

const char* GetFileName(const char* szPath)
{
    const char* szName = szPath;
    for (const char* p = szPath; *p; ++p)
    {
        if (*p == '/' || *p == '\\')
            szName = p + 1;
    }
    return szName;
}
} // namespace

Kelto_CallStack* Platform_CaptureCallStack(u32 uFramesToSkip)
{
    if (uFramesToSkip > MAX_FRAMES_TO_SKIP)
        uFramesToSkip = MAX_FRAMES_TO_SKIP;
    // Taken from the C heap: the capture runs while the engine heap itself may be reporting.
    Kelto_CallStack* pxCallStack = static_cast<Kelto_CallStack*>(std::malloc(sizeof(Kelto_CallStack)));
    if (!pxCallStack)
        return nullptr;
    // Room for frames of a wrapper around backtrace (sanitizers add one)
    // that lie inside this function's own frame.
    const u32 WRAPPER_FRAMES = 4;
    void* apFrames[WRAPPER_FRAMES + MAX_FRAMES_TO_SKIP + KELTO_CALLSTACK_MAX_FRAMES];
    int iCaptured =
        backtrace(apFrames, static_cast<int>(WRAPPER_FRAMES + uFramesToSkip + KELTO_CALLSTACK_MAX_FRAMES));
    u32 uCaptured = iCaptured > 0 ? static_cast<u32>(iCaptured) : 0u;
    // Frame 0 is this function: drop whatever lies before it.
    u32 uOwnFrame = 0;
    for (u32 i = 0; i < uCaptured && i < WRAPPER_FRAMES; ++i)
    {
        Dl_info xInfo;
        if (ResolveAddress(apFrames[i], xInfo) && xInfo.dli_saddr == reinterpret_cast<void*>(&Platform_CaptureCallStack))
        {
            uOwnFrame = i;
            break;
        }
    }
    uFramesToSkip += uOwnFrame;
    if (uCaptured > uFramesToSkip + KELTO_CALLSTACK_MAX_FRAMES)
        uCaptured = uFramesToSkip + KELTO_CALLSTACK_MAX_FRAMES;
    u32 uFrames = uCaptured > uFramesToSkip ? uCaptured - uFramesToSkip : 0u;
    pxCallStack->m_uNumFrames = uFrames;
    for (u32 i = 0; i < uFrames; ++i)
        pxCallStack->m_apAddresses[i] = apFrames[uFramesToSkip + i];
    return pxCallStack;
}

void Platform_FreeCallStack(Kelto_CallStack* pxCallStack)
{
    std::free(pxCallStack);
}

void Platform_LookupSymbol(const void* pAddress, char* szFunctionBfr, u32 uFunctionBfrSize, char* szFileBfr,
                           u32 uFileBfrSize, u32* puLine, char* szModuleBfr, u32 uModuleBfrSize)
{
    CopyText(szFunctionBfr, uFunctionBfrSize, "");
    // No line tables are read at run time: the source file and line stay empty.
    CopyText(szFileBfr, uFileBfrSize, "");
    if (puLine)
        *puLine = 0;
    CopyText(szModuleBfr, uModuleBfrSize, "");

    Dl_info xInfo;
    if (!ResolveAddress(pAddress, xInfo))
        return;
    if (xInfo.dli_fname)
        CopyText(szModuleBfr, uModuleBfrSize, GetFileName(xInfo.dli_fname));
    if (xInfo.dli_sname && szFunctionBfr)
    {
        int iStatus = 0;
        char* szDemangled = abi::__cxa_demangle(xInfo.dli_sname, nullptr, nullptr, &iStatus);
        CopyText(szFunctionBfr, uFunctionBfrSize, (iStatus == 0 && szDemangled) ? szDemangled : xInfo.dli_sname);
        std::free(szDemangled);
    }
}

u32 Platform_FormatCallStackEntry(const void* pAddress, char* szOutputBfr, u32 uOutputBfrSize, const char* szLineEnd,
                                  bool bWithAddress)
{
    if (!szOutputBfr || uOutputBfrSize == 0)
        return 0;
    char szFunction[2000];
    char szFile[260];
    char szModule[260];
    u32 uLine = 0;
    Platform_LookupSymbol(pAddress, szFunction, sizeof(szFunction), szFile, sizeof(szFile), &uLine, szModule,
                          sizeof(szModule));
    if (!szFunction[0])
        CopyText(szFunction, sizeof(szFunction), "<unknown fn>");
    unsigned long long ullAddress = reinterpret_cast<unsigned long long>(pAddress);
    int iWritten;
    if (szFile[0] && uLine != 0)
    {
        if (bWithAddress)
            iWritten = Kelto_PrintfToBfr(szOutputBfr, "0x%08llx: %s (%s: %s @ %u)%s", uOutputBfrSize, true, ullAddress,
                                         szFunction, szModule, szFile, uLine, szLineEnd);
        else
            iWritten = Kelto_PrintfToBfr(szOutputBfr, "%s (%s @ %u)%s", uOutputBfrSize, true, szFunction, szFile, uLine,
                                         szLineEnd);
    }
    else
    {
        iWritten = Kelto_PrintfToBfr(szOutputBfr, "0x%08llx: %s (%s)%s", uOutputBfrSize, true, ullAddress, szFunction,
                                     szModule, szLineEnd);
    }
    return iWritten > 0 ? static_cast<u32>(iWritten) : 0u;
}

void Platform_FormatCallStack(const Kelto_CallStack* pxCallStack, char* szOutputBfr, u32 uOutputBfrSize,
                              bool bWithAddresses)
{
    KELTO_ASSERT(szOutputBfr && uOutputBfrSize, "");
    if (!szOutputBfr || uOutputBfrSize == 0)
        return;
    szOutputBfr[0] = 0;
    if (!pxCallStack || pxCallStack->m_uNumFrames == 0)
        return;
    u32 uRemainingOutputBfrChars = uOutputBfrSize;
    char* pxOut = szOutputBfr;
    u32 uFrames = pxCallStack->m_uNumFrames;
    if (uFrames > KELTO_CALLSTACK_MAX_FRAMES)
        uFrames = KELTO_CALLSTACK_MAX_FRAMES;
    for (u32 i = 0; i < uFrames; ++i)
    {
        u32 uCharsOutput = Platform_FormatCallStackEntry(pxCallStack->m_apAddresses[i], pxOut,
                                                         uRemainingOutputBfrChars, "\n", bWithAddresses);
        KELTO_ASSERT(uCharsOutput < uRemainingOutputBfrChars, "");
        if (uCharsOutput >= uRemainingOutputBfrChars)
            uCharsOutput = uRemainingOutputBfrChars - 1;
        pxOut += uCharsOutput;
        uRemainingOutputBfrChars -= uCharsOutput;
        if (uRemainingOutputBfrChars <= 1)
            return;
    }
    const char* szThreadName = Platform_GetThreadName();
    if (szThreadName)
        Kelto_PrintfToBfr(pxOut, "\nThread:\n%s\n", uRemainingOutputBfrChars, true, szThreadName);
}
