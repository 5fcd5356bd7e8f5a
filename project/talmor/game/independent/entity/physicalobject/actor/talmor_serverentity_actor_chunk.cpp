// A server actor's two byte forms: its block of the entity chunk (level and save data, read
// back through every older version) and its part of the client create data, from which every
// machine's client actor starts in the same state.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

namespace
{
// Both ends count, so InRange(v, 11, 14) holds for versions 11, 12, 13 and 14.
bool InRange(u32 uVersion, u32 uFirst, u32 uLast) { return uVersion >= uFirst && uVersion <= uLast; }

void WriteVector(Kelto_Chunk_Stream& xStream, const Kelto_Vector_3& xVector) { xStream << xVector.x << xVector.y << xVector.z; }

void ReadVector(Kelto_Chunk_Stream& xStream, Kelto_Vector_3& rxVector) { xStream >> rxVector.x >> rxVector.y >> rxVector.z; }

// Reads u32 values and drops them, which moves the stream past fields that only older versions
// stored.
void SkipWords(Kelto_Chunk_Stream& xStream, u32 uCount)
{
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uDropped = 0;
        xStream >> uDropped;
    }
}

const u32 uOLDEST_ACTOR_CHUNK_VERSION = 3;
const u32 uDEFAULT_PLAYER_INFO_GUID = 1000;
// Sent to clients in place of a brain value when no brain is active.
const u32 uNO_FIDGET_OVERRIDE = 0xFFFFFFFFu;
// Only the low 16 bits of m_uFlagsA are stored: 0x00030005 is written as 0x00000005.
const u32 uFLAGA_SAVED_MASK = 0xFFFF;
} // namespace

