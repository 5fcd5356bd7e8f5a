/*
 * Reads the game's own chunks from a stream and hands their contents to the systems that keep
 * them, and writes the input and rewards blocks. Talmor_Chunk_ProcessProjectChunk picks a reader
 * by chunk code for four of the kinds; the input and rewards readers are not reached through it.
 * Bodies are consumed strictly in stored order, so a field read out of turn shifts whatever
 * follows. Counts in navigation and objective chunks are held against the bytes left before they
 * drive a loop or a skip. No state is kept here between calls.
 */
#include "project/talmor/game/independent/chunksystem/talmor_chunk_projectchunks.h"

#include <cstring>

#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_loadingscreen.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
// Whether uCount records of at least uMinimumBytes each can still be in the chunk.
bool CountFits(u64 uCount, u32 uMinimumBytes, Kelto_Chunk_Stream& rxStream)
{
    // The count is 64 bits wide so that the product cannot wrap: 0x40000000 records of 4 bytes
    // come to 0x100000000, where 32-bit arithmetic would give 0 and let the count pass. A count of
    // 0 fits even with nothing left.
    return uCount * uMinimumBytes <= rxStream.GetBytesLeft();
}

void SkipRest(Kelto_Chunk_Stream& rxStream)
{
    const u32 uLeft = rxStream.GetBytesLeft();
    // A value of 0xFFFFFFFF is not taken as a length to skip; the stream then stays where it is,
    // as it does when nothing is left.
    if (uLeft != 0xFFFFFFFFu && uLeft > 0)
        rxStream.SkipBytes(uLeft);
}

// Three floats in stream order, 12 bytes together. The marker and start-position minimums used
// with CountFits are built from this size.
struct Vector3Record
{
    f32 afValues[3];
};

void ReadVector3(Kelto_Chunk_Stream& rxStream, Vector3Record& rxOut)
{
    rxStream >> rxOut.afValues[0] >> rxOut.afValues[1] >> rxOut.afValues[2];
}
} // namespace

bool Talmor_Chunk_ProcessProjectChunk(u32* puHeader, Kelto_Chunk_Stream& rxStream)
{
    // Kept before GetNewChunkHeader is given the same buffer to fill: the switch below must still
    // go by the code the caller passed in.
    const u32 uCode = puHeader[0];
    if (uCode != TALMOR_CHUNK_PASD && uCode != TALMOR_CHUNK_OINF && uCode != TALMOR_CHUNK_DLCL &&
        uCode != TALMOR_CHUNK_NAVN)
        return false;
    // Still true without a header: the code was recognised, so the caller is not told that it is
    // unknown, though no reader has run.
    if (!rxStream.GetNewChunkHeader(puHeader, KELTO_CHUNK_HEADER_SIZE))
        return true;
    Kelto_Chunk_Header xHeader;
    // Copied out rather than cast, so the words are not read through a pointer of another type.
    // The caller's buffer must hold at least sizeof(Kelto_Chunk_Header) bytes.
    std::memcpy(&xHeader, puHeader, sizeof(xHeader));
    switch (uCode)
    {
    case TALMOR_CHUNK_PASD: Talmor_Chunk_AnimStateData::ReadFromChunkStream(xHeader, rxStream); break;
    case TALMOR_CHUNK_OINF: Talmor_Chunk_ObjectiveInfo::ReadFromChunkStream(xHeader, rxStream); break;
    case TALMOR_CHUNK_DLCL: Talmor_Chunk_DLCAsset::ReadFromChunkStream(xHeader, rxStream); break;
    case TALMOR_CHUNK_NAVN: Talmor_Chunk_Navigation::ReadFromChunkStream(xHeader, rxStream); break;
    // Not reached, as the test at the top lets through just the four codes above. A new code has
    // to be added in both places.
    default: break;
    }
    return true;
}

