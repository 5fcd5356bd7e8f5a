// Arbitrary bytes as a configuration file, read through the platform's reader: the first byte
// chooses 8-bit text (the rest as it is) or UTF-16 (the byte-order mark, then the rest). The
// file is parsed, looked up by the names its own lines carry (as every typed value), then run
// as console lines the way "Exec" runs a file. No more commands may run than the file has
// lines with something before their "//" comment: a commented or refused line runs nothing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_console_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/interface/kelto_cfgfilereader.h"

namespace
{

char s_acPath[64];
Kelto_UnicodeChar s_awPath[64];

void WriteSeeds()
{
    kelto_fuzz::WriteTextSeeds("// settings\nFz.Int 5\nFz.Float = 0.5\nFz.Bool true\nFzString \"a b\"\nFz.String text\n"
                               "Name = value // comment\nFzWString x\n\nFzUInt 7\nhelp\n",
                               "narrow", "wide");
    // A commented line longer than the reader's line buffer.
    const std::string sLong = "Fz.Int 1\n//" + std::string(600, '-') + "\nFzVoid\n";
    kelto_fuzz::WriteTextSeeds(sLong.c_str(), "long_comment", "long_comment_wide");
}

// Lines of the file (as the reader splits them: line feeds end lines, carriage returns are
// dropped, a zero ends the file) that hold text before any "//".
u32 CountRunnableLines(const std::vector<u8>& aucFile)
{
    const bool bWide = aucFile.size() >= 2 && aucFile[0] == 0xFF && aucFile[1] == 0xFE;
    const size_t uStep = bWide ? 2 : 1;
    u32 uRunnable = 0;
    bool bText = false;
    bool bComment = false;
    u32 uPrevious = 0;
    for (size_t u = bWide ? 2 : 0; u + uStep <= aucFile.size(); u += uStep)
    {
        const u32 c = bWide ? (u32)(aucFile[u] | (aucFile[u + 1] << 8)) : aucFile[u];
        if (c == 0)
            break;
        if (c == 13)
            continue;
        if (c == 10)
        {
            uRunnable += bText ? 1 : 0;
            bText = bComment = false;
            uPrevious = 0;
            continue;
        }
        if (!bComment && c == '/' && uPrevious == '/')
            bComment = true;
        else if (!bComment && c != ' ' && c != '\t' && !(c == '/'))
            bText = true;
        uPrevious = c;
    }
    return uRunnable + (bText ? 1 : 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartConsole(-1);
    std::snprintf(s_acPath, sizeof(s_acPath), "/dev/shm/kelto_fuzz_cfg_%d.cfg", (int)getpid());
    for (u32 u = 0; u < sizeof(s_acPath); ++u)
        s_awPath[u] = (Kelto_UnicodeChar)(u8)s_acPath[u];
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    FILE* pxFile = std::fopen(s_acPath, "wb");
    if (!pxFile)
        return 0;
    if (pucData[0] & 1)
    {
        const u8 aucMark[2] = {0xFF, 0xFE};
        std::fwrite(aucMark, 1, 2, pxFile);
    }
    std::fwrite(pucData + 1, 1, uSize - 1, pxFile);
    std::fclose(pxFile);
    std::vector<u8> aucFile;
    if (pucData[0] & 1)
        aucFile = {0xFF, 0xFE};
    aucFile.insert(aucFile.end(), pucData + 1, pucData + uSize);

    Kelto_CfgFileReader* pxReader = Platform_CreateCfgFileReader();
    if (!pxReader)
        __builtin_trap();
    if (pxReader->Open(s_awPath))
    {
        const bool bParsed = pxReader->Parse();
        pxReader->Close();
        if (bParsed)
        {
            u32 uLookups = 0;
            for (const Kelto_CfgFileReader::Line* pxLine = pxReader->GetFirstLine(); pxLine && uLookups < 64;
                 pxLine = pxLine->m_pxNext, ++uLookups)
            {
                if (!pxLine->m_wszName)
                    continue;
                bool b = false;
                int i = 0;
                float f = 0.0f;
                const Kelto_UnicodeChar* wsz = nullptr;
                u32 uLine = 0;
                pxReader->GetBool(pxLine->m_wszName, &b, &uLine);
                pxReader->GetInt(pxLine->m_wszName, &i);
                pxReader->GetFloat(pxLine->m_wszName, &f);
                pxReader->GetString(pxLine->m_wszName, &wsz);
            }
        }
    }
    delete pxReader;
    // And the whole path a file takes when a console line runs it.
    kelto_fuzz::CommandRuns() = 0;
    Kelto_CfgFileReader::ExecFile(s_awPath);
    if (kelto_fuzz::CommandRuns() > CountRunnableLines(aucFile))
    {
        std::fprintf(stderr, "%u commands ran from %u runnable lines\n", kelto_fuzz::CommandRuns(),
                     CountRunnableLines(aucFile));
        __builtin_trap();
    }
    Kelto_CommandConsole::Update();
    return 0;
}
