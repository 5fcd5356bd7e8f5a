#ifndef KELTO_COMMANDLINE_H
#define KELTO_COMMANDLINE_H

// The program's command line, split into tokens once at start-up. Switches
// begin with "-", "+" or "/" and may carry "=value"; they are looked up
// case-insensitively, with or without their switch character.

#include "kelto/independent/core/kelto_types.h"

class Kelto_CommandLine
{
public:
    typedef bool (*ErrorFunction)();

    static bool Initialise(const char* szCommandLine, ErrorFunction pfError);
    static bool InitialiseFromArguments(int iArgc, const char* const* pszArgv, ErrorFunction pfError);
    static void Shutdown();
    // Joins arguments the shell has already split into one line, one blank
    // between each; an argument holding white space is quoted so that it stays
    // one token. False when the line would exceed uMaxChars (the buffer holds
    // uMaxChars + 1).
    static bool JoinArguments(int iArgc, const char* const* pszArgv, char* szLine, u32 uMaxChars);

    static bool HasOption(const char* szName);
    static bool GetInt(const char* szName, int& iValue);
    static bool GetUInt(const char* szName, u_int& uValue);
    // True when the switch carries a whole decimal number (digits only) that fits 32 bits,
    // stored in *puValue; false, with *puValue untouched, when it is absent or anything else.
    static bool GetWholeNumber(const char* szName, u32* puValue);
    static u32 GetInts(const char* szName, char cSeparator, int* piValues, u32 uNumWanted);
    static u32 GetString(const char* szName, char* szBuffer, u32 uBufferSize);
    static const char* GetFirstNonSwitch();
    static void PrintTokens();
    static bool FindOption(const char* szName, s32* piTokenIndex, u32* puValueOffset);

    static s32 GetNumTokens() { return ms_iNumTokens; }
    static const char* GetToken(s32 iIndex);

private:
    static char** ms_pszTokens;
    static s32 ms_iNumTokens;
};

#endif