// Fills one weapon's table from a chunk that holds a present byte per cell, followed by the entry
// where that byte is set. Version 2 alone is read, and false means a refused version. A chunk
// without weapon data, a table that could not be added or data that ends early still gives true.
bool Talmor_Chunk_AnimStateData::ReadFromChunkStream(const Kelto_Chunk_Header& rxHeader, Kelto_Chunk_Stream& rxStream)
{
    const u32 uVersion = rxHeader.m_uVersion;
    if (uVersion > VERSION)
    {
        KELTO_ASSERTF(false, "Invalid chunk version (%d)!", (int)uVersion);
        SkipRest(rxStream);
        return false;
    }
    if (uVersion < VERSION)
    {
        // Said once: the rest of the chunk is stepped over, not reported again as unread.
        KELTO_ASSERT(false, "Old anim state data chunk detected, no longer supported.");
        SkipRest(rxStream);
        return false;
    }
    bool bHasWeaponData = false;
    rxStream >> bHasWeaponData;
    if (!bHasWeaponData)
        return true;
    u32 uWeaponHash = 0;
    u32 uNumAimingStates = 0;
    u32 uNumMoveStates = 0;
    u32 uNumMoveSpeeds = 0;
    rxStream >> uWeaponHash;
    Talmor_Actor_AnimStateData** ppxWeaponData = Talmor_Actor_AnimStateData::AddWeaponData(uWeaponHash);
    KELTO_ASSERTF(ppxWeaponData != NULL, "Unable to add new weapon data for hash ID 0x%08x", uWeaponHash);
    rxStream >> uNumAimingStates >> uNumMoveStates >> uNumMoveSpeeds;
    const char* const szInconsistent =
        "Chunk data inconsistent with code, does the common or character data need re-exporting?";
    KELTO_ASSERT(uNumAimingStates == TALMOR_AIMINGSTATE_END, szInconsistent);
    KELTO_ASSERT(uNumMoveStates == TALMOR_MOVESTATE_END, szInconsistent);
    KELTO_ASSERT(uNumMoveSpeeds == TALMOR_MOVESPEED_END, szInconsistent);
    // The asserts above report a mismatch; these clamps keep the indices inside the 4 * 11 * 4 =
    // 176 cells that the strides below assume. With smaller counts the remaining cells are left
    // untouched.
    uNumAimingStates = uNumAimingStates < NUM_AIMING_STATES ? uNumAimingStates : NUM_AIMING_STATES;
    uNumMoveStates = uNumMoveStates < NUM_MOVE_STATES ? uNumMoveStates : NUM_MOVE_STATES;
    uNumMoveSpeeds = uNumMoveSpeeds < NUM_MOVE_SPEEDS ? uNumMoveSpeeds : NUM_MOVE_SPEEDS;
    for (u32 uAiming = 0; uAiming < uNumAimingStates; ++uAiming)
        for (u32 uMoveState = 0; uMoveState < uNumMoveStates; ++uMoveState)
            for (u32 uSpeed = 0; uSpeed < uNumMoveSpeeds; ++uSpeed)
            {
                // Every cell takes at least its present byte.
                if (rxStream.GetBytesLeft() == 0)
                {
                    KELTO_ASSERTF(false, "Anim state data of weapon 0x%08x ends before its last cell", uWeaponHash);
                    SkipRest(rxStream);
                    return true;
                }
                bool bPresent = false;
                rxStream >> bPresent;
                if (!bPresent)
                    continue;
                // Created before the table pointer is tested, because building the entry is what
                // consumes its bytes. Without that, the next present byte would be taken from the
                // middle of this entry.
                Talmor_Actor_AnimStateData* pxEntry = Talmor_Actor_AnimStateData::CreateFromChunkStream(rxStream);
                if (!ppxWeaponData)
                {
                    // The weapon's first data stays; this chunk's entries are read past.
                    Kelto_ClassFactory<Talmor_Actor_AnimStateData>::DestroyClass(pxEntry);
                    continue;
                }
                // Speed runs fastest in the flat table: aiming state 1, move state 2, speed 3
                // gives 1 * 44 + 2 * 4 + 3 = 55. The strides are the fixed dimensions and not the
                // chunk's counts, so a cell's place does not depend on the file.
                Talmor_Actor_AnimStateData*& rpxCell =
                    ppxWeaponData[uAiming * (NUM_MOVE_STATES * NUM_MOVE_SPEEDS) + uMoveState * NUM_MOVE_SPEEDS + uSpeed];
                // The old entry is destroyed before its pointer is overwritten; afterwards the
                // table could no longer reach it.
                Kelto_ClassFactory<Talmor_Actor_AnimStateData>::DestroyClass(rpxCell);
                rpxCell = pxEntry;
            }
    SkipRest(rxStream);
    return true;
}

// Builds a level record from the chunk and offers it to the registry. A record that Register
// refuses is still owned here and is deleted. The result is false only when the allocation gives
// null, so a refusal does not show in it.
bool Talmor_Chunk_DLCAsset::ReadFromChunkStream(const Kelto_Chunk_Header&, Kelto_Chunk_Stream& rxStream)
{
    Talmor_Asset_Metadata_Level* pxLevel = KELTO_NEW Talmor_Asset_Metadata_Level();
    if (!pxLevel)
        return false;
    pxLevel->ReadEncipheredFromChunkStream(rxStream);
    if (!Talmor_Asset_Metadata_Level::Register(pxLevel))
        delete pxLevel;
    return true;
}

