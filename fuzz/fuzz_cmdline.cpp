// Arbitrary bytes as the program's command line. The first byte chooses one line (the rest up
// to a zero) or shell arguments (the rest split at zero bytes, joined as the entry point joins
// them). The tokens are then asked for as the engine asks: every token's own name as a switch,
// as numbers, lists and texts, and a few fixed names.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_commandline.h"

namespace
{

bool Refuse()
{
    return false;
}

void Ask(const char* szName)
{
    int i = 0;
    u_int u = 0;
    int ai[4];
    char acText[16];
    s32 iToken = 0;
    u32 uOffset = 0;
    Kelto_CommandLine::HasOption(szName);
    Kelto_CommandLine::GetInt(szName, i);
    Kelto_CommandLine::GetUInt(szName, u);
    Kelto_CommandLine::GetInts(szName, ',', ai, 4);
    Kelto_CommandLine::GetString(szName, acText, sizeof(acText));
    Kelto_CommandLine::GetString(szName, acText, 1);
    Kelto_CommandLine::FindOption(szName, &iToken, &uOffset);
}

void WriteSeeds()
{
    const char szLine[] = "\x00talmor.exe -logdir=logs +connect 1.2.3.4 -port=27015 \"-name=a b\" -list=1,2,-3 /x level.klt";
    kelto_fuzz::WriteSeed("line", std::vector<u8>(szLine, szLine + sizeof(szLine) - 1));
    const char szArgs[] = "\x01talmor\0-dedicated\0-maxplayers=8\0two words\0+password\0secret\0-q=\"x\"";
    kelto_fuzz::WriteSeed("arguments", std::vector<u8>(szArgs, szArgs + sizeof(szArgs) - 1));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > 8192)
        return 0;
    const std::string sRest(reinterpret_cast<const char*>(pucData + 1), uSize - 1);
    if (pucData[0] & 1)
    {
        std::vector<std::string> asArguments(1);
        for (char c : sRest)
        {
            if (c == 0)
                asArguments.emplace_back();
            else
                asArguments.back() += c;
        }
        std::vector<const char*> apszArgv;
        for (const std::string& s : asArguments)
            apszArgv.push_back(s.c_str());
        apszArgv.push_back(nullptr);
        Kelto_CommandLine::InitialiseFromArguments((int)asArguments.size(), apszArgv.data(), &Refuse);
        char acJoined[64];
        Kelto_CommandLine::JoinArguments((int)asArguments.size(), apszArgv.data(), acJoined, sizeof(acJoined) - 1);
    }
    else
    {
        Kelto_CommandLine::Initialise(sRest.c_str(), &Refuse);
    }
    std::vector<std::string> asNames;
    for (s32 i = 0; i < Kelto_CommandLine::GetNumTokens() && i < 64; ++i)
    {
        const char* szToken = Kelto_CommandLine::GetToken(i);
        if (!szToken)
            __builtin_trap();
        std::string sName(szToken);
        const size_t uEquals = sName.find('=');
        if (uEquals != std::string::npos)
            sName.resize(uEquals);
        asNames.push_back(sName);
    }
    for (const std::string& sName : asNames)
        Ask(sName.c_str());
    for (const char* szName : {"logdir", "-port", "", "=", "x", "connect"})
        Ask(szName);
    Kelto_CommandLine::GetFirstNonSwitch();
    Kelto_CommandLine::GetToken(-1);
    Kelto_CommandLine::GetToken(Kelto_CommandLine::GetNumTokens());
    Kelto_CommandLine::Shutdown();
    return 0;
}
