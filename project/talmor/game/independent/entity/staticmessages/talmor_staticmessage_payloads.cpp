/*
 * Turns the static messages stored in level data into the fixed records that the game sends. A
 * reader takes the version word first and then follows the layout of that version, so fields that
 * a version lacks keep the defaults from the record's declaration. Several old layouts stored a
 * flag in a four-byte slot, which is why skips of three bytes follow many flags. Reads and skips
 * must match the stored bytes exactly, or every later field shifts. The two tutorial prompt
 * readers also share a helper that converts old prompt ids.
 */
#include "project/talmor/game/independent/entity/staticmessages/talmor_staticmessage_payloads.h"

#include "kelto/independent/blueprint/kelto_blueprint_system.h"

namespace
{
// Consumes the word, so a reader calls it once, before its first field.
u32 ReadVersion(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    return uVersion;
}

// Old level data numbered the tutorial prompts differently: moves a stored id to
// today's numbering. bFirstRenumbering selects the oldest scheme.
u32 RenumberPrompt(u32 uId, bool bFirstRenumbering)
{
    // Ids 0 to 8 are the same in every numbering.
    if (uId < 9)
        return uId;
    if (bFirstRenumbering)
    {
        // The extra 1 goes on before the comparison with 52, so the test sees the shifted id: 20
        // becomes 21 and then 23, while 60 becomes 61 and then 62.
        uId += 1;
        return uId + (uId < 52 ? 2 : 1);
    }
    // In the later scheme 20 becomes 22 and 60 becomes 61.
    return uId + (uId < 52 ? 2 : 1);
}
} // namespace

void Talmor_Message_NoData::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    // Every version is accepted and nothing follows it.
    ReadVersion(xStream);
}

void Talmor_Message_EndLevel::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    // After the version word, version 1 takes 12 bytes, version 2 takes 16 and version 3 packs the
    // same four fields into 10. Any other version reads nothing and leaves m_bSuccess true.
    if (uVersion == 1 || uVersion == 2)
    {
        xStream >> m_bSuccess;
        xStream.SkipBytes(3);
        xStream >> m_uReservedWord >> m_uEndReason;
        if (uVersion == 2)
        {
            xStream >> m_bReservedFlag;
            xStream.SkipBytes(3);
        }
    }
    else if (uVersion == 3)
        xStream >> m_bSuccess >> m_uReservedWord >> m_uEndReason >> m_bReservedFlag;
}

void Talmor_Message_SquadMember::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    // Leaving before the first field keeps the defaults and leaves the unread bytes for the loader
    // to count.
    if (uVersion > 2)
        return;
    xStream >> m_bAdd;
    // Without this skip the guid would be read three bytes early.
    if (uVersion < 2)
        xStream.SkipBytes(3);
    xStream >> m_uActorGuid;
}

void Talmor_Message_AddKnowledge::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    // The argument order is the order of the fields in the stream, so it can't be rearranged
    // freely.
    Kelto_StaticMessage_ReadVersion0(xStream, m_iSenseType, m_iKnowledgeValue, m_uTargetGuid, m_fKnowledgeParameter);
}

void Talmor_Message_RemoveKnowledge::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    Kelto_StaticMessage_ReadVersion0(xStream, m_iSenseType, m_iKnowledgeValue, m_uTargetGuid);
}

void Talmor_Message_SetTargetingPriority::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    Kelto_StaticMessage_ReadVersion0(xStream, m_iMode, m_iTargetKind, m_uPriority, m_uTargetGuid);
}

void Talmor_Message_SetAlertState::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    xStream >> m_iAlertState;
    // Version 0 ends after the alert state, so m_bTargetPlayers stays true.
    if (uVersion == 0)
        return;
    xStream >> m_bTargetPlayers;
    if (uVersion == 1)
        xStream.SkipBytes(3);
}

void Talmor_Message_ForceState::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    if (uVersion > 1)
        return;
    xStream >> m_uWeaponIndex >> m_uStance >> m_bScoped >> m_bApplyStance >> m_bApplyScoped >> m_bApplyWeapon >>
        m_bInstant;
    // Two words and five flags make 13 bytes; version 0 stored the record padded to 16.
    if (uVersion == 0)
        xStream.SkipBytes(3);
}

