// The network message log: every message that leaves or arrives over the wire,
// written to a text log at one of four levels and counted by the traffic
// statistics; its console items, and the console's player list and removal.

#include <cstdarg>
#include <cstdlib>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/network/kelto_message_header.h"
#include "kelto/independent/network/kelto_netdebug.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"

namespace
{
const char* const SENT_LOG = "logfiles\\network_msgs.log";
const char* const RECEIVED_LOG = "logfiles\\network_msgs_received.log";

// The log's settings and progress, shared by the logging functions and the console items. The
// opened flags are apart from the level, so switching the log off and on again does not open a
// file a second time.
struct MsgLogState
{
    u32 eLevel = MSG_LOG_LEVEL_NONE;
    bool bLogSent = true;
    bool bLogReceived = false;
    bool bSentLogOpened = false;
    bool bReceivedLogOpened = false;
    // Per file, so that each log names the frame of its own lines.
    s64 aiLastFrame[2] = {-1, -1};
};
MsgLogState g_xLog;

// Formats into a buffer of 512 bytes, then hands the result on as an argument of "%s". The
// finished line can contain player names, and a percent sign in one must not be read as a format.
void WriteLine(bool bReceived, const char* szFormat, ...)
{
    char acLine[512];
    va_list xArgs;
    va_start(xArgs, szFormat);
    Kelto_PrintfToBfr_VaList(acLine, szFormat, xArgs, sizeof(acLine), true);
    va_end(xArgs);
    Kelto_LogFile_Printf(bReceived ? RECEIVED_LOG : SENT_LOG, "%s", acLine);
}

// Counts one message in the statistics and writes its line. A negative iMachine leaves out the
// machine marker; bExpanded marks a message found inside a container, whose line is indented and
// carries no time.
void LogOneMessage(const Kelto_Message_RawHeader& xHeader, u32 uPackedSize, bool bExpanded, bool bReceived,
                   s32 iMachine)
{
    Kelto_NetDebug::RecordMessage(xHeader.m_usID, xHeader.m_usClassification, uPackedSize, xHeader.IsGuaranteed(),
                                  false, KELTO_NETDEBUG_TRANSPORT_UDP, bReceived ? 1 : 0);

    const bool bFrom = xHeader.m_uFromGuid != KELTO_GUID_UNREGISTERED;
    const bool bTo = xHeader.m_uToGuid != KELTO_GUID_UNREGISTERED;
    char acFrom[32] = "";
    char acTo[32] = "";
    if (bFrom)
        Kelto_PrintfToBfr(acFrom, "%s", sizeof(acFrom), true, Kelto_Network::GetGuidName(xHeader.m_uFromGuid));
    if (bTo)
        Kelto_PrintfToBfr(acTo, "%s", sizeof(acTo), true, Kelto_Network::GetGuidName(xHeader.m_uToGuid));
    // Two names of at most 31 characters with the arrow and its spaces make 66, which fits. If
    // only one end is registered the other stays blank; if neither is, the whole part is empty.
    char acGuids[80] = "";
    if (bFrom || bTo)
        Kelto_PrintfToBfr(acGuids, "%s %s %s", sizeof(acGuids), true, acFrom, "->", acTo);

    const char* szClassification = "no entity class";
    // The text set beforehand is what gets printed if the call leaves it alone. Classification 0
    // is blanked afterwards, whatever the call wrote.
    Kelto_Network::GetEntityClassificationDesc(xHeader.m_usClassification, szClassification);
    if (xHeader.m_usClassification == 0)
        szClassification = "";

    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    // Starts at -1 in a signed 64-bit value, which no unsigned 32-bit frame number can equal, so
    // the first line of each log always gets a frame heading. After that the heading is written
    // only when the frame changes.
    s64& riLastFrame = g_xLog.aiLastFrame[bReceived ? 1 : 0];
    if (riLastFrame != (s64)uFrame)
    {
        WriteLine(bReceived, "Frame %d\n", (int)uFrame);
        riLastFrame = uFrame;
    }
    char acMarker[16] = "";
    // A guaranteed message for machine 3 gives " !->  3", an unguaranteed one " -->  3": seven
    // characters for machines up to 99.
    if (iMachine >= 0)
        Kelto_PrintfToBfr(acMarker, " %c-> %2d", sizeof(acMarker), true, xHeader.IsGuaranteed() ? '!' : '-',
                          (int)iMachine);
    const char* szName = Kelto_Network::GetMsgIDName(xHeader.m_usID);
    // The seven blanks stand in for the marker and the nine after them for the time and its colon,
    // which keeps the sizes of contained messages in the same column as those of their container.
    if (bExpanded)
        WriteLine(bReceived, "%s         (%u, %s, %s) %s\n", iMachine >= 0 ? "       " : "", uPackedSize, szName,
                  szClassification, acGuids);
    else
        WriteLine(bReceived, "%7.2f%s: (%u, %s, %s) %s\n", (double)Kelto_Timers::GetSyncedTime(), acMarker,
                  uPackedSize, szName, szClassification, acGuids);
}

// The entries of a packed container, read with the same bounds as on receipt:
// a peer writes these sizes.
void LogPackedEntries(const Kelto_Message_RawHeader& xContainer, const u8* pucData, bool bReceived, s32 iMachine)
{
    const u32 uSize = xContainer.GetDataSize();
    u32 uOffset = 0;
    // Each pass moves on by at least one byte, since a header of zero bytes ends the loop; the
    // walk therefore cannot stand still.
    while (pucData && uOffset < uSize)
    {
        Kelto_Message_RawHeader xEntry;
        u32 uCompressed = 0;
        u32 uWireSize = 0;
        const u32 uHeaderBytes = Kelto_Message_PackedHeader::Unpack(pucData + uOffset, uSize - uOffset,
                                                                   xContainer.IsGuaranteed(), xEntry, uCompressed,
                                                                   uWireSize);
        // The size is compared with what remains instead of being added to the offset, so a huge
        // value cannot wrap round and pass. In a container of 100 bytes, at offset 60 with a
        // header of 8, 32 bytes remain and an entry claiming 33 ends the walk.
        if (uHeaderBytes == 0 || uWireSize > uSize - uOffset - uHeaderBytes)
            break;
        // The size logged is what the entry occupies in the container: its packed header plus its
        // data as sent.
        LogOneMessage(xEntry, uHeaderBytes + uWireSize, true, bReceived, iMachine);
        uOffset += uHeaderBytes + uWireSize;
    }
}
// The records of a state package, as far as the descriptions on this machine can read them.
void LogNetMsgPackage(const Kelto_Message_RawHeader& xContainer, const u8* pucData, bool bReceived)
{
    // The room for records in one package. The arrays below run in parallel: index u in each of
    // them describes the same record.
    const u32 uMAX_NETMSG_ENTRIES = 64;
    u8 aucHeaderBits[uMAX_NETMSG_ENTRIES];
    u16 ausID[uMAX_NETMSG_ENTRIES];
    u16 ausClassification[uMAX_NETMSG_ENTRIES];
    u32 auGuid[uMAX_NETMSG_ENTRIES];
    u16 ausBodyBits[uMAX_NETMSG_ENTRIES];
    bool abFull[uMAX_NETMSG_ENTRIES];
    bool abTimeOffset[uMAX_NETMSG_ENTRIES];
    const u32 uNum = Kelto_NetMsg_System::GetPackageSummary(pucData, xContainer.GetDataSize(), uMAX_NETMSG_ENTRIES,
                                                            aucHeaderBits, ausID, ausClassification, auGuid,
                                                            ausBodyBits, abFull, abTimeOffset);
    WriteLine(bReceived, "                 8 bytes, Kelto Msg Header\n");
    WriteLine(bReceived, "                 1 byte, NetMsg Header\n");
    for (u32 u = 0; u < uNum; ++u)
    {
        // Records are measured in bits and counted in whole bytes, rounded up: a header of 10 bits
        // and a body of 15 make (25 + 7) / 8 = 4 bytes. Each record is rounded by itself, so their
        // sum can exceed the size of the package. Time offsets are counted here as well, before
        // the branch below skips the rest.
        Kelto_NetDebug::RecordMessage(ausID[u], ausClassification[u], (aucHeaderBits[u] + ausBodyBits[u] + 7u) / 8u,
                                      false, false, KELTO_NETDEBUG_TRANSPORT_UDP, bReceived ? 1 : 0);
        // For a time offset the GUID array holds the offset in milliseconds, so it must not be
        // printed as an entity.
        if (abTimeOffset[u])
        {
            KELTO_ASSERT(ausBodyBits[u] == 0, "time offsets should have no data");
            WriteLine(bReceived, "                 %u bits, Time Offset (%u ms).\n", (unsigned)aucHeaderBits[u],
                      (unsigned)auGuid[u]);
            continue;
        }
        const char* szClassification = "unknown entity type";
        Kelto_Network::GetEntityClassificationDesc(ausClassification[u], szClassification);
        WriteLine(bReceived, "                 %u bits, NetMsg per-message Header\n", (unsigned)aucHeaderBits[u]);
        WriteLine(bReceived, "                 %u bits, %s - %s, %s -> %u\n", (unsigned)ausBodyBits[u],
                  abFull[u] ? "full" : "partial", Kelto_Network::GetMsgIDName(ausID[u]), szClassification,
                  (unsigned)auGuid[u]);
    }
}
} // namespace