// Reads fields in stream order, each behind a version test, so the order of these steps is the
// format itself. A field that the stored version lacks keeps the value the member already had,
// unless a local default stands in for it. The role, physics and stance are applied only after all
// the data is read, and an early return leaves them unapplied.
void Talmor_ServerEntity_Actor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 v = 0;
    xStream >> v;
    if (v < uOLDEST_ACTOR_CHUNK_VERSION || v > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_ServerEntity_Actor::ReadFromChunkStream - unsupported chunk version (%u)", v);
        return;
    }
    // The base class block comes first in versions 3 to 5 and from 11 on; in versions 6 to 10 it
    // follows the actor's own fields. Exactly one of the two base reads runs.
    const bool bBaseFirst = v < 6 || v > 10;
    if (bBaseFirst)
        Talmor_ServerEntity_PhysicalObject::ReadFromChunkStream(xStream);
    u32 uFlagsA = 0;
    xStream >> uFlagsA;
    m_uFlagsA = uFlagsA;
    if (InRange(v, 4, 13))
        SkipWords(xStream, 1);
    // Versions 3 and 4 store neither value, so they go on with this default GUID and no external
    // control requests.
    u32 uPlayerInfoGuid = uDEFAULT_PLAYER_INFO_GUID;
    u32 uExternalControlMask = 0;
    if (v >= 5)
        xStream >> uPlayerInfoGuid >> uExternalControlMask;
    if (v >= 7)
    {
        ReadVector(xStream, m_xSavedPosition);
        for (int iRow = 0; iRow < 3; ++iRow)
            ReadVector(xStream, m_xSavedOrientation[iRow]);
    }
    if (v >= 8)
        xStream >> m_uAppearanceHash;
    // Only version 9 stores a flag saying whether an inventory follows. Versions 10 to 16 have no
    // inventory block, and from 17 on there is always one.
    bool bHasInventory = false;
    if (v == 9)
        xStream >> bHasInventory;
    if ((v == 9 && bHasInventory) || v > 16)
    {
        // The inventory carries no length: once its read stops short, nothing after it is where it should be.
        if (!m_pxInventory || !m_pxInventory->ReadFromChunkStream(xStream))
        {
            KELTO_ASSERT(false, "Talmor_ServerEntity_Actor::ReadFromChunkStream - the inventory could not be read; "
                                "the rest of the actor is not read.");
            return;
        }
    }
    // Old fields are passed over to keep later reads aligned. Version 12 takes this skip, five
    // words and the skip of 12 below; version 13 takes six words between the same two skips;
    // versions 15 to 20 drop just six words.
    if (InRange(v, 11, 14))
        xStream.Skip(4 + 4 + 16 + 20 + 12 + 32);
    if (InRange(v, 11, 12))
        SkipWords(xStream, 5);
    else if (InRange(v, 13, 20))
        SkipWords(xStream, 6);
    if (InRange(v, 11, 14))
        xStream.Skip(12);
    if (v >= 12)
        xStream >> m_uSquadGuid;
    if (v >= 14)
        xStream >> m_uPlayerGameSceneNodeGuid;
    // The loadout starts at version 16, one version before the inventory became permanent, so
    // version 16 has a loadout but no inventory.
    if (v > 15 && !m_xLoadout.ReadFromChunkStream(xStream))
    {
        KELTO_ASSERT(false, "Talmor_ServerEntity_Actor::ReadFromChunkStream - the loadout could not be read; the "
                            "rest of the actor is not read.");
        return;
    }
    // Held in a local because the stance goes through ChangeStance at the end; versions up to 16
    // use stance 0.
    s32 iStance = 0;
    if (v > 16)
        xStream >> iStance;
    if (v >= 18)
        xStream >> m_uVehicleGuid;
    if (v >= 19)
        xStream >> m_uSpawnControllerGuid;
    // This bool exists only in versions 20 to 22. Version 22 also has the control modes, which
    // would be read one field too early if it were not consumed.
    if (InRange(v, 20, 22))
    {
        bool bDropped = false;
        xStream >> bDropped;
    }
    if (v >= 22)
    {
        u32 uControlModes = 0;
        xStream >> uControlModes;
        m_uControlModeFlags = uControlModes & uCONTROL_MODE_MASK;
    }
    // Versions 7 to 23 store the saved position and orientation without this value, so for them it
    // stays as it was before the read.
    if (v >= 24)
        xStream >> m_ucSavedTransformValid;
    if (v >= 25)
        xStream >> m_ucDeathDialogueDone;
    if (v >= 26)
        xStream >> m_uSecondGuid >> m_uCarrierGuid;
    if (!bBaseFirst)
        Talmor_ServerEntity_PhysicalObject::ReadFromChunkStream(xStream);

    // The flag just read decides the role. This waits until the base block has been read in either
    // position, and a player then gets full health.
    if (m_uFlagsA & FLAGA_PLAYER)
    {
        BecomePlayer(uPlayerInfoGuid);
        m_fHealth = GetMaxHealth();
    }
    else
    {
        BecomeAI(KELTO_GUID_UNREGISTERED);
    }
    if (m_pxPhysicsObjectHandler)
    {
        const Talmor_CollisionDescriptor* pxDescriptor = Talmor_CollisionDescriptor::Get(GetCollisionDescriptorHash());
        if (Kelto_CollisionObject* pxProxy = pxDescriptor ? pxDescriptor->GetProxyData() : nullptr)
            m_pxPhysicsObjectHandler->SetupPhysics(
                IsPlayer() ? Talmor_Actor_PhysicsObjectHandler::MODE_PLAYER : Talmor_Actor_PhysicsObjectHandler::MODE_AI,
                pxProxy, Talmor_Actor_PhysicsObjectHandler::GetCollisionProxyForClassification(GetClassification(), IsPlayer()),
                m_usCollisionFlags);
        else
            KELTO_ASSERT(false, "Actor has no default collision object, physics won't be set up");
        // A stored word wider than the mask's byte still reaches the handler's check of stray bits.
        const u8 ucRequests = static_cast<u8>((uExternalControlMask & 0xFFu) | (uExternalControlMask > 0xFFu ? 0x80u : 0u));
        // Runs even when no proxy was found. A stored 0x03 is passed on unchanged, while 0x103
        // becomes 0x83: the low byte plus the top bit as a marker.
        m_pxPhysicsObjectHandler->EnableExternalControlPhysics(ucRequests);
    }
    ChangeStance(iStance, nullptr, false);
}

