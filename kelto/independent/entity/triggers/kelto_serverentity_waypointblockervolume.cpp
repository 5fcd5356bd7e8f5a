/*
 * Keeps a block on a list of navigation connections for as long as the entity is active. The chunk
 * supplies the boxes and connections, PostLoadInitialise takes the first blocks, and the
 * activation callbacks bring them in line with IsActive through SetBlocking. The flag bit records
 * whether this entity currently holds its blocks, so each is taken and released once, and the
 * connection list must not change while the bit is set. The entity needs no updates, so it keeps
 * itself off the updatable list.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_waypointblockervolume.h"

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
// Bytes in the stream, not in memory: six box limits and four orientation values. The reader's
// size check depends on this matching its loop.
const u32 BOX_BYTES = 10 * sizeof(f32);
const u32 CONNECTION_BYTES = 2 * sizeof(u16);
} // namespace

Kelto_HashedList<Kelto_ServerEntity_WaypointBlockerVolume>& Kelto_ServerEntity_WaypointBlockerVolume::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_WaypointBlockerVolume> s_xList(4);
    return s_xList;
}

Kelto_ServerEntity_WaypointBlockerVolume::Kelto_ServerEntity_WaypointBlockerVolume(u32 uGuid)
    : Kelto_ServerEntity_ActivatableWithPosition(KeltoEntityClass_WaypointBlockerVolume, uGuid), m_fUnused(5.0f),
      m_iNumBoxes(0), m_pxBoxes(nullptr), m_uNumConnections(0), m_pxConnections(nullptr), m_uFlags(0)
{
    GetList().AddToList(this, true);
}

// Frees memory but gives back no blocks; PreDestructionShutdown has to release them while the
// connection list still exists.
Kelto_ServerEntity_WaypointBlockerVolume::~Kelto_ServerEntity_WaypointBlockerVolume()
{
    GetList().RemoveFromList(this);
    FreeArrays();
}

Kelto_Entity_Server* Kelto_ServerEntity_WaypointBlockerVolume::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_WaypointBlockerVolume(uGuid);
}

// Leaves null pointers and zero counts, so it can be called again and the entity is a valid empty
// blocker in between.
void Kelto_ServerEntity_WaypointBlockerVolume::FreeArrays()
{
    if (m_iNumBoxes > 0)
        delete[] m_pxBoxes;
    m_pxBoxes = nullptr;
    m_iNumBoxes = 0;
    if (m_uNumConnections != 0)
        delete[] m_pxConnections;
    m_pxConnections = nullptr;
    m_uNumConnections = 0;
}

void Kelto_ServerEntity_WaypointBlockerVolume::SetBlocking(bool bBlocking)
{
    // The navigation system counts blocks, so repeating a call must not count twice. Without this
    // test, two activations followed by one deactivation would leave the connections closed.
    if (bBlocking == IsBlocking())
        return;
    for (u32 u = 0; u < m_uNumConnections; ++u)
        Kelto_AI_Navigation_System::ChangeConnectionBlockCount(
            {m_pxConnections[u].m_usWaypoint, m_pxConnections[u].m_usConnection}, bBlocking);
    if (bBlocking)
        m_uFlags |= FLAG_BLOCKING;
    else
        m_uFlags &= ~u32(FLAG_BLOCKING);
}

void Kelto_ServerEntity_WaypointBlockerVolume::PreDestructionShutdown()
{
    // Releases whether or not the entity is active, and before the base shuts down.
    SetBlocking(false);
    Kelto_ServerEntity_ActivatableWithPosition::PreDestructionShutdown();
}

void Kelto_ServerEntity_WaypointBlockerVolume::PostLoadInitialise()
{
    Kelto_ServerEntity_ActivatableWithPosition::PostLoadInitialise();
    // Reading a chunk only fills the list; the blocks are taken here, after the base has finished
    // its own initialisation.
    SetBlocking(IsActive());
    SetUpdatesDisabled(true);
}

bool Kelto_ServerEntity_WaypointBlockerVolume::HandleMessage(Kelto_Message* pxMessage)
{
    const bool bHandled = Kelto_ServerEntity_ActivatableWithPosition::HandleMessage(pxMessage);
    // Activation puts the entity back on the updatable list; a blocker has nothing to update.
    if (pxMessage && pxMessage->GetID() == KELTO_MSG_ACTIVATE)
        SetUpdatesDisabled(true);
    return bHandled;
}

bool Kelto_ServerEntity_WaypointBlockerVolume::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_WaypointBlockerVolume ||
           Kelto_ServerEntity_ActivatableWithPosition::IsClassification(usClassification);
}

void Kelto_ServerEntity_WaypointBlockerVolume::OnActivate()
{
    Kelto_ServerEntity_ActivatableWithPosition::OnActivate();
    // Asks IsActive after the base call instead of assuming true, so the blocks follow the state
    // the base actually reached.
    SetBlocking(IsActive());
}

void Kelto_ServerEntity_WaypointBlockerVolume::OnDeactivate()
{
    Kelto_ServerEntity_ActivatableWithPosition::OnDeactivate();
    SetBlocking(IsActive());
}

void Kelto_ServerEntity_WaypointBlockerVolume::OnDestruction()
{
    Kelto_ServerEntity_ActivatableWithPosition::OnDestruction();
    SetBlocking(IsActive());
}

void Kelto_ServerEntity_WaypointBlockerVolume::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Blocks held on the old list are released on that list, never on the new one.
    SetBlocking(false);
    // Must come after the release above, which walks the old connections. It also means that an
    // early return below leaves no old arrays behind.
    FreeArrays();
    Kelto_ServerEntity_ActivatableWithPosition::ReadFromChunkStream(xStream);
    // Here the version follows the base class's data. A chunk newer than the current version is
    // not read any further and leaves the blocker empty.
    u32 uVersion = 0;
    xStream >> uVersion;
    KELTO_ASSERTF(uVersion <= CURRENT_CHUNK_VERSION,
                  "Kelto_ServerEntity_WaypointBlockerVolume::ReadFromChunkStream - unhandled chunk version number (%u)",
                  uVersion);
    if (uVersion > CURRENT_CHUNK_VERSION)
        return;
    s32 iNumBoxes = 0;
    xStream >> m_fUnused >> iNumBoxes;
    // Checked before allocating, so a damaged count cannot ask for a huge array. With 100 bytes
    // left, 2 boxes (80 bytes) pass and 3 (120 bytes) are refused. The negative test comes first
    // because the cast would turn such a count into a huge one.
    if (iNumBoxes < 0 || static_cast<u64>(iNumBoxes) * BOX_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Waypoint blocker %u: %d boxes do not fit the chunk", GetGuid(), iNumBoxes);
        return;
    }
    if (iNumBoxes > 0)
    {
        m_pxBoxes = KELTO_NEW Box[iNumBoxes];
        // The member count is set only together with its array, as FreeArrays and the getters rely
        // on the two agreeing.
        m_iNumBoxes = iNumBoxes;
        for (s32 i = 0; i < iNumBoxes; ++i)
        {
            Box& rxBox = m_pxBoxes[i];
            // The limits are stored in pairs per axis, minimum then maximum, not as two corners.
            xStream >> rxBox.m_xBox.MinX >> rxBox.m_xBox.MaxX >> rxBox.m_xBox.MinY >> rxBox.m_xBox.MaxY >>
                rxBox.m_xBox.MinZ >> rxBox.m_xBox.MaxZ;
            xStream >> rxBox.m_xOrientation.x >> rxBox.m_xOrientation.y >> rxBox.m_xOrientation.z >>
                rxBox.m_xOrientation.w;
        }
    }
    u32 uNumConnections = 0;
    if (uVersion >= 2)
    {
        xStream >> uNumConnections;
    }
    else
    {
        // Before version 2 the count was a single byte, so at most 255 connections; after the list
        // came another 32-bit value, which is skipped below.
        u8 ucNumConnections = 0;
        xStream >> ucNumConnections;
        uNumConnections = ucNumConnections;
    }
    // The product is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits
    // and pass. On refusal the boxes already read are kept and there are no connections.
    if (static_cast<u64>(uNumConnections) * CONNECTION_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Waypoint blocker %u: %u connections do not fit the chunk", GetGuid(), uNumConnections);
        return;
    }
    if (uNumConnections != 0)
    {
        m_pxConnections = KELTO_NEW Connection[uNumConnections];
        m_uNumConnections = uNumConnections;
        for (u32 u = 0; u < uNumConnections; ++u)
            xStream >> m_pxConnections[u].m_usWaypoint >> m_pxConnections[u].m_usConnection;
    }
    if (uVersion < 2)
    {
        u32 uDiscarded = 0;
        xStream >> uDiscarded;
    }
    // Matches the padding at the end of WriteToChunkStream; version 0 chunks are read without it.
    if (uVersion >= 1)
        xStream.SkipToAlignment();
}

void Kelto_ServerEntity_WaypointBlockerVolume::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_ActivatableWithPosition::WriteToChunkStream(xStream);
    // Whatever version was loaded, the current one is written. The blocking bit is not saved,
    // because PostLoadInitialise works it out again from the active state.
    xStream << CURRENT_CHUNK_VERSION << m_fUnused << m_iNumBoxes;
    for (s32 i = 0; i < m_iNumBoxes; ++i)
    {
        const Box& rxBox = m_pxBoxes[i];
        xStream << rxBox.m_xBox.MinX << rxBox.m_xBox.MaxX << rxBox.m_xBox.MinY << rxBox.m_xBox.MaxY
                << rxBox.m_xBox.MinZ << rxBox.m_xBox.MaxZ;
        xStream << rxBox.m_xOrientation.x << rxBox.m_xOrientation.y << rxBox.m_xOrientation.z
                << rxBox.m_xOrientation.w;
    }
    xStream << m_uNumConnections;
    for (u32 u = 0; u < m_uNumConnections; ++u)
        xStream << m_pxConnections[u].m_usWaypoint << m_pxConnections[u].m_usConnection;
    xStream.WriteAlignmentPadding();
}