// Sets the level and both directions together; a level out of range changes nothing. Each file is
// opened the first time its direction is wanted at a level above none.
void Kelto_Network::SetMsgLogLevel(u32 eLevel, bool bLogSent, bool bLogReceived)
{
    KELTO_ASSERT(MSG_LOG_LEVEL_NUM_LEVELS != eLevel, "MSG_LOG_LEVEL_NUM_LEVELS != eLevel");
    if (eLevel >= MSG_LOG_LEVEL_NUM_LEVELS)
        return;
    g_xLog.eLevel = eLevel;
    g_xLog.bLogSent = bLogSent;
    g_xLog.bLogReceived = bLogReceived;
    // The result of opening is kept, so a file that failed to open is tried again by the next call
    // that wants it.
    if (eLevel > MSG_LOG_LEVEL_NONE && bLogSent && !g_xLog.bSentLogOpened)
        g_xLog.bSentLogOpened = Kelto_LogFile_Open(SENT_LOG);
    if (eLevel > MSG_LOG_LEVEL_NONE && bLogReceived && !g_xLog.bReceivedLogOpened)
        g_xLog.bReceivedLogOpened = Kelto_LogFile_Open(RECEIVED_LOG);
}

u32 Kelto_Network::GetMsgLogLevel() { return g_xLog.eLevel; }
bool Kelto_Network::IsLoggingSentMessages() { return g_xLog.bLogSent; }
bool Kelto_Network::IsLoggingReceivedMessages() { return g_xLog.bLogReceived; }