// Must write exactly what the reader expects for uCHUNK_VERSION, in the same order. A new or
// removed field needs a higher version and a matching test in ReadFromChunkStream, or existing
// data will be misread.
void Talmor_ServerEntity_Actor::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xStream);
    // A move's request ends with the move, which a stored actor does not resume.
    const u32 uExternalControlMask =
        m_pxPhysicsObjectHandler ? (m_pxPhysicsObjectHandler->GetExternalControlRequests() &
                                    ~(1u << Talmor_Actor_PhysicsObjectHandler::ECREQ_MOVE))
                                 : 0u;
    xStream << (m_uFlagsA & uFLAGA_SAVED_MASK) << m_uPlayerInfoGuid << uExternalControlMask;
    WriteVector(xStream, m_xSavedPosition);
    for (int iRow = 0; iRow < 3; ++iRow)
        WriteVector(xStream, m_xSavedOrientation[iRow]);
    xStream << m_uAppearanceHash;
    if (m_pxInventory)
        m_pxInventory->WriteToChunkStream(xStream);
    else
        xStream << static_cast<u32>(0); // an inventory block of version 0 holds nothing
    xStream << m_uSquadGuid << m_uPlayerGameSceneNodeGuid;
    m_xLoadout.WriteToChunkStream(xStream);
    xStream << m_iStance << m_uVehicleGuid << m_uSpawnControllerGuid << (m_uControlModeFlags & uCONTROL_MODE_MASK)
            << m_ucSavedTransformValid << m_ucDeathDialogueDone << m_uSecondGuid << m_uCarrierGuid;
}

// Unlike the chunk, the actor's part here carries no version, so the receiving code must read the
// same fields in the same order and widths.
void Talmor_ServerEntity_Actor::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    Talmor_ServerEntity_PhysicalObject::WriteClientCreateData(xStream);
    WriteVector(xStream, m_xMovementDirection);
    WriteVector(xStream, m_xAimDirection);
    const Vesk_GS2_AnimSequenceData& rxSequence = m_xAnimSequence;
    xStream << rxSequence.m_fStartTimer << rxSequence.m_uAnimTemplateSequenceID;
    WriteVector(xStream, rxSequence.m_xPosition);
    xStream << rxSequence.m_xOrientQ.x << rxSequence.m_xOrientQ.y << rxSequence.m_xOrientQ.z << rxSequence.m_xOrientQ.w
            << rxSequence.m_uFlags;
    // The ground bits travel as one byte, so FLAGA_GROUND_MASK has to stay within the low eight
    // bits. The other flags go out as separate bools.
    xStream << m_uPlayerInfoGuid << static_cast<u8>(m_uFlagsA & FLAGA_GROUND_MASK) << IsPlayer()
            << ((m_uFlagsA & FLAGA_PLAYER_CONVERTED_TO_AI) != 0) << IsCorpse() << m_uAppearanceHash
            << ((m_uFlagsA & FLAGA_SKIP_POSITION_CHECK) != 0) << ((m_uFlagsB & FLAGB_AIMING) != 0)
            << static_cast<u32>(m_iMoveSpeed) << static_cast<u32>(m_iStance);
    xStream << m_auSkins[TALMOR_SKIN_SLOT_BODY] << m_auSkins[TALMOR_SKIN_SLOT_HEAD] << m_auSkins[TALMOR_SKIN_SLOT_INTERNALS];
    if (m_pxInventory)
        m_pxInventory->WriteToClientCreateStream(xStream);
    else
        xStream << static_cast<u32>(0) << static_cast<s32>(0); // an empty inventory: no ammunition, no groups
    const Talmor_Actor_BrainView* pxView = GetBrainView();
    const bool bActiveBrain = pxView && pxView->IsBrainActive();
    xStream << (bActiveBrain ? static_cast<u32>(GetBrainCreateValue()) : uNO_FIDGET_OVERRIDE);
    // The face skin is sent here, apart from the other three skins.
    xStream << (m_uControlModeFlags & uCONTROL_MODE_MASK) << m_uVehicleGuid << m_auSkins[TALMOR_SKIN_SLOT_FACE]
            << m_uHeadAttachmentHash << m_uElementsHash << m_uSearchingCorpseGuid << m_ucSavedTransformValid
            << ((m_uFlagsA & FLAGA_WEAPON_DROPPED) != 0) << m_uSecondGuid << m_uCarrierGuid;
}