void Talmor_Message_StopVehicle::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    // Version 0 holds no flag, so the message counts as not sent from code.
    if (uVersion == 0)
        return;
    xStream >> m_bWasSentFromCode;
    if (uVersion == 1)
        xStream.SkipBytes(3);
}

void Talmor_Message_SetSquadRoleLimit::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    Kelto_StaticMessage_ReadVersion0(xStream, m_iRole, m_iLimit);
}

void Talmor_Message_RequestTutorialPrompt::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    if (uVersion > 10)
        return;
    xStream >> m_uPromptId;
    // Versions 0 to 2 use the oldest numbering, 3 to 9 the later one, and version 10 stores the id
    // as it is used.
    if (uVersion < 10)
        m_uPromptId = RenumberPrompt(m_uPromptId, uVersion <= 2);
    // Tests the id already moved by the step above, so the order matters. In version 5 a stored 33
    // becomes 35 and then 45, while 32 becomes 34 and stays there. Version 9 skips this step.
    if (uVersion <= 8 && m_uPromptId >= 35)
        m_uPromptId += 10;

    if (uVersion == 0)
    {
        // The prompt id only.
    }
    else if (uVersion <= 4)
    {
        xStream >> m_bHasText;
        if (uVersion == 4)
            xStream.SkipBytes(3);
        // In versions 1 to 4 the two text words are stored only when the flag is set. Reading them
        // regardless would swallow the timed flag that follows.
        if (m_bHasText)
            xStream >> m_uTextPage >> m_uTextString;
        if (uVersion >= 2)
            xStream >> m_bTimed;
    }
    else
    {
        // From version 5 on the text words are always stored, whatever m_bHasText says.
        xStream >> m_bHasText >> m_bTimed;
        if (uVersion == 5)
            xStream.SkipBytes(2);
        else if (uVersion >= 7)
            xStream >> m_bPriority;
        xStream >> m_uTextPage >> m_uTextString;
    }
    // Version 7 does store a priority flag. It has to be read above to reach the text words, but
    // its value is dropped here; versions 8 to 10 keep it.
    if (uVersion <= 7)
        m_bPriority = false;
}

void Talmor_Message_RemoveTutorialPrompt::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    if (uVersion > 2)
        return;
    xStream >> m_uPromptId;
    // These versions are counted apart from the request record's: 0 is the oldest numbering, 1 the
    // later and 2 the current, so a stored 20 gives 23, 22 or 20.
    if (uVersion < 2)
        m_uPromptId = RenumberPrompt(m_uPromptId, uVersion == 0);
}

void Talmor_Message_ShootAtTarget::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    xStream >> m_uTargetGuid;
    if (uVersion == 0)
        return;
    xStream >> m_bFirstWeapon;
    if (uVersion == 1)
        xStream.SkipBytes(3);
}

void Talmor_Message_SetVehicleMaxSpeed::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    xStream >> m_fMaxSpeed;
    if (uVersion == 0)
        return;
    xStream >> m_bApplyNow;
    if (uVersion == 1)
        xStream.SkipBytes(3);
}

void Talmor_Message_Controls::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    ReadVersion(xStream);
    u32 uStored = 0;
    xStream >> uStored;
    // The stored count is level data: words are read only while the payload holds them.
    for (u32 u = 0; u < uStored && xStream.GetBytesLeft() >= 4; ++u)
    {
        u32 uWord = 0;
        xStream >> uWord;
        // Words beyond the second are consumed but dropped, which keeps the stream position right
        // without writing past the array.
        if (u < uWORDS)
            m_auWords[u] = uWord;
    }
    // Set to the array's size whatever was stored; words the level did not supply stay 0.
    m_uWordCount = uWORDS;
}

void Talmor_Message_LockZoom::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    xStream >> m_uTargetGuid >> m_fZoom;
    if (uVersion >= 1)
        xStream >> m_bLockCamera;
}

void Talmor_Message_GiveWeapon::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    xStream >> m_uBlueprintHash >> m_iAmount >> m_bAddFlag;
    // The padding comes last, so skipping it only makes the consumed byte count match the stored
    // one.
    if (uVersion == 0)
        xStream.SkipBytes(3);
}