// Writes the message's own line first, then its contents if the level asks for them. Callers must
// check the level beforehand, since logging at level none asserts.
void Kelto_Network::LogMessage(const Kelto_Message_RawHeader& xHeader, const void* pData, bool bExpanded,
                               bool bReceived, s32 iMachine)
{
    KELTO_ASSERT(g_xLog.eLevel > MSG_LOG_LEVEL_NONE && g_xLog.eLevel < MSG_LOG_LEVEL_NUM_LEVELS,
                 "s_eMsgLogLevel > MSG_LOG_LEVEL_NONE && s_eMsgLogLevel < MSG_LOG_LEVEL_NUM_LEVELS");
    // A container is counted in the statistics itself, and at the expanding levels its entries are
    // counted in addition to it. pData is not read below those levels.
    LogOneMessage(xHeader, Kelto_Message_PackedHeader::GetPackedSize(xHeader), bExpanded, bReceived, iMachine);
    // The levels build on each other, so the highest one also expands containers. Entries go
    // straight to LogOneMessage: a state package inside a container gets its line, but its records
    // are not listed.
    if (xHeader.m_usID == KELTO_MSG_PACKEDMESSAGES && g_xLog.eLevel >= MSG_LOG_LEVEL_EXPAND_PACKED_MESSAGES)
        LogPackedEntries(xHeader, static_cast<const u8*>(pData), bReceived, iMachine);
    if (xHeader.m_usID == KELTO_MSG_NETMSGUPDATE && g_xLog.eLevel >= MSG_LOG_LEVEL_EXPAND_NETMSG_CONTENTS)
        LogNetMsgPackage(xHeader, static_cast<const u8*>(pData), bReceived);
}