// Steps through a waypoint chunk without storing any of it; the counts serve to find how far to
// go. Versions 1 and 2 are walked, 2 with an attractor block at the end. Versions 0 and 3 are
// accepted with the body unread, and anything above 3 is refused.
bool Talmor_Chunk_Navigation::ReadFromChunkStream(const Kelto_Chunk_Header& rxHeader, Kelto_Chunk_Stream& rxStream)
{
    const u32 uVersion = rxHeader.m_uVersion;
    if (uVersion > 3)
    {
        KELTO_ASSERTF(false, "Talmor_Chunk_Navigation::ReadFromChunkStream - unhandled chunk version (%d)", (int)uVersion);
        return false;
    }
    const bool bIncludesSettings = (rxHeader.m_uFlags & 1) != 0;
    KELTO_ASSERT(!bIncludesSettings,
                 "Talmor_Chunk_Navigation::ReadFromChunkStream - shouldn't be saving waypointing settings to exported files");
    if (uVersion == 0 || uVersion == 3)
        return true;

    u32 uManagerVersion = 0;
    u32 uNumWaypoints = 0;
    u32 uNumIncoming = 0;
    u32 uNumOutgoing = 0;
    // The last two values are not used as totals: the loops below reuse both variables for the
    // count of each waypoint and each link.
    rxStream >> uManagerVersion >> uNumWaypoints >> uNumIncoming >> uNumOutgoing;
    // Counts come from the file: each must fit in the bytes left, or the chunk is damaged.
    if (!CountFits(uNumWaypoints, 4, rxStream))
    {
        KELTO_ASSERT(false, "Talmor_Chunk_Navigation::ReadFromChunkStream - waypoint count runs past the chunk");
        return false;
    }
    // A waypoint takes at least the 4 bytes of its incoming count, and a link at least 8, for its
    // origin and its outgoing count. The outgoing entries are one byte apiece, so a link with 3 of
    // them takes 8 + 3 = 11 bytes.
    for (u32 uWaypoint = 0; uWaypoint < uNumWaypoints; ++uWaypoint)
    {
        rxStream >> uNumIncoming;
        if (!CountFits(uNumIncoming, 8, rxStream))
        {
            KELTO_ASSERT(false, "Talmor_Chunk_Navigation::ReadFromChunkStream - link count runs past the chunk");
            return false;
        }
        for (u32 uLink = 0; uLink < uNumIncoming; ++uLink)
        {
            u32 uArrivingFrom = 0;
            rxStream >> uArrivingFrom >> uNumOutgoing;
            if (!CountFits(uNumOutgoing, 1, rxStream))
            {
                KELTO_ASSERT(false, "Talmor_Chunk_Navigation::ReadFromChunkStream - rotation count runs past the chunk");
                return false;
            }
            rxStream.SkipBytes(uNumOutgoing);
        }
    }
    if (uVersion == 2)
    {
        u32 uAttractorVersion = 0;
        s32 iNumEntries = 0;
        rxStream >> uAttractorVersion >> iNumEntries;
        // The sign is tested before the cast, which would turn -1 into 4294967295.
        if (iNumEntries < 0 || !CountFits((u32)iNumEntries, 6, rxStream))
        {
            KELTO_ASSERT(false, "Talmor_Chunk_Navigation::ReadFromChunkStream - attractor count runs past the chunk");
            return false;
        }
        // Ten entries skip 60 bytes. CountFits has already held this same product against the
        // bytes left.
        rxStream.SkipBytes((u32)iNumEntries * 6);
    }
    return true;
}

