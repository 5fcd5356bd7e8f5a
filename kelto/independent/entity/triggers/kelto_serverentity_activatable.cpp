/*
 * Routes destroy, trigger and untrigger messages to virtual hooks and moves the active state in
 * and out of chunk data. Activation takes a second path: OnActivated and OnDeactivated do the
 * server-entity work first and then call OnActivate and OnDeactivate, so a subclass can override
 * just the latter pair. The chunk part is nested, and its version decides whether the state lies
 * in the server-entity part, in a separate word after it, or in both. The positioned class appends
 * a versioned part of its own and answers property queries from its stored position and matrix.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
// GetProperty and EnumerateProperties share these IDs. A new property needs an entry in both, or
// it would be listed without an answer or answered without being listed.
const u32 PROPERTY_POSITION = 0x02A6AF24;
const u32 PROPERTY_ORIENTATION = 0x359CD9F5;
const u32 PROPERTY_FORWARD = 0xEDF9833F;
const u32 PROPERTY_UP = 0x288598AB;
const u32 PROPERTY_RIGHT = 0x8EECF456;
const u32 PROPERTY_KIND_ARGUMENT = 3;
const u32 ACCESS_READ_ONLY = 1;
} // namespace

Kelto_ServerEntity_Activatable::Kelto_ServerEntity_Activatable(u16 usClassification, bool bInitiallyActive)
    : Kelto_Entity_Server(usClassification, KELTO_GUID_UNREGISTERED)
{
    // Only the state value is recorded here. A virtual hook called from this constructor would not
    // reach a subclass override, because the subclass part of the object does not exist yet.
    SetActiveValue(bInitiallyActive ? KELTO_ENTITY_STATE_ACTIVE : 0);
    RemoveFromPeriodicClientUpdateList();
}

// Sets no active state of its own; for an entity loaded from a chunk, ReadFromChunkStream supplies
// it afterwards.
Kelto_ServerEntity_Activatable::Kelto_ServerEntity_Activatable(u16 usClassification, u32 uGuid)
    : Kelto_Entity_Server(usClassification, uGuid)
{
    RemoveFromPeriodicClientUpdateList();
}

// The system-wide test makes an entity count as destroyed during a full teardown even if it was
// not marked itself, so HandleMessage then swallows its messages without running hooks.
bool Kelto_ServerEntity_Activatable::IsDestroyed() const
{
    return IsMarkedForDestruction() || Kelto_Entity_System::IsDestroyingAllEntities();
}

bool Kelto_ServerEntity_Activatable::HandleMessage(Kelto_Message* pxMessage)
{
    // Returning true reports the message as handled, so neither the hooks nor the base class see
    // it after destruction.
    if (IsDestroyed())
        return true;
    // A null message is left to the base class and must be sorted out before GetID is called on
    // it.
    if (!pxMessage)
        return Kelto_Entity_Server::HandleMessage(pxMessage);
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_DESTRUCT:
        // The base class does not see this message, so the marking rests on OnDestruction alone:
        // an override has to call the parent version. SetActive(false) is repeated for an override
        // that marks the entity but leaves it active, and the assertion catches one that does not
        // mark it.
        OnDestruction();
        SetActive(false);
        KELTO_ASSERT(IsDestroyed(),
                     "Destroy message hasn't destroyed this activatable object. Check the OnDestruction function "
                     "calls the parent or consider changing the message handling to always set as destroyed.");
        return true;
    case KELTO_MSG_TRIGGER:
        // A trigger that arrives while the entity is inactive is consumed, not stored: activating
        // the entity later does not replay it.
        if (IsActive())
            OnTrigger();
        return true;
    case KELTO_MSG_UNTRIGGER:
        if (IsActive())
            OnUntrigger();
        return true;
    default: return Kelto_Entity_Server::HandleMessage(pxMessage);
    }
}

void Kelto_ServerEntity_Activatable::OnActivated()
{
    Kelto_Entity_Server::OnActivated();
    OnActivate();
}

void Kelto_ServerEntity_Activatable::OnDeactivated()
{
    Kelto_Entity_Server::OnDeactivated();
    OnDeactivate();
}

void Kelto_ServerEntity_Activatable::OnDestruction()
{
    // Marking comes first, so that whatever SetActive(false) sets off already finds IsDestroyed()
    // true.
    MarkForDestruction();
    SetActive(false);
}

// Versions up to 2 hold only the active word, version 3 holds the server-entity part and then the
// word, and version 4 holds the server-entity part alone. Reading the wrong combination would
// shift every later field in the stream.
void Kelto_ServerEntity_Activatable::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERTF(iVersion <= iKELTO_SERVERENTITY_ACTIVATABLE_VERSION_NUMBER,
                  "Unknown chunk version %d for Kelto_ServerEntity_Activatable", static_cast<int>(iVersion));
    // Where execution continues past the assertion, a newer version is read with the version 4
    // layout.
    if (iVersion > iKELTO_SERVERENTITY_ACTIVATABLE_VERSION_NUMBER)
        iVersion = iKELTO_SERVERENTITY_ACTIVATABLE_VERSION_NUMBER;
    if (iVersion >= 3)
        Kelto_Entity_Server::ReadFromChunkStream(xStream);
    if (iVersion <= 3)
    {
        // Any nonzero word means active. In version 3 this runs after the server-entity part has
        // been read, so the word decides the active state.
        u32 uInitiallyActive = 0;
        xStream >> uInitiallyActive;
        SetActiveValue(uInitiallyActive ? KELTO_ENTITY_STATE_ACTIVE : 0);
    }
}

void Kelto_ServerEntity_Activatable::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Data is written in the newest layout only, so no separate active word follows: the state
    // travels inside the server-entity part.
    s32 iVersion = iKELTO_SERVERENTITY_ACTIVATABLE_VERSION_NUMBER;
    xStream << iVersion;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
}

// Consumes the same bytes as ReadFromChunkStream for versions 2 to 4, so that the caller's own
// part starts at the right place. The caller must initialise rucState: version 2 changes only its
// active bit, and version 1 returns with it untouched.
void Kelto_ServerEntity_Activatable::SkipChunkData(Kelto_Chunk_Stream& xStream, Kelto_Entity_StateFlags& rucState,
                                                   Kelto_Entity_Server* pxEntity, Kelto_EntityEventTable* pxTable)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion == 1)
    {
        KELTO_ASSERT(0, "Ancient activatable entity.... loading will be screwed up.");
        return;
    }
    KELTO_ASSERT(iVersion >= 2 && iVersion <= iKELTO_SERVERENTITY_ACTIVATABLE_VERSION_NUMBER,
                 "Unknown activatable chunk version");
    if (iVersion >= 3)
    {
        if (pxEntity)
        {
            // The qualified name bypasses virtual dispatch. A virtual call would run the override
            // of the entity's own class, which may read more than this part.
            pxEntity->Kelto_Entity_Server::ReadFromChunkStream(xStream);
            rucState = pxEntity->GetActiveValue();
        }
        else
        {
            Kelto_EntityEventTable xOwnTable;
            Kelto_EntityEventTable& rxTable = pxTable ? *pxTable : xOwnTable;
            Kelto_Entity_Server::SkipChunkData(xStream, &rxTable);
            // Active needs both the entity's state and its template's, while frozen needs only one
            // of them. With state ACTIVE and template ACTIVE plus FROZEN the result is active and
            // frozen; with state 0 and template ACTIVE it is neither.
            const bool bActive = (rxTable.m_ucState & KELTO_ENTITY_STATE_ACTIVE) &&
                                 (rxTable.m_ucTemplateState & KELTO_ENTITY_STATE_ACTIVE);
            const bool bFrozen = ((rxTable.m_ucState | rxTable.m_ucTemplateState) & KELTO_ENTITY_STATE_FROZEN) != 0;
            rucState = static_cast<Kelto_Entity_StateFlags>((bActive ? KELTO_ENTITY_STATE_ACTIVE : 0) |
                                                            (bFrozen ? KELTO_ENTITY_STATE_FROZEN : 0));
            // Frees only the local table. A table passed in keeps its events for the caller.
            xOwnTable.Free();
        }
    }
    if (iVersion < 4)
    {
        u32 uInitiallyActive = 0;
        xStream >> uInitiallyActive;
        // Replaces the active bit alone, so a frozen bit found in a version 3 part survives:
        // active plus frozen with a word of 0 becomes frozen only.
        rucState = static_cast<Kelto_Entity_StateFlags>((rucState & ~KELTO_ENTITY_STATE_ACTIVE) |
                                                        (uInitiallyActive ? KELTO_ENTITY_STATE_ACTIVE : 0));
        if (pxEntity)
            pxEntity->SetActiveValue(rucState);
    }
}

Kelto_ServerEntity_ActivatableWithPosition::Kelto_ServerEntity_ActivatableWithPosition(u16 usClassification,
                                                                                       u32 uGuid)
    : Kelto_ServerEntity_Activatable(usClassification, uGuid), m_xPosition(0.0f, 0.0f, 0.0f),
      m_xOrientation(Kelto_Maths::IdentityMatrix3x3)
{
}

// The version serves only the assertion, since all versions are read with one layout: three
// position values, then the matrix row by row. WriteToChunkStream must keep the same order.
void Kelto_ServerEntity_ActivatableWithPosition::ReadPositionPart(Kelto_Chunk_Stream& xStream,
                                                                  Kelto_Vector_3& rxPosition,
                                                                  Kelto_Matrix_3x3& rxOrientation,
                                                                  const char* szClassName)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERTF(iVersion <= iKELTO_SERVERENTITY_ACTIVATABLEWITHPOSITION_VERSION_NUMBER,
                  "Unknown chunk version %d for %s", static_cast<int>(iVersion), szClassName);
    xStream >> rxPosition.x >> rxPosition.y >> rxPosition.z;
    xStream >> rxOrientation.e11 >> rxOrientation.e12 >> rxOrientation.e13;
    xStream >> rxOrientation.e21 >> rxOrientation.e22 >> rxOrientation.e23;
    xStream >> rxOrientation.e31 >> rxOrientation.e32 >> rxOrientation.e33;
}

void Kelto_ServerEntity_ActivatableWithPosition::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Activatable::ReadFromChunkStream(xStream);
    ReadPositionPart(xStream, m_xPosition, m_xOrientation, "Kelto_ServerEntity_Activatable");
}

void Kelto_ServerEntity_ActivatableWithPosition::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The activatable part has to come first, because the reader hands the stream to the parent
    // class before it reads the position.
    Kelto_ServerEntity_Activatable::WriteToChunkStream(xStream);
    s32 iVersion = iKELTO_SERVERENTITY_ACTIVATABLEWITHPOSITION_VERSION_NUMBER;
    xStream << iVersion;
    xStream << m_xPosition.x << m_xPosition.y << m_xPosition.z;
    xStream << m_xOrientation.e11 << m_xOrientation.e12 << m_xOrientation.e13;
    xStream << m_xOrientation.e21 << m_xOrientation.e22 << m_xOrientation.e23;
    xStream << m_xOrientation.e31 << m_xOrientation.e32 << m_xOrientation.e33;
}

bool Kelto_ServerEntity_ActivatableWithPosition::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                             const Kelto_Any_Type& xArgument)
{
    switch (uPropertyID)
    {
    case PROPERTY_POSITION:
        rxOut = Kelto_Any_Type(m_xPosition);
        return true;
    case PROPERTY_ORIENTATION:
        // The matrix is the stored form; the quaternion is built from it for each query.
        rxOut = Kelto_Any_Type(Kelto_Quat(m_xOrientation));
        return true;
    case PROPERTY_FORWARD:
        // The forward axis is the third column of the matrix, gathered element by element.
        rxOut = Kelto_Any_Type(Kelto_Vector_3(m_xOrientation.e13, m_xOrientation.e23, m_xOrientation.e33));
        return true;
    case PROPERTY_UP:
        // Asked for, the up vector points the other way from the one listed: level scripts rely on it.
        rxOut = Kelto_Any_Type(-m_xOrientation.GetColumn1());
        return true;
    case PROPERTY_RIGHT:
        rxOut = Kelto_Any_Type(m_xOrientation.GetColumn0());
        return true;
    default:
        return Kelto_Entity::GetProperty(uPropertyID, rxOut, xArgument);
    }
}

void Kelto_ServerEntity_ActivatableWithPosition::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_ServerEntity_Activatable::EnumerateProperties(rxSink);
    rxSink.AddProperty(PROPERTY_POSITION, Kelto_Any_Type(m_xPosition), PROPERTY_KIND_ARGUMENT, ACCESS_READ_ONLY,
                       "Position", "The position of this object.");
    rxSink.AddProperty(PROPERTY_ORIENTATION, Kelto_Any_Type(Kelto_Quat(m_xOrientation)), PROPERTY_KIND_ARGUMENT,
                       ACCESS_READ_ONLY, "Orientation", "The orientation of this object.");
    rxSink.AddProperty(PROPERTY_FORWARD,
                       Kelto_Any_Type(Kelto_Vector_3(m_xOrientation.e13, m_xOrientation.e23, m_xOrientation.e33)),
                       PROPERTY_KIND_ARGUMENT, ACCESS_READ_ONLY, "Forward Vector", "The forward vector of this object.");
    rxSink.AddProperty(PROPERTY_UP, Kelto_Any_Type(m_xOrientation.GetColumn1()), PROPERTY_KIND_ARGUMENT, ACCESS_READ_ONLY,
                       "Up Vector", "The up vector of this object.");
    rxSink.AddProperty(PROPERTY_RIGHT, Kelto_Any_Type(m_xOrientation.GetColumn0()), PROPERTY_KIND_ARGUMENT,
                       ACCESS_READ_ONLY, "Right Vector", "The right vector of this object.");
}