// ---------------------------------------------------------------------------
// Console items

namespace
{
// The numbers and names are plain text here and have to be kept in step with the level enumeration
// by hand.
void PrintLogLevels()
{
    Kelto_CommandConsole::Printf("Current message log level is %d", (int)g_xLog.eLevel);
    Kelto_CommandConsole::Printf("%s", "Valid message log levels are:");
    Kelto_CommandConsole::Printf("%s", "  0: MSG_LOG_LEVEL_NONE");
    Kelto_CommandConsole::Printf("%s", "  1: MSG_LOG_LEVEL_HEADER_ONLY");
    Kelto_CommandConsole::Printf("%s", "  2: MSG_LOG_LEVEL_EXPAND_PACKED_MESSAGES");
    Kelto_CommandConsole::Printf("%s", "  3: MSG_LOG_LEVEL_EXPAND_NETMSG_CONTENTS");
}

// Help comes first, then a missing parameter, which shows the current level without changing it. A
// level out of range returns false and leaves the log as it was.
bool Command_SetMsgLogLevel(unsigned uLevel, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Sets the level of logging for (game) messages sent externally via Kelto_Network");
        PrintLogLevels();
        return true;
    }
    if (bNoParameter)
    {
        PrintLogLevels();
        return true;
    }
    if (uLevel >= MSG_LOG_LEVEL_NUM_LEVELS)
        return false;
    // The current directions are passed back unchanged. This also opens the file of a direction
    // that was switched on through its console variable, since the variable only sets the flag.
    Kelto_Network::SetMsgLogLevel(uLevel, g_xLog.bLogSent, g_xLog.bLogReceived);
    return true;
}

bool Command_ShowSummary(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Writes a summary of current network statistics to the console");
        return true;
    }
    f32 fSent = 0.0f, fReceived = 0.0f, fMaxSent = 0.0f, fMaxReceived = 0.0f;
    Kelto_Network::GetBandwidth(fSent, fReceived);
    Kelto_Network::GetMaxBandwidth(fMaxSent, fMaxReceived);
    Kelto_CommandConsole::Printf_Wide(u"%s", u"-----------------------------------------------");
    Kelto_CommandConsole::Printf_Wide(u"%s", u"- NETSTATS                                    -");
    Kelto_CommandConsole::Printf_Wide(u"%s", u"-----------------------------------------------");
    Kelto_CommandConsole::Printf_Wide(u"- Players       : %u", Kelto_Network::GetNumberOfPlayers());
    // Latency is kept in seconds and shown in whole milliseconds: 0.085 becomes 85.
    Kelto_CommandConsole::Printf_Wide(u"- Latency       : %d ms.", (int)(Kelto_Network::GetServerLatency() * 1000.0f));
    Kelto_CommandConsole::Printf_Wide(u"- Loss          : %.1f %%.", (double)Kelto_Network::GetPacketLoss());
    Kelto_CommandConsole::Printf_Wide(u"- Sending       : %d (max %d) bytes/sec.", (int)fSent, (int)fMaxSent);
    Kelto_CommandConsole::Printf_Wide(u"- Receiving     : %d (max %d) bytes/sec.", (int)fReceived, (int)fMaxReceived);
    Kelto_CommandConsole::Printf_Wide(u"%s", u"-");
    return true;
}