Kelto_Blueprint* Talmor_IncomingWaveEntry::GetBlueprint() const
{
    if (m_uBlueprintHash == 0 || m_uBlueprintTypeHash == 0)
        return nullptr;
    // The type hash goes first here, although the stream stores it second.
    return Kelto_Blueprint_System::GetBlueprint(m_uBlueprintTypeHash, m_uBlueprintHash);
}

void Talmor_Message_IncomingWaveDescription::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    u32 uStored = 0;
    xStream >> uStored;
    if (uVersion != 0)
        xStream >> m_uWaveValue;
    // The array holds 15 entries; stored ones beyond that are passed over.
    m_uEntryCount = uStored < uMAX_ENTRIES ? uStored : uMAX_ENTRIES;
    for (u32 u = 0; u < m_uEntryCount; ++u)
    {
        Talmor_IncomingWaveEntry& rxEntry = m_axEntries[u];
        xStream >> rxEntry.m_uBlueprintHash >> rxEntry.m_uBlueprintTypeHash >> rxEntry.m_uCount;
    }
    // An entry is three words, 12 bytes. The product is 64-bit because a huge stored count would
    // overflow 32 bits. With 17 stored entries, 15 are read and 24 bytes are skipped.
    u64 ulSkip = u64(uStored - m_uEntryCount) * 12u;
    // The two oldest layouts stored the whole array and 60 more bytes.
    if (uVersion <= 1)
        ulSkip += u64(uMAX_ENTRIES - m_uEntryCount) * 12u + 60u;
    // Limits the skip to what the payload still holds. A version 1 record with 4 entries asks for
    // 11 * 12 + 60 = 192 bytes.
    const u32 uLeft = xStream.GetBytesLeft();
    xStream.SkipBytes(ulSkip < uLeft ? (u32)ulSkip : uLeft);
}

void Talmor_Message_PhysicalObject_SetHealth::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    // Every field is present from version 0 on; a shorter block leaves the later ones at their defaults.
    ReadVersion(xStream);
    xStream >> m_fValue >> m_uSetMethod >> m_uDamageTypeHash >> m_uAttackerGuid;
}

void Talmor_Message_Spawn::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage& rxMessage)
{
    // Game data from version 1001 on puts the game's version before the engine's record.
    const u32 uPeeked = xStream.PeekInt();
    u32 uGameVersion = 0;
    // A smaller first word is left in place, because the engine's reader takes it as its own
    // version.
    if (uPeeked >= 1001)
        xStream >> uGameVersion;
    Kelto_Message_Spawn::ReadFromChunkStream(xStream, rxMessage);
    // A leading 1000 was taken by the engine reader as its (unknown) version.
    if (uPeeked == 1000)
        uGameVersion = 1000;
    else if (uPeeked < 1000)
        xStream >> uGameVersion;
    // A first word of 7 means the game version was read after the engine's record; a first word of
    // 1003 means it was read before. Either way the game's own fields come last.
    if (uGameVersion >= 1000)
        xStream >> m_iInitialAlertState;
    if (uGameVersion >= 1002)
    {
        xStream >> m_bTargetPlayers;
        // Versions 1002 and 1003 pad the flag to four bytes. Versions 1000 and 1001 have no flag
        // and leave it true.
        if (uGameVersion < 1004)
            xStream.SkipBytes(3);
    }
}

void Talmor_Message_MoveStart_Static::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage& rxMessage)
{
    // Version 0 is the record's bytes; what the file holds beyond the record is left for the
    // loader to report, and a record stored short keeps zeros in its tail.
    if (ReadVersion(xStream) != 0 || !rxMessage.m_pData)
        return;
    const u32 uLeft = xStream.GetBytesLeft();
    // Copies the smaller of the buffer size and the bytes left, so neither is overrun: a 24-byte
    // buffer with 16 bytes left takes 16.
    const u32 uWanted = rxMessage.m_usDataSize < uLeft ? rxMessage.m_usDataSize : uLeft;
    if (uWanted)
        xStream.Read(uWanted, rxMessage.m_pData);
}