// Passes objectives, and for kind 2 also start positions, to the loading screen as they are read.
// The header's version serves as the kind: 0 has no marker lists, 1 and 2 have them, and higher
// values are ignored. The result is true on every path, even for a damaged count, which is
// reported by assert.
bool Talmor_Chunk_ObjectiveInfo::ReadFromChunkStream(const Kelto_Chunk_Header& rxHeader, Kelto_Chunk_Stream& rxStream)
{
    const u32 uKind = rxHeader.m_uVersion;
    if (uKind > 2)
        return true;
    u32 uNumObjectives = 0;
    u32 uValue = 0;
    rxStream >> uNumObjectives >> uValue;
    // Four 4-byte fields make 16; the other kinds add a 4-byte marker count to make 20. Three
    // objectives of kind 1 therefore need at least 60 bytes.
    const u32 uMinimumRecord = uKind == 0 ? 16 : 20;
    if (!CountFits(uNumObjectives, uMinimumRecord, rxStream))
    {
        KELTO_ASSERT(false, "Objective count runs past the objective information chunk");
        return true;
    }
    // Called after the count check, so a count that cannot fit is not announced to the loading
    // screen.
    Talmor_FrontEnd_LoadingScreen::BeginObjectives(uKind, uNumObjectives, uValue);
    for (u32 uObjective = 0; uObjective < uNumObjectives; ++uObjective)
    {
        Talmor_FrontEnd_LoadingScreen_Objective xObjective;
        rxStream >> xObjective.uSortKey >> xObjective.uTextPage >> xObjective.uTextHash >> xObjective.uTargetCount;
        if (uKind != 0)
        {
            u32 uMarkerCount = 0;
            rxStream >> uMarkerCount;
            // A bad marker count ends the read before this objective is added; the ones before it
            // have already been handed over.
            if (!CountFits(uMarkerCount, 12, rxStream))
            {
                KELTO_ASSERT(false, "Marker count runs past the objective information chunk");
                return true;
            }
            for (u32 u = 0; u < uMarkerCount; ++u)
            {
                Vector3Record xMarker;
                ReadVector3(rxStream, xMarker);
                // An objective holds 8 positions; the rest are read past, not taken as the next record.
                if (u < MAX_MARKERS)
                    xObjective.axPositions[u] =
                        Kelto_Vector_3(xMarker.afValues[0], xMarker.afValues[1], xMarker.afValues[2]);
            }
            // Clamped to match the writes above: of 10 markers in the chunk all are read, 8 are
            // stored, and the count says 8.
            xObjective.uNumPositions = uMarkerCount < MAX_MARKERS ? uMarkerCount : MAX_MARKERS;
        }
        Talmor_FrontEnd_LoadingScreen::AddObjective(xObjective);
    }
    if (uKind == 2)
    {
        u32 uNumStartPositions = 0;
        rxStream >> uNumStartPositions;
        // Position 12, direction 12 and player 4 make the 28 bytes of a record.
        if (!CountFits(uNumStartPositions, 28, rxStream))
        {
            KELTO_ASSERT(false, "Start-position count runs past the objective information chunk");
            return true;
        }
        Talmor_FrontEnd_LoadingScreen::BeginMarkers(uNumStartPositions);
        for (u32 u = 0; u < uNumStartPositions; ++u)
        {
            Vector3Record xPosition;
            Vector3Record xDirection;
            Talmor_FrontEnd_LoadingScreen_Marker xMarker;
            ReadVector3(rxStream, xPosition);
            ReadVector3(rxStream, xDirection);
            rxStream >> xMarker.uPlayer;
            xMarker.xPosition = Kelto_Vector_3(xPosition.afValues[0], xPosition.afValues[1], xPosition.afValues[2]);
            xMarker.xDirection = Kelto_Vector_3(xDirection.afValues[0], xDirection.afValues[1], xDirection.afValues[2]);
            Talmor_FrontEnd_LoadingScreen::AddMarker(xMarker);
        }
        // The returns on bad counts come before BeginMarkers, so a list that was begun is also
        // ended.
        Talmor_FrontEnd_LoadingScreen::EndMarkers();
    }
    return true;
}

// Writes nothing at all, not even an empty chunk, when there is no local player or it has no input
// handler. The test has to stay ahead of BeginChunk, or an early return would leave the chunk
// open.
void Talmor_Chunk_InputState::WriteToChunkStream(Kelto_Chunk_Stream& rxStream)
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    const Talmor_Actor_InputHandler* pxInput = pxPlayer ? pxPlayer->GetInputHandler() : nullptr;
    if (!pxInput)
        return;
    rxStream.BeginChunk(TALMOR_CHUNK_INPT, 0, 0);
    pxInput->WriteToChunkStream(rxStream);
    rxStream.EndChunk();
}

// Gives the body to the current local player's input handler, the counterpart of the handler call
// in WriteToChunkStream. False means a version other than 0; a missing handler still gives true.
bool Talmor_Chunk_InputState::ReadFromChunkStream(const Kelto_Chunk_Header& rxHeader, Kelto_Chunk_Stream& rxStream)
{
    if (rxHeader.m_uVersion != 0)
    {
        KELTO_ASSERT(0, "Old version of Talmor_Chunk_InputState, ignoring");
        return false;
    }
    // Without a local player the body is left unread.
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    if (Talmor_Actor_InputHandler* pxInput = pxPlayer ? pxPlayer->GetInputHandler() : nullptr)
        pxInput->ReadFromChunkStream(rxStream);
    return true;
}

// The block has no body: it is begun and ended at once, and the reader below checks no more than
// the version.
void Talmor_Chunk_RewardsState::WriteToChunkStream(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(TALMOR_CHUNK_RWRD, 0, 0);
    rxStream.EndChunk();
}

bool Talmor_Chunk_RewardsState::ReadFromChunkStream(const Kelto_Chunk_Header& rxHeader, Kelto_Chunk_Stream&)
{
    if (rxHeader.m_uVersion != 0)
    {
        KELTO_ASSERT(false, "Old version of Talmor_Chunk_RewardsState, ignoring");
        return false;
    }
    return true;
}