// A whole non-negative decimal number, else -1.
s64 ParseId(const Kelto_UnicodeChar* wszText)
{
    // Null and empty text are no number, so they cannot be taken for ID 0.
    if (!wszText || !*wszText)
        return -1;
    s64 iValue = 0;
    for (const Kelto_UnicodeChar* p = wszText; *p; ++p)
    {
        if (*p < u'0' || *p > u'9')
            return -1;
        iValue = iValue * 10 + (*p - u'0');
        // Checked after every digit, so the value stays far below the limit of 64 bits however
        // long the text is. "4294967295" is accepted; "4294967296" goes over at its last digit and
        // gives -1.
        if (iValue > 0xFFFFFFFFll)
            return -1;
    }
    return iValue;
}

// An exact comparison that minds upper and lower case. A missing name matches nothing, not even
// another missing name.
bool SameName(const Kelto_UnicodeChar* pwcA, const Kelto_UnicodeChar* pwcB)
{
    if (!pwcA || !pwcB)
        return false;
    while (*pwcA && *pwcA == *pwcB)
        ++pwcA, ++pwcB;
    // The loop stops at the first difference or at the end of the first name. Only two names that
    // end together are equal here: "Ann" against "Anna" compares the terminator with 'a' and
    // fails.
    return *pwcA == *pwcB;
}

// The members of the lobby this machine hosts, the host's own player left out; none elsewhere.
bool IsListedLobbyMember(u32 uIndex)
{
    const Kelto_Lobby_Player* pxMember = Kelto_Lobby_System::GetPlayer(uIndex);
    // An index without a member counts as not listed, so callers may use the pointer from
    // GetPlayer once this has returned true.
    return pxMember && !pxMember->IsLocal();
}

u32 NumLobbyMembers()
{
    // The lobby system must be up before the other questions are put to it. Returning 0 wherever
    // this machine hosts no lobby makes the loops over the members do nothing, so they need no
    // check of their own.
    return Kelto_Lobby_System::IsInitialised() && Kelto_Lobby_System::IsHost() && Kelto_Lobby_System::GetLobby()
               ? Kelto_Lobby_System::GetNumPlayers()
               : 0;
}

// Between matches a dedicated server's players are its lobby's members, and a member who never
// readies holds its place: the operator sees and removes them as a match's players.
bool ListLobbyMembers()
{
    bool bListed = false;
    for (u32 u = 0; u < NumLobbyMembers(); ++u)
    {
        if (!IsListedLobbyMember(u))
            continue;
        const Kelto_Lobby_Player* pxMember = Kelto_Lobby_System::GetPlayer(u);
        const u32 uGuid = pxMember->GetGUID();
        // Both are needed: the member must still hold the GUID, and the GUID must be on a machine
        // of the match. Otherwise the member is shown as in the lobby and no GUID is printed.
        const bool bInMatch = pxMember->HoldsGUID(uGuid) && Kelto_Network::IsPlayerOnAMachine(uGuid, false);
        // A UTF-16 unit takes at most three bytes in UTF-8 (a surrogate pair takes four for its
        // two units), plus one for the terminator.
        char acName[KELTO_LOBBY_NAME_LENGTH * 3 + 1];
        Kelto_StringUtil::WideToUTF8(pxMember->GetName(), acName, sizeof(acName));
        const unsigned long long uPlayerID = pxMember->GetData().GetPlayerID();
        if (bInMatch)
            Kelto_CommandConsole::Printf("  slot %u \"%s\" player ID %016llx, in the match (#%u)", u, acName, uPlayerID,
                                         uGuid);
        else
            Kelto_CommandConsole::Printf("  slot %u \"%s\" player ID %016llx, in the lobby", u, acName, uPlayerID);
        bListed = true;
    }
    // Lets the caller know whether anything was printed, so it can say that nobody is connected.
    return bListed;
}

// 1 to 16 hex digits, as a join line prints a player ID; else false.
bool ParsePlayerID(const Kelto_UnicodeChar* wszText, u64& ruPlayerID)
{
    // The value builds up in the caller's variable and can be left half read on failure, so it
    // counts only when the function returns true.
    ruPlayerID = 0;
    u32 uDigits = 0;
    for (const Kelto_UnicodeChar* p = wszText; *p; ++p, ++uDigits)
    {
        u32 uDigit = 0;
        if (*p >= u'0' && *p <= u'9')
            uDigit = *p - u'0';
        else if (*p >= u'a' && *p <= u'f')
            uDigit = *p - u'a' + 10;
        else if (*p >= u'A' && *p <= u'F')
            uDigit = *p - u'A' + 10;
        else
            return false;
        // Sixteen digits fill the 64 bits; a seventeenth would push the first one out, so it is
        // refused.
        if (uDigits >= 16)
            return false;
        // Each digit moves the value up by four bits: "1aF" goes 1, 0x1a, 0x1af.
        ruPlayerID = (ruPlayerID << 4) | uDigit;
    }
    // Text without any digit is not an ID.
    return uDigits > 0;
}

// A lobby member by its name, or by the player ID ListPlayers prints (for a name two share).
bool RemoveLobbyMember(const Kelto_UnicodeChar* wszText)
{
    u64 uPlayerID = 0;
    // Text such as "beef" is a valid ID and a possible name at once, so both readings are tried on
    // every member.
    const bool bIsID = ParsePlayerID(wszText, uPlayerID);
    u32 auFound[2] = {};
    u32 uFound = 0;
    // Two matches are enough to know the text is ambiguous, so the search stops there and auFound
    // cannot overflow. Empty text matches nobody. A member whose name and ID both match is counted
    // once.
    for (u32 u = 0; *wszText && u < NumLobbyMembers() && uFound < 2; ++u)
    {
        if (!IsListedLobbyMember(u))
            continue;
        const Kelto_Lobby_Player* pxMember = Kelto_Lobby_System::GetPlayer(u);
        if (SameName(pxMember->GetName(), wszText) || (bIsID && pxMember->GetData().GetPlayerID() == uPlayerID))
            auFound[uFound++] = u;
    }
    if (uFound == 0)
    {
        Kelto_CommandConsole::Printf("%s", "Invalid player name/ID.");
        return false;
    }
    // Nothing is removed while the choice is open. The IDs are printed with all sixteen digits, a
    // form ParsePlayerID reads back.
    if (uFound == 2)
    {
        Kelto_CommandConsole::Printf_Wide(u"More than one lobby member is named '%s'. Use either ", wszText);
        Kelto_CommandConsole::Printf("'RemovePlayer %016llx' or 'RemovePlayer %016llx' to resolve.",
                                     static_cast<unsigned long long>(Kelto_Lobby_System::GetPlayer(auFound[0])->GetData().GetPlayerID()),
                                     static_cast<unsigned long long>(Kelto_Lobby_System::GetPlayer(auFound[1])->GetData().GetPlayerID()));
        return false;
    }
    const Kelto_Lobby_Player* pxMember = Kelto_Lobby_System::GetPlayer(auFound[0]);
    char acName[KELTO_LOBBY_NAME_LENGTH * 3 + 1];
    Kelto_StringUtil::WideToUTF8(pxMember->GetName(), acName, sizeof(acName));
    Kelto_CommandConsole::Printf("Removing %s (player ID %016llx) from the lobby...", acName,
                                 static_cast<unsigned long long>(pxMember->GetData().GetPlayerID()));
    // The lobby removes by slot index, not by GUID or player ID.
    return Kelto_Lobby_System::KickPlayer(auFound[0], KELTO_NDR_SERVERKICK);
}
} // namespace

bool Kelto_Network::Command_ListPlayers(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Displays a list of connected players and their IDs.");
        return true;
    }
    bool bListed = false;
    if (IsDedicatedServer())
    {
        // Runs down to machine 0, so the server's own players come last. The index is signed
        // because the loop ends when it falls below zero.
        for (s32 iMachine = (s32)GetMaxNumberOfMachines() - 1; iMachine >= 0; --iMachine)
        {
            for (u32 u = 0; u < GetNumPlayersOnMachine(iMachine); ++u)
            {
                const u32 uGuid = GetPlayerOnMachine(iMachine, u);
                // A player removed from the game has lost its name with its lobby place; its
                // machine lets go of it a few seconds later.
                const Kelto_UnicodeChar* pwcName = GetPlayerName(uGuid);
                if (!pwcName)
                    continue;
                Kelto_CommandConsole::Printf_Wide(u"  %6u %s", uGuid, pwcName);
                bListed = true;
            }
        }
        // The |= always makes the call; a || with bListed on its left would skip this listing as
        // soon as one player had been printed.
        bListed |= Project_ListServerPlayers();
    }
    else
    {
        bListed = Project_ListClientPlayers();
    }
    bListed |= ListLobbyMembers();
    // Said only when neither the match nor the lobby printed anyone.
    if (!bListed)
        Kelto_CommandConsole::Printf("%s", "No players connected.");
    return true;
}

// Works out which single player the text means, by GUID and by name, and removes that player only
// if the two readings do not conflict. Every refusal prints its reason and returns false.
bool Kelto_Network::Command_RemovePlayer(const Kelto_UnicodeChar* wszText, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Removes the specified player from the game. You may use either the");
        Kelto_CommandConsole::Printf("%s", "player's name or their ID. IDs are listed by the ListPlayers command.");
        Kelto_CommandConsole::Printf("%s", "IDs are checked before names. Prefix the ID with a # symbol to skip");
        Kelto_CommandConsole::Printf("%s", "checking names. A name two players share is refused.");
        return true;
    }
    // From here on the argument is never null: a missing one becomes empty text, which is neither
    // an ID nor a name.
    const Kelto_UnicodeChar* wszArgument = bNoParameter || !wszText ? u"" : wszText;
    if (!IsServer())
    {
        // A machine that is neither a match's server nor its client (a dedicated server in its
        // lobby) has no match: the players it can remove are its lobby's members.
        if (IsClient())
            Kelto_CommandConsole::Printf("%s", "Only the host can remove players.");
        else if (NumLobbyMembers() > 0)
            return RemoveLobbyMember(wszArgument);
        else
            Kelto_CommandConsole::Printf("%s", "No players connected.");
        return false;
    }
    // "#12" can only mean ID 12, while plain "12" is tried as an ID and as a name.
    const bool bIdOnly = wszArgument[0] == u'#';
    const s64 iId = ParseId(bIdOnly ? wszArgument + 1 : wszArgument);
    u32 uById = KELTO_GUID_UNREGISTERED;
    // A number counts as an ID only if a player with a name has it; otherwise it may still be
    // found as a name.
    if (iId >= 0 && GetPlayerName((u32)iId))
        uById = (u32)iId;
    u32 uByName = KELTO_GUID_UNREGISTERED;
    if (!bIdOnly)
        uByName = FindPlayerGuidByName(wszArgument, false);
    // The name lookup gave no one, so this tells an unknown name from a shared one. It comes
    // before the ID is considered: if two players are named "7", plain "7" is refused even when a
    // player has ID 7, and "#7" still works.
    if (!bIdOnly && uByName == KELTO_GUID_UNREGISTERED && *wszArgument)
    {
        // A name two players share names neither: the operator picks one by its GUID.
        u32 auShared[2] = {KELTO_GUID_UNREGISTERED, KELTO_GUID_UNREGISTERED};
        u32 uShared = 0;
        for (u32 u = 0; u < GetNumberOfPlayers() && uShared < 2; ++u)
            if (SameName(GetPlayerName(GetPlayerGuid(u)), wszArgument))
                auShared[uShared++] = GetPlayerGuid(u);
        if (uShared == 2)
        {
            Kelto_CommandConsole::Printf_Wide(u"More than one player is named '%s'. Use either ", wszArgument);
            Kelto_CommandConsole::Printf("'RemovePlayer #%u' or 'RemovePlayer #%u' to resolve.", auShared[0],
                                         auShared[1]);
            return false;
        }
    }
    if (uById == KELTO_GUID_UNREGISTERED && uByName == KELTO_GUID_UNREGISTERED)
    {
        Kelto_CommandConsole::Printf("%s", "Invalid player name/ID.");
        return false;
    }
    // If player 12 is named "Bo" and player 5 is named "12", the text "12" means both, and the
    // operator is sent back to choose #12 or #5. When ID and name lead to the same player there is
    // no conflict.
    if (uById != KELTO_GUID_UNREGISTERED && uByName != KELTO_GUID_UNREGISTERED && uById != uByName)
    {
        Kelto_CommandConsole::Printf_Wide(u"There's both a name and an ID for '%s'. Use either ", wszArgument);
        Kelto_CommandConsole::Printf("'RemovePlayer #%i' or 'RemovePlayer #%i' to resolve.", (int)uById,
                                     (int)uByName);
        return false;
    }
    // At least one of the two is set by now, and if both are, they are equal.
    const u32 uGuid = uById != KELTO_GUID_UNREGISTERED ? uById : uByName;
    // Machine 0 is the server itself, whose players cannot be removed from the game this way.
    if (GetMachineOfPlayer(uGuid, true) == 0)
    {
        Kelto_CommandConsole::Printf("%s", "Can't kick players playing on server machine.");
        return false;
    }
    // Printed before the removal, while the player still has a name to show.
    Kelto_CommandConsole::Printf_Wide(u"Removing %s (#%u)...", GetPlayerName(uGuid), uGuid);
    return RemovePlayer(uGuid, KELTO_NDR_SERVERKICK);
}

void Kelto_Network::RegisterConsoleItems()
{
    Kelto_CommandConsole::AddCmd_Void(u"Network.Stats.ShowSummmaryInConsole", Command_ShowSummary);
    Kelto_CommandConsole::AddCmd_UInt(u"Network.Stats.SetMsgLogLevel", Command_SetMsgLogLevel);
    // These variables are bound to the log's own flags, so a change at the console takes effect
    // without passing through SetMsgLogLevel. That relies on g_xLog living as long as the program.
    Kelto_CommandConsole::AddVar_Bool(u"Network.Stats.SetMsgLogSent", &g_xLog.bLogSent);
    Kelto_CommandConsole::AddVar_Bool(u"Network.Stats.SetMsgLogReceived", &g_xLog.bLogReceived);
    // The host's operator lists and removes players from the console it types at.
    Kelto_CommandConsole_AccessScope xOperator(KELTO_CONSOLE_ACCESS_ALL);
    // The order matters: the access scope lasts from its declaration to the end of the function,
    // so it covers these two commands and not the items registered above it.
    Kelto_CommandConsole::AddCmd_Void(u"ListPlayers", Command_ListPlayers);
    Kelto_CommandConsole::AddCmd_WString(u"RemovePlayer", Command_RemovePlayer);
}
