/*
 * Runs the client side of a container entity: a container hash, replicated inputs and stored
 * per-part values come in, and a tree of part instances is built from them. HandleMessage passes
 * each record to a method that takes in the change; where the tree is affected, UpdateInstance
 * builds, keeps or drops it and FinishUpdate refreshes the physics blocks and the alive cache. The
 * hash, inputs and stored values outlive the tree, so a later Activate can build it again. Health,
 * rendering and line-of-sight calls answer from the current tree and must cope with there being
 * none.
 */
#include "kelto/independent/entity/container/kelto_cliententity_container.h"

#include <cstring>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_health.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerevent.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/rendering/kelto_render.h"

// These flags are program-wide and not per entity. Parts created deep inside a tree read them to
// learn why they are being built, as the sound part does in its constructor.
bool Kelto_ClientContainer_StaticFlags::s_bInstanceRebuildInProgress = false;
bool Kelto_ClientContainer_StaticFlags::s_bActivationInProgress = false;
bool Kelto_ClientContainer_StaticFlags::s_bDeactivationInProgress = false;
bool Kelto_ClientContainer_StaticFlags::s_bCreateMessageInProgress = false;
bool Kelto_ClientContainer_StaticFlags::s_bHealthChangeInProgress = false;

void Kelto_ClientContainer_StaticFlags::Clear()
{
    s_bInstanceRebuildInProgress = false;
    s_bActivationInProgress = false;
    s_bDeactivationInProgress = false;
    s_bCreateMessageInProgress = false;
    s_bHealthChangeInProgress = false;
}

namespace
{
using Flags = Kelto_ClientContainer_StaticFlags;

// The initialise context's counters.
enum : u32
{
    // Indices into the counters that the tree's Initialise walk fills in; UpdateInstance turns
    // them into entity flags and into the choice of whether to update every frame.
    COUNTER_VISIBLE_MESHES = 0,
    COUNTER_PHYSICS_REGISTRATIONS = 2,
    COUNTER_LOS_MESHES = 3,
    COUNTER_HEALTH_PARTS = 4,
};

// The record sizes of the messages that carry one.
const u32 uTELEPORT_SIZE = 28;
const u32 uCHANGE_HEALTH_SIZE = 8;
const u32 uFORCE_OFF_SIZE = 4;
const f32 fDEBUG_CHAR_WIDTH = 8.0f;
const f32 fDEBUG_LINE_HEIGHT = 14.0f;

// The flag of the entity's own tree, set and cleared around a nested call.
class ScopedFlag
{
public:
    explicit ScopedFlag(bool& rbFlag) : m_rbFlag(rbFlag) { m_rbFlag = true; }
    // Clears to false and does not restore an earlier value, so two scopes on the same flag must
    // not be nested: the inner one would end the outer one early. Scopes on different flags may
    // nest, as a health change around a rebuild does.
    ~ScopedFlag() { m_rbFlag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_rbFlag;
};

// Puts health parts back to their initial health and lifts overrides from collections, in one
// walk. RestoreHealth rebuilds the tree afterwards, so the visitor itself only changes values.
class RestoreHealthVisitor : public Kelto_ClientContainerInstanceVisitor
{
public:
    RestoreHealthVisitor(Kelto_ContainerStorageArray<f32>& rxParams, f32 fTime) : m_rxParams(rxParams), m_fTime(fTime) {}
    void GetFilter(Kelto_ContainerInstanceFilter& rxFilter) const override
    {
        rxFilter = Kelto_ContainerTraversalMask::ClassFilter(Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_Health) |
                                                             Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_Collection));
    }
    void Visit(Kelto_ClientContainerInstance& rxPart) override
    {
        if (Kelto_ClientContainerInstance_Health* pxHealth = Kelto_ClientContainerInstance_Health::Cast(&rxPart))
        {
            const f32 fInitial = pxHealth->GetInitialHealth();
            // The part changes only if the store accepts the value, which keeps the two in step;
            // otherwise the next ApplyFloatParams would bring the old health back. Parts already
            // at their initial health are not written to the store.
            if (pxHealth->GetCurrentHealth() != fInitial && m_rxParams.Store(rxPart.GetUniqueID(), fInitial, m_fTime))
                pxHealth->SetCurrentHealth(fInitial);
            return;
        }
        Kelto_ClientContainerInstance_Collection* pxCollection = Kelto_ClientContainerInstance_Collection::Cast(&rxPart);
        // A mask of 0 ends the override while the inputs stay as they are. Collections without an
        // override in effect are left alone.
        if (pxCollection && (pxCollection->GetOverrideMask() & uKELTO_CONTAINER_OVERRIDE_IN_EFFECT_MASK) != 0)
            pxCollection->ApplyOverride(pxCollection->GetCurrentInputs(), 0);
    }

private:
    Kelto_ContainerStorageArray<f32>& m_rxParams;
    f32 m_fTime;
};

class AliveVisitor : public Kelto_ClientContainerInstanceVisitor
{
public:
    void GetFilter(Kelto_ContainerInstanceFilter& rxFilter) const override
    {
        rxFilter = Kelto_ContainerTraversalMask::ClassFilter(Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_Health));
    }
    void Visit(Kelto_ClientContainerInstance& rxPart) override
    {
        const Kelto_ClientContainerInstance_Health* pxHealth = Kelto_ClientContainerInstance_Health::Cast(&rxPart);
        // A health part that is switched off does not count, however much health it has left.
        if (pxHealth && pxHealth->GetCurrentHealth() > 0.0f && !pxHealth->IsOff())
        {
            m_bAlive = true;
            // One living part settles the answer, so the walk is told to stop here.
            m_uStop = 1;
        }
    }
    bool m_bAlive = false;
};

// Counts instances whose animation was drawn this frame; the walk does not stop early.
class RenderedThisFrameVisitor : public Kelto_ClientContainerInstanceVisitor
{
public:
    void Visit(Kelto_ClientContainerInstance& rxPart) override
    {
        Kelto_Animation* pxAnimation = rxPart.GetAnimation();
        if (pxAnimation && pxAnimation->GetLastRenderFrame() == Kelto_Timers::GetFrameNumber())
            m_bRendered = true;
    }
    bool m_bRendered = false;
};

const Kelto_Container_Collection* FindCollectionDefinition(u32 uHash)
{
    const Kelto_Container* pxDefinition = uHash ? Kelto_Container_System::FindContainer(uHash) : nullptr;
    // The class check is what makes the static cast below valid: any definition can be found by
    // hash, but only a collection has the blueprint children and state machine that callers want.
    if (!pxDefinition || pxDefinition->GetClassification() != KeltoContainerClass_Collection)
        return nullptr;
    return static_cast<const Kelto_Container_Collection*>(pxDefinition);
}

// The shared lookup of the container events, answered from the client container entities.
class EventClientSide : public Kelto_ContainerEvent_ClientSide
{
public:
    // Constructing the object registers it, so the event code reaches client entities without
    // knowing this file.
    EventClientSide() { Kelto_ContainerEvent_ClientSide::SetDefault(this); }
    Kelto_ClientContainerInstance* FindInstance(u32 uEntityGuid, Kelto_Container_UniqueID uID) override
    {
        Kelto_ClientEntity_Container* pxEntity = Kelto_ClientEntity_Container::FindByGUID(uEntityGuid, true);
        return pxEntity ? pxEntity->FindInstance(uID) : nullptr;
    }
    f32 GetHealthPercentage(const Kelto_ClientContainerInstance& xCollection) override
    {
        const Kelto_ClientContainerInstance_Collection* px = Kelto_ClientContainerInstance_Collection::Cast(&xCollection);
        // Anything that is not a collection counts as undamaged.
        return px ? px->GetHealthPercentage() : 100.0f;
    }
    u32 GetOwnerGUID(const Kelto_ClientContainerInstance& xInstance) override { return xInstance.GetOwnerGUID(); }
    bool GetWorldTransform(const Kelto_ClientContainerInstance& xInstance, Kelto_Vector_3& rxPosition,
                           Kelto_Matrix_3x3& rxOrientation) override
    {
        // Before a first transform is set the outputs are left untouched, so callers must look at
        // the result before using them.
        if (!xInstance.GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_TRANSFORM_SET))
            return false;
        rxPosition = xInstance.GetPosition();
        rxOrientation = xInstance.GetOrientation();
        return true;
    }
};
// Exists for the side effect of its constructor, which runs during static initialisation; nothing
// here refers to it by name.
const EventClientSide g_xEventClientSide;
} // namespace

// ---------------------------------------------------------------------------
// Construction and lookup

Kelto_ClientEntity_Container::Kelto_ClientEntity_Container()
    : Kelto_Entity(KeltoEntityClass_Container, KELTO_GUID_UNREGISTERED), Kelto_Entity_Renderable(KeltoEntityClass_Container),
      m_uContainerHash(0), m_pxInstance(nullptr), m_fInputStateTime(0.0f), m_uContainerFlags(0), m_uRenderFlags(0),
      m_xDirection(0.0f, -1.0f, 0.0f), m_xVelocity(0.0f, 0.0f, 0.0f), m_xEventContexts(KELTO_EVENTCONTEXT_FLAG_CLIENT)
{
    GetList().AddToList(this, true);
    // Starts from a known input state, since SetInputState compares against it to decide whether
    // anything changed.
    for (u32 u = 0; u < uKELTO_MAX_NUM_CONTAINER_INPUTS; ++u)
        m_xInputState.SetInput(u, 0);
    m_xPhysicsBlocks.SetOwnerGUID(GetGuid());
    m_xPhysicsBlocks.SetInterfaceHandle(m_xInterface.GetHandle());
    // The interface is given the address of a member, so the contexts live as long as the entity
    // does.
    m_xInterface.SetEventContexts(&m_xEventContexts);
    m_xInterface.SetOwner(this);
    // The entity's own place is set directly, never interpolated.
    SetInterpolator(nullptr);
}

Kelto_ClientEntity_Container::~Kelto_ClientEntity_Container()
{
    // Leaving the list comes first, so FindByGUID and the debug loop cannot hand out an entity
    // that is being torn down. The owner is dropped last, because the parts may still use the
    // interface while DestroyInstance runs.
    GetList().RemoveFromList(this);
    DestroyInstance();
    m_xInterface.SetOwner(nullptr);
}

Kelto_HashedList<Kelto_ClientEntity_Container>& Kelto_ClientEntity_Container::GetList()
{
    // Built on first use, so it does not depend on the order in which static objects of different
    // files are initialised.
    static Kelto_HashedList<Kelto_ClientEntity_Container> s_xList(6);
    return s_xList;
}

Kelto_ReportLimiter& Kelto_ClientEntity_Container::GetPayloadReportLimiter()
{
    static Kelto_ReportLimiter s_xLimiter;
    return s_xLimiter;
}

Kelto_ClientEntity_Container* Kelto_ClientEntity_Container::FindByGUID(u32 uGuid, bool bSkipMarked)
{
    return GetList().FindEntity(uGuid, bSkipMarked);
}

Kelto_Entity_Client* Kelto_ClientEntity_Container::Create()
{
    return KELTO_NEW Kelto_ClientEntity_Container();
}

// Checks the message, has the registry make the entity and lets HandleMessage fill it in. The
// checks come before the creation, so a message that fails them leaves no entity behind.
Kelto_Entity_Client* Kelto_ClientEntity_Container::CreateFromCreateMsg(Kelto_Message* pxMessage)
{
    if (!pxMessage)
    {
        KELTO_ASSERT(pxMessage, "Null message pointer");
        return nullptr;
    }
    if (pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
    {
        KELTO_ASSERT(false, "Wrong msg ID!");
        return nullptr;
    }
    if (!pxMessage->GetConstData())
    {
        KELTO_ASSERT(false, "Null message data pointer");
        return nullptr;
    }
    Kelto_Entity_Client* pxEntity = Kelto_ContainerRegistry::CreateClientEntity();
    if (!pxEntity)
        return nullptr;
    // The result is not consulted: if ReadCreationData turns the record down, the caller still
    // gets the entity, in its constructed state.
    pxEntity->HandleMessage(pxMessage);
    return pxEntity;
}

void Kelto_ClientEntity_Container::RequestCreateMsg(u32 uGuid)
{
    // Guids up to 999 are refused with an assert; 1000 is the first one accepted.
    if (uGuid < 1000)
    {
        KELTO_ASSERTF(false, "Invalid guid for create request (%u)", uGuid);
        return;
    }
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENT_REQUESTCREATEMSG, 0, KeltoEntityClass_Container);
    // If no message can be allocated the request is dropped without a report, and asking again is
    // up to the caller.
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(uGuid);
    pxMessage->SetFromGuid(Kelto_Network::GetInitialClientGuid());
    Kelto_Network::SendMessage(pxMessage, true, true);
}

// ---------------------------------------------------------------------------
// Messages

bool Kelto_ClientEntity_Container::HasPayload(const Kelto_Message& xMessage, u32 uSize)
{
    // The gate in front of each read of message data. The limiter is shared by all container
    // entities, so a run of bad messages counts against one common limit.
    if (!xMessage.GetConstData())
    {
        KELTO_LIMITED_ASSERTF(GetPayloadReportLimiter(), "Null message data pointer");
        return false;
    }
    // A longer message passes, a shorter one does not: for a 28-byte record, 30 bytes are accepted
    // and 27 refused.
    if (xMessage.GetDataSize() < uSize)
    {
        KELTO_LIMITED_ASSERTF(GetPayloadReportLimiter(), "Container client entity %u: message %u carries %u bytes of its %u",
                              GetGuid(), (unsigned)xMessage.GetID(), xMessage.GetDataSize(), uSize);
        return false;
    }
    return true;
}

// True means that the message was recognised, not that it was applied: a record that is too short
// is reported and still returns true, so the base class never sees it. Messages not known here go
// to the base class, whose answer is returned.
bool Kelto_ClientEntity_Container::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
    {
        KELTO_ASSERT(pxMessage, "Null message");
        return false;
    }
    // The message's own time travels with the data, so the stores and SetInputState can tell late
    // data from new.
    const f32 fTime = pxMessage->GetTime();
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_RESTORE_HEALTH:
        RestoreHealth(fTime);
        return true;
    case KELTO_MSG_CLIENTUPDATE:
        if (HasPayload(*pxMessage, sizeof(Kelto_Msg_Container_ClientUpdate)))
        {
            Kelto_Msg_Container_ClientUpdate xRecord;
            // Copied into a local record because the message bytes need not be aligned for its
            // fields.
            std::memcpy(&xRecord, pucData, sizeof(xRecord));
            xRecord.Apply(this, fTime);
        }
        return true;
    case KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1:
        if (HasPayload(*pxMessage, sizeof(Kelto_Msg_Container_ClientUpdateExtended1)))
        {
            Kelto_Msg_Container_ClientUpdateExtended1 xRecord;
            std::memcpy(&xRecord, pucData, sizeof(xRecord));
            xRecord.Apply(this, fTime);
        }
        return true;
    case KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED:
        if (HasPayload(*pxMessage, sizeof(Kelto_Msg_Container_ClientUpdateExtended)))
        {
            Kelto_Msg_Container_ClientUpdateExtended xRecord;
            std::memcpy(&xRecord, pucData, sizeof(xRecord));
            xRecord.Apply(this, fTime);
        }
        return true;
    case KELTO_MSG_CLIENTCREATE:
        if (HasPayload(*pxMessage, Kelto_Msg_Container_ClientCreate::uHEAD_SIZE))
            ReadCreationData(*pxMessage);
        return true;
    case KELTO_MSGID_TELEPORT:
        // A teleport without data is ignored quietly.
        if (pucData && pxMessage->GetDataSize() > 0 && HasPayload(*pxMessage, uTELEPORT_SIZE))
        {
            // Seven little-endian floats, position first and then the quaternion: 7 * 4 = 28
            // bytes, which is the size checked above.
            f32 af[7];
            for (u32 u = 0; u < 7; ++u)
                af[u] = Kelto_Endian_LoadLEF32(pucData + 4 * u);
            Kelto_Matrix_3x3 xOrientation;
            Kelto_Quat(af[3], af[4], af[5], af[6]).ToMatrix(xOrientation);
            SetTransform(Kelto_Vector_3(af[0], af[1], af[2]), xOrientation);
        }
        return true;
    case KELTO_MSG_CONTAINER_CHANGE_HEALTH:
        if (HasPayload(*pxMessage, uCHANGE_HEALTH_SIZE))
            ChangeHealth(Kelto_Endian_LoadLE32(pucData), Kelto_Endian_LoadLEF32(pucData + 4), fTime);
        return true;
    case KELTO_MSG_CONTAINER_OVERRIDE_STATE:
        if (HasPayload(*pxMessage, Kelto_Container_OverrideState::uSTREAM_SIZE))
        {
            Kelto_Container_OverrideState xRecord;
            // The unique ID is at byte 0, the flags at byte 4 and the inputs from byte 8, so input
            // 3 is read from byte 8 + 4 * 3 = 20.
            xRecord.m_uUniqueID = Kelto_Endian_LoadLE32(pucData);
            xRecord.m_uOverrideFlags = Kelto_Endian_LoadLE32(pucData + 4);
            for (u32 u = 0; u < uKELTO_MAX_NUM_CONTAINER_INPUTS; ++u)
                xRecord.m_auInputs[u] = Kelto_Endian_LoadLE32(pucData + 8 + 4 * u);
            OverrideInputState(xRecord, fTime);
        }
        return true;
    case KELTO_MSG_CONTAINER_ENABLE_EXTERNAL_CONTROL:
        SetExternallyControlled(true);
        return true;
    case KELTO_MSG_CONTAINER_DISABLE_EXTERNAL_CONTROL:
        SetExternallyControlled(false);
        return true;
    case KELTO_MSG_CONTAINER_FORCE_INSTANCE_OFF:
        if (HasPayload(*pxMessage, uFORCE_OFF_SIZE))
            ForceInstanceOff(Kelto_Endian_LoadLE32(pucData));
        return true;
    default:
        return Kelto_Entity::HandleMessage(pxMessage);
    }
}

// Relies on HandleMessage having checked that at least the head is present; without that, the copy
// below would read past the data and the stream size would wrap around. The head is read first
// because its counts decide how long the whole record must be.
void Kelto_ClientEntity_Container::ReadCreationData(const Kelto_Message& xMessage)
{
    const u32 uSize = xMessage.GetDataSize();
    const u8* pucData = static_cast<const u8*>(xMessage.GetConstData());
    Kelto_Msg_Container_ClientCreate xHead;
    std::memcpy(xHead.m_aucHead, pucData, Kelto_Msg_Container_ClientCreate::uHEAD_SIZE);
    // A record shorter than its counts say is not applied at all, so nothing half read is kept.
    const u64 uNeeded = xHead.GetRequiredSize();
    // The needed size is held in 64 bits and compared that way, so a large total is not cut down
    // to a small one that would pass.
    if (uNeeded > uSize)
    {
        KELTO_LIMITED_ASSERTF(GetPayloadReportLimiter(),
                              "Container client entity %u: creation message carries %u bytes of the %u its counts need",
                              GetGuid(), uSize, (u32)uNeeded);
        return;
    }
    // The stream holds what follows the head, so a record that is only a head is an empty stream.
    const u32 uHead = Kelto_Msg_Container_ClientCreate::uHEAD_SIZE;
    Kelto_Chunk_Memory_Stream xStream(uSize - uHead, static_cast<const void*>(pucData + uHead));
    xHead.Apply(xStream, this, xMessage.GetTime());
    // Left-over bytes are only reported. The record has been applied by now and is not taken back.
    if (xStream.GetPosition() != xStream.GetMemorySize())
        KELTO_LIMITED_ASSERTF(GetPayloadReportLimiter(),
                              "Failed to read all data in client creation chunk for container entity %d (%d bytes unread)",
                              (int)GetGuid(), (int)(xStream.GetMemorySize() - xStream.GetPosition()));
}

// ---------------------------------------------------------------------------
// Entity operations

void Kelto_ClientEntity_Container::Update()
{
    Kelto_Entity::Update();
    if (!Kelto_Network::IsServer())
    {
        m_xPhysicsBlocks.Update();
    }
}

void Kelto_ClientEntity_Container::Activate()
{
    Kelto_Entity_Renderable::Activate();
    // Set after the base class has activated, and held until the parts have been built and the
    // update finished, so that parts made on the way know they belong to an activation.
    ScopedFlag xFlag(Flags::s_bActivationInProgress);
    UpdateInstance();
    FinishUpdate();
}

// Drops the tree but keeps the hash, inputs and stored part values, from which Activate builds it
// again. Clearing the flags also throws away the cached alive answer.
void Kelto_ClientEntity_Container::Deactivate()
{
    Kelto_Entity_Renderable::Deactivate();
    m_uContainerFlags = 0;
    ScopedFlag xFlag(Flags::s_bDeactivationInProgress);
    DestroyInstance();
    OnStateUpdated();
}

void Kelto_ClientEntity_Container::RenderDebugInfo()
{
    char ac[96];
    std::snprintf(ac, sizeof(ac), "%d: Client-Container (%d PB, %d dynamic)", (int)GetGuid(), (int)m_xPhysicsBlocks.GetNumBlocks(),
                  (int)m_xPhysicsBlocks.GetNumDynamic());
    Kelto_ContainerDebugText::PrintWorld(GetPosition(), 0xFFFFFFFFu, ac);
    // Every entity shows its one-line summary in the world; the tree is printed on screen just for
    // the one chosen by guid, indented under that same line.
    if (GetGuid() != Kelto_Container_System::GetRenderClientEntityGuid())
        return;
    Kelto_Vector_2 xPosition(fDEBUG_CHAR_WIDTH, fDEBUG_LINE_HEIGHT);
    Kelto_ContainerDebugText::Print(xPosition.x, xPosition.y, 0xFFFFFFFFu, ac);
    xPosition.y += fDEBUG_LINE_HEIGHT;
    if (m_pxInstance)
    {
        xPosition.x += 2.0f * fDEBUG_CHAR_WIDTH;
        m_pxInstance->DebugDisplay(0xFFFFFFFFu, xPosition);
    }
}

void Kelto_ClientEntity_Container::DoRenderDebugInfo()
{
    for (Kelto_HashedList_It<Kelto_ClientEntity_Container> xIt(&GetList(), true); !xIt.IsFinished(); xIt.Next())
        xIt.GetCurrent()->RenderDebugInfo();
}

// ---------------------------------------------------------------------------
// The instance tree

void Kelto_ClientEntity_Container::UpdateInstance()
{
    // The meshes register their bodies again as the tree is initialised.
    m_xPhysicsBlocks.ReleaseAll();
    // When the inputs say off, there is to be no tree at all, not a tree of parts that are off.
    const bool bAllOff = Kelto_ContainerInstance_Operations::IsOff(m_xInputState);
    // With the same hash and something still on, the existing tree is kept and given the new
    // inputs below, so parts that remain hold on to their state, such as a playing sound or a
    // forced-off flag.
    if (m_pxInstance && (m_pxInstance->GetContainerHash() != m_uContainerHash || bAllOff))
    {
        ScopedFlag xFlag(Flags::s_bInstanceRebuildInProgress);
        DestroyInstance();
    }
    if (!m_pxInstance && !bAllOff)
    {
        // A hash of 0 gives no tree and is not looked up.
        m_pxInstance = m_uContainerHash ? Kelto_Container_System::CreateClientInstance(m_uContainerHash, &m_xInterface, nullptr)
                                        : nullptr;
        if (m_pxInstance)
            ApplyFloatParams();
    }
    // Set before Initialise, so a part that goes through the interface during that walk finds the
    // tree it belongs to.
    m_xInterface.SetInstance(m_pxInstance);
    u32 uRegistrations = 0;
    if (m_pxInstance)
    {
        {
            ScopedFlag xFlag(Flags::s_bInstanceRebuildInProgress);
            m_pxInstance->SetInputState(m_xInputState);
            // The stored values go on again once the inputs are set, for a kept tree as well as a
            // new one; a new tree has had them once already, straight after it was made.
            ApplyFloatParams();
            ApplySharedMeshData();
        }
        // A fresh context for each walk, because its counters must describe this tree alone. The
        // blocks are passed along so that meshes can register their bodies, which were all
        // released at the top.
        Kelto_ContainerInitialiseContext xContext;
        xContext.m_pxEntity = this;
        xContext.m_uOwnerGuid = GetGuid();
        xContext.m_pxBlocks = &m_xPhysicsBlocks;
        m_pxInstance->Initialise(nullptr, xContext);
        // Comes after Initialise, so the parts are set up before they are moved to the entity's
        // place.
        m_pxInstance->UpdateTransform(GetPosition(), GetOrientation());
        const auto SetFlag = [this](u32 uFlag, bool bOn) { m_uContainerFlags = bOn ? (m_uContainerFlags | uFlag) : (m_uContainerFlags & ~uFlag); };
        // With counts of 2 visible meshes, 0 line-of-sight meshes and 1 health part, the entity
        // may cast a shadow and have its alive state worked out, while TestLineOfSight turns every
        // ray away.
        SetFlag(KELTO_CLIENT_CONTAINER_FLAG_VISIBLE_MESHES, xContext.m_auCounters[COUNTER_VISIBLE_MESHES] > 0);
        SetFlag(KELTO_CLIENT_CONTAINER_FLAG_LOS_MESHES, xContext.m_auCounters[COUNTER_LOS_MESHES] > 0);
        SetFlag(KELTO_CLIENT_CONTAINER_FLAG_HEALTH_PARTS, xContext.m_auCounters[COUNTER_HEALTH_PARTS] != 0);
        uRegistrations = xContext.m_auCounters[COUNTER_PHYSICS_REGISTRATIONS];
        // Without health parts the container is known not to be alive.
        if (!(m_uContainerFlags & KELTO_CLIENT_CONTAINER_FLAG_HEALTH_PARTS))
            m_uContainerFlags = (m_uContainerFlags & ~KELTO_CLIENT_CONTAINER_FLAG_ALIVE) | KELTO_CLIENT_CONTAINER_FLAG_ALIVE_VALID;
    }
    else
        m_uContainerFlags = 0;
    // On clients an entity with physics blocks follows the network state every frame; the server
    // entity drives them instead.
    const bool bWantUpdate = !Kelto_Network::IsServer() && uRegistrations > 0;
    // The list is touched only when the answer changes, so repeated rebuilds neither add the
    // entity twice nor remove it when it is not there.
    if (bWantUpdate != IsInUpdateList())
    {
        if (bWantUpdate)
            AddToUpdatableList();
        else
            RemoveFromUpdatableList();
    }
    // The children hung on the old tree's meshes hang on the new one.
    if (m_pxInstance && !IsMarkedForDestruction() && !bAllOff)
        RelinkChildAnimations();
    // Replacing a tree gets here twice, once from DestroyInstance with no tree and once now with
    // the new one, so whatever this calls must accept a null tree.
    OnInstanceChanged();
}

// May run with no tree, for example in the destructor after a Deactivate. The interface goes on
// naming the tree while its parts are destroyed and is cleared right after, and the physics blocks
// are released once the parts are gone.
void Kelto_ClientEntity_Container::DestroyInstance()
{
    Kelto_Container_System::DestroyClientInstance(m_pxInstance);
    m_pxInstance = nullptr;
    m_xInterface.SetInstance(nullptr);
    // The collection entry must not go on naming the tree just destroyed.
    Kelto_EventContext_ClientContainerInstanceRoot* pxRoot = nullptr;
    if (!m_xEventContexts.IsEmpty() && m_xEventContexts.GetContext(pxRoot))
        pxRoot->SetInstance(nullptr);
    m_xPhysicsBlocks.ReleaseAll();
    OnInstanceChanged();
}

// The second half of a change to the tree, called after UpdateInstance, so that the blocks
// registered during that walk are brought up to date.
void Kelto_ClientEntity_Container::FinishUpdate()
{
    m_xPhysicsBlocks.Update();
    // Makes the next IsAlive walk the tree again. Without health parts the cached answer of not
    // alive stays valid, as UpdateInstance set it.
    if (m_uContainerFlags & KELTO_CLIENT_CONTAINER_FLAG_HEALTH_PARTS)
        m_uContainerFlags &= ~KELTO_CLIENT_CONTAINER_FLAG_ALIVE_VALID;
    OnStateUpdated();
}

Kelto_ClientContainerInstance* Kelto_ClientEntity_Container::FindInstance(u32 uUniqueID) const
{
    return m_pxInstance ? m_pxInstance->FindInstance(uUniqueID) : nullptr;
}

Kelto_Animation* Kelto_ClientEntity_Container::GetInstanceAnimation(u32 uUniqueID) const
{
    Kelto_ClientContainerInstance* pxInstance = FindInstance(uUniqueID);
    return pxInstance ? pxInstance->GetAnimation() : nullptr;
}

u32 Kelto_ClientEntity_Container::FindUniqueIDByPhysicsHandle(s32 iHandle)
{
    Kelto_ClientContainerInstance* pxMesh = m_pxInstance ? m_xInterface.FindMeshByPhysicsHandle(iHandle) : nullptr;
    return pxMesh ? pxMesh->GetUniqueID() : uKELTO_CONTAINER_UNIQUE_ID_INVALID;
}

bool Kelto_ClientEntity_Container::LineTestPart(u32 uUniqueID, const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    Kelto_ClientContainerInstance* pxPart = FindInstance(uUniqueID);
    return pxPart && pxPart->LOSTest(xInput, rxResult);
}

bool Kelto_ClientEntity_Container::ApplyLinearImpulseFromMsg(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xDirection,
                                                             const Kelto_Vector_3& xOffset, const Kelto_ApplyForceData& xForce,
                                                             s32 iPhysicsHandle)
{
    // The walk reports a client's call itself.
    Kelto_ContainerImpulses::ApplyRadial(m_pxInstance, xCentre, xDirection, xOffset, xForce, iPhysicsHandle);
    // True takes both a tree and the server. A client gets false even though the walk was called.
    return m_pxInstance && Kelto_Network::IsServer();
}

void Kelto_ClientEntity_Container::ApplyLinearImpulse(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPoint,
                                                      u32 uUniqueID, bool bIgnoreMass, bool bFindPhysicsOwner)
{
    Kelto_ContainerImpulses::ApplyLinear(m_pxInstance, xImpulse, xPoint, uUniqueID, bIgnoreMass, bFindPhysicsOwner);
}

void Kelto_ClientEntity_Container::ApplyRotationalImpulse(const Kelto_Vector_3& xVector, u32 uUniqueID, bool bFlag)
{
    Kelto_ContainerImpulses::ApplyRotational(m_pxInstance, xVector, uUniqueID, bFlag);
}

const Kelto_Container_Blueprint* Kelto_ClientEntity_Container::FindBlueprintPart(u32 uBlueprintType, bool bFromDefinition) const
{
    // A live root collection answers for itself, whatever bFromDefinition says.
    if (const Kelto_ClientContainerInstance_Collection* pxRoot = Kelto_ClientContainerInstance_Collection::Cast(m_pxInstance))
        return pxRoot->FindBlueprint(uBlueprintType, bFromDefinition);
    if (!bFromDefinition)
        return nullptr;
    // Without a collection as root, as when the entity is inactive or switched off by its inputs,
    // the definition can still answer, provided the caller accepts that.
    const Kelto_Container_Collection* pxDefinition = FindCollectionDefinition(m_uContainerHash);
    return pxDefinition ? pxDefinition->FindBlueprintChild(uBlueprintType) : nullptr;
}

const Kelto_ContainerStateMachine* Kelto_ClientEntity_Container::GetStateMachine() const
{
    // Taken from the definition and not from the tree, so it also works while there is no tree.
    const Kelto_Container_Collection* pxDefinition = FindCollectionDefinition(m_uContainerHash);
    return pxDefinition ? &pxDefinition->GetStateMachine() : nullptr;
}

u32 Kelto_ClientEntity_Container::GetNumInputs() const
{
    const Kelto_Container* pxDefinition = m_uContainerHash ? Kelto_Container_System::FindContainer(m_uContainerHash) : nullptr;
    // An unknown or missing definition counts as having one input, so callers never get 0 from
    // here for want of a definition.
    return pxDefinition ? pxDefinition->GetNumInputs() : 1;
}

// ---------------------------------------------------------------------------
// Events

void Kelto_ClientEntity_Container::PrepareEventContexts()
{
    // The contexts are made once and kept for the life of the entity. Of the values set here only
    // the tree can go out of date, and FireInstanceEvents and DestroyInstance look after that one.
    if (!m_xEventContexts.IsEmpty())
        return;
    Kelto_EventContext_ClientContainerEntity* pxEntity = nullptr;
    if (m_xEventContexts.AddContext(pxEntity))
        pxEntity->SetGuid(GetGuid());
    Kelto_EventContext_ClientContainerInstanceRoot* pxRoot = nullptr;
    if (m_xEventContexts.AddContext(pxRoot))
        pxRoot->SetInstance(m_pxInstance);
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    m_xEventContexts.AddContext(pxID);
    Kelto_EventContext_ContainerMeshAnimFinished* pxMesh = nullptr;
    m_xEventContexts.AddContext(pxMesh);
}

void Kelto_ClientEntity_Container::FireInstanceEvents()
{
    // With no tree this returns before the interface is asked to process anything.
    if (!m_pxInstance)
        return;
    PrepareEventContexts();
    // The contexts were made for the first tree; the collection entry follows every rebuild.
    Kelto_EventContext_ClientContainerInstanceRoot* pxRoot = nullptr;
    if (m_xEventContexts.GetContext(pxRoot))
        pxRoot->SetInstance(m_pxInstance);
    m_xInterface.ProcessPendingEvents(m_xEventContexts);
}

// ---------------------------------------------------------------------------
// The replicated state

bool Kelto_ClientEntity_Container::SetInputState(const Kelto_Container_InputState& xInputs, f32 fTime)
{
    // Older states are dropped, while one with the same time is still taken: after a state from
    // 12.0, one from 11.5 is refused and another from 12.0 is looked at.
    if (m_fInputStateTime > fTime)
        return false;
    // Moves on even when the inputs turn out to be equal; otherwise a late message from between
    // the two times could still undo the newer state.
    m_fInputStateTime = fTime;
    if (xInputs == m_xInputState)
        return false;
    m_xInputState = xInputs;
    // An inactive entity only records the inputs and gives up any tree it has; Activate builds
    // from them later. FinishUpdate is not called here, so a caller that changes several things
    // can do so once at the end.
    if (IsActive())
        UpdateInstance();
    else
        DestroyInstance();
    return true;
}

// Changes one collection and reports whether anything differed. Rebuilding is left to the caller,
// so that several overrides can share one rebuild. ruMask is passed on by reference, so callers
// should hand in a copy they can spare.
bool Kelto_ClientEntity_Container::OverrideCollectionInputState(u32 uUniqueID, const u32 auInputs[8], u32& ruMask, f32)
{
    if (uUniqueID == uKELTO_CONTAINER_UNIQUE_ID_INVALID || !m_pxInstance)
        return false;
    Kelto_ClientContainerInstance_Collection* pxCollection =
        Kelto_ClientContainerInstance_Collection::Cast(m_pxInstance->FindCollectionInstance(uUniqueID));
    if (!pxCollection)
    {
        KELTO_ASSERT(pxCollection, "Null container collection pointer in OverrideInputState");
        return false;
    }
    Kelto_Container_InputState xNew;
    // The number of inputs comes from the collection and not from the record, which always carries
    // the full array.
    xNew.SetCount(pxCollection->GetCurrentInputs().GetCount());
    for (u32 u = 0; u < uKELTO_MAX_NUM_CONTAINER_INPUTS; ++u)
        xNew.SetInput(u, auInputs[u]);
    // The state machine works on copies, and they are written back only if it reports a change, so
    // a refused override leaves the collection as it was.
    Kelto_Container_InputState xBlockInputs = pxCollection->GetCurrentInputs();
    u32 uBlockMask = pxCollection->GetOverrideMask();
    const bool bChanged = Kelto_ContainerStateMachine::ApplyInputOverride(xBlockInputs, uBlockMask, xNew, ruMask);
    if (bChanged)
        pxCollection->ApplyOverride(xBlockInputs, uBlockMask);
    return bChanged;
}

void Kelto_ClientEntity_Container::OverrideInputState(const Kelto_Container_OverrideState& xRecord, f32 fTime)
{
    if (!m_pxInstance)
        return;
    u32 uMask = xRecord.m_uOverrideFlags;
    // The override is held by the collection itself; the rebuild is needed only while the entity
    // is active.
    if (OverrideCollectionInputState(xRecord.m_uUniqueID, xRecord.m_auInputs, uMask, fTime) && IsActive())
    {
        UpdateInstance();
        FinishUpdate();
    }
}

void Kelto_ClientEntity_Container::ApplyInputOverrides(const Kelto_Container_OverrideState* pxStates, u32 uCount, f32 fTime)
{
    // Gathers the changes first: three records of which two change something cost one rebuild, not
    // two.
    bool bChanged = false;
    for (u32 u = 0; u < uCount; ++u)
    {
        // Here the just-applied bit is added to each record, whereas OverrideInputState passes on
        // the mask as it was sent.
        u32 uMask = pxStates[u].m_uOverrideFlags | uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED;
        if (OverrideCollectionInputState(pxStates[u].m_uUniqueID, pxStates[u].m_auInputs, uMask, fTime))
            bChanged = true;
    }
    if (bChanged && IsActive() && m_pxInstance)
    {
        UpdateInstance();
        FinishUpdate();
    }
}

bool Kelto_ClientEntity_Container::ForceInstanceOff(u32 uUniqueID)
{
    Kelto_ClientContainerInstance* pxInstance = FindInstance(uUniqueID);
    // A part that is missing or already forced off gives false, so a repeated message does not
    // rebuild the tree again.
    if (!pxInstance || pxInstance->IsForcedOff())
        return false;
    // The flag sits on the part, so it must be set before the update, which then works on the same
    // tree and sees it.
    pxInstance->SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_FORCED_OFF);
    if (IsActive())
    {
        UpdateInstance();
        FinishUpdate();
    }
    return true;
}

void Kelto_ClientEntity_Container::ApplyForcedOffInstances(const Kelto_Container_ForcedOffParam* pxParams, u32 uCount, f32)
{
    bool bChanged = false;
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_ClientContainerInstance* pxInstance = FindInstance(pxParams[u].m_uUniqueID);
        // A part listed twice is skipped the second time, and a list that changes nothing causes
        // no rebuild.
        if (pxInstance && !pxInstance->IsForcedOff())
        {
            pxInstance->SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_FORCED_OFF);
            bChanged = true;
        }
    }
    if (bChanged && IsActive())
    {
        UpdateInstance();
        FinishUpdate();
    }
}

// Records the new health and rebuilds only if the change matters for the parent's state, since
// small damage is frequent and a rebuild is costly in comparison.
void Kelto_ClientEntity_Container::ChangeHealth(u32 uUniqueID, f32 fHealth, f32 fTime)
{
    // Storing comes first. If the store refuses the value the part is not touched; if there is no
    // tree, the value waits there until ApplyFloatParams hands it to the next one.
    if (!m_xFloatParams.Store(uUniqueID, fHealth, fTime))
        return;
    if (!m_pxInstance)
        return;
    Kelto_ClientContainerInstance_Health* pxHealth = Kelto_ClientContainerInstance_Health::Cast(m_pxInstance->FindHealthInstance(uUniqueID));
    if (pxHealth)
    {
        // Read before the new value goes in, because the state check needs both ends of the
        // change, for example from 60 to 40 percent.
        const f32 fOld = pxHealth->GetHealthPercentage();
        pxHealth->SetFloatParam(fHealth);
        if (pxHealth->WouldHealthChangeState(fOld, pxHealth->GetHealthPercentage()))
        {
            ScopedFlag xFlag(Flags::s_bHealthChangeInProgress);
            // The parent keeps its inputs and the bits of its mask; only the just-applied bit is
            // added, ahead of the rebuild.
            if (Kelto_ClientContainerInstance_Collection* pxParent = Kelto_ClientContainerInstance_Collection::Cast(pxHealth->GetParent()))
                pxParent->ApplyOverride(pxParent->GetCurrentInputs(), pxParent->GetOverrideMask() | uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED);
            UpdateInstance();
            FinishUpdate();
        }
    }
    // Needed for the path without a rebuild, where FinishUpdate has not run: the last living part
    // may have dropped to 0 and the cached answer would still say alive.
    if (m_uContainerFlags & KELTO_CLIENT_CONTAINER_FLAG_HEALTH_PARTS)
        m_uContainerFlags &= ~KELTO_CLIENT_CONTAINER_FLAG_ALIVE_VALID;
}

// Resets health across the tree and the store together. An entity without a tree gets one for the
// purpose, because the initial values are read from the parts.
void Kelto_ClientEntity_Container::RestoreHealth(f32 fTime)
{
    if (!m_pxInstance)
    {
        m_pxInstance = Kelto_Container_System::CreateClientInstance(m_uContainerHash, &m_xInterface, nullptr);
        if (!m_pxInstance)
        {
            KELTO_ASSERT(m_pxInstance, "Failed to create client instance!");
            return;
        }
        m_xInterface.SetInstance(m_pxInstance);
        // A new tree has no unique IDs yet and holds the initial health, not the stored one: the
        // restore would find nothing to reset and the rebuild would bring the stored damage back.
        Kelto_ContainerInitialiseContext xContext;
        // Unlike in UpdateInstance, no physics blocks are handed over: this walk serves to give
        // the parts their IDs, and UpdateInstance below does the full set-up.
        xContext.m_pxEntity = this;
        xContext.m_uOwnerGuid = GetGuid();
        m_pxInstance->Initialise(nullptr, xContext);
        ApplyFloatParams();
    }
    RestoreHealthVisitor xVisitor(m_xFloatParams, fTime);
    m_pxInstance->Traverse(xVisitor);
    {
        // Held over the rebuild so that parts made or updated during it can tell that health is
        // the reason.
        ScopedFlag xFlag(Flags::s_bHealthChangeInProgress);
        UpdateInstance();
        FinishUpdate();
        m_xPhysicsBlocks.Purge();
    }
    // An inactive entity keeps no tree: its meshes would simulate while it is deactivated. The
    // restored values stay stored for the next activation.
    if (!IsActive() && m_pxInstance)
        DestroyInstance();
    if (m_uContainerFlags & KELTO_CLIENT_CONTAINER_FLAG_HEALTH_PARTS)
        m_uContainerFlags &= ~KELTO_CLIENT_CONTAINER_FLAG_ALIVE_VALID;
}

void Kelto_ClientEntity_Container::SetFloatParams(u8 ucMaximum, u8 ucSent, const Kelto_Container_FloatParam* pxParams,
                                                  u32 uCount, f32 fTime)
{
    KELTO_ASSERT(ucSent <= ucMaximum, "Error: sent more than maximum number of float parameters.");
    // The store is sized for the maximum and not for what was sent: with a maximum of 5 and 2
    // values sent there are 5 slots, leaving room for parts whose health changes later.
    if (ucMaximum != m_xFloatParams.GetCount())
        m_xFloatParams.Resize(ucMaximum);
    // The values only go into the store here. They reach the parts when ApplyFloatParams next
    // runs.
    for (u32 u = 0; u < uCount; ++u)
        m_xFloatParams.Store(pxParams[u].m_uUniqueID, pxParams[u].m_fValue, fTime);
}

void Kelto_ClientEntity_Container::SetSharedMeshData(u8 ucCount, const Kelto_Container_SharedMeshCachedData* pxData, u32 uNumRead,
                                                     f32 fTime)
{
    if (ucCount != m_xSharedMeshData.GetCount())
        m_xSharedMeshData.Resize(ucCount);
    // Fewer records may be read than the count announces, so the loop goes by what was read while
    // the store is sized by the count.
    for (u32 u = 0; u < uNumRead; ++u)
        m_xSharedMeshData.Store(pxData[u].m_uUniqueID, pxData[u], fTime);
}

void Kelto_ClientEntity_Container::ApplyFloatParams()
{
    m_xFloatParams.Apply(m_pxInstance);
}

void Kelto_ClientEntity_Container::ApplySharedMeshData()
{
    m_xSharedMeshData.Apply(m_pxInstance);
}

void Kelto_ClientEntity_Container::SetBlockNetworkStates(const Kelto_Msg_Container_PhysicsParam* pxRecords, u32 uCount,
                                                         f32 fTime)
{
    if (!pxRecords || uCount == 0)
        return;
    // The packed records are first unpacked into plain positions and orientations. The array is a
    // temporary that ends with this method, so its address holds good for the call below and no
    // longer.
    std::vector<Kelto_ContainerPhysicsRecord> axRecords(uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        axRecords[u].m_uUniqueID = pxRecords[u].m_uUniqueID;
        axRecords[u].m_xPosition = pxRecords[u].GetPosition();
        axRecords[u].m_xOrientation = pxRecords[u].GetOrientation();
    }
    m_xPhysicsBlocks.SetBlockNetworkStates(uCount, axRecords.data(), fTime);
}

void Kelto_ClientEntity_Container::SetDirectionAndSpeed(const u8 aucPacked[4], f32 fSpeed)
{
    // The direction is kept apart from the velocity because a speed of 0 would lose it: (0, -1, 0)
    // at speed 5 gives a velocity of (0, -5, 0), and at speed 0 the velocity is zero while the
    // direction remains.
    m_xDirection = Kelto_Msg_Container_ClientCreate::UnpackPlaneNormal(aucPacked);
    m_xVelocity = m_xDirection * fSpeed;
}

// The two shadow flags are independent bits, so setting one leaves the other as it is. Shadows
// stop altogether only when both are set, as CastsShadow tests.
void Kelto_ClientEntity_Container::SetShadowFlag30(bool bOn)
{
    m_uRenderFlags = bOn ? (m_uRenderFlags | uRENDER_FLAG_SHADOW_30) : (m_uRenderFlags & ~uRENDER_FLAG_SHADOW_30);
}

void Kelto_ClientEntity_Container::SetShadowFlag29(bool bOn)
{
    m_uRenderFlags = bOn ? (m_uRenderFlags | uRENDER_FLAG_SHADOW_29) : (m_uRenderFlags & ~uRENDER_FLAG_SHADOW_29);
}

void Kelto_ClientEntity_Container::SetExternallyControlled(bool bOn)
{
    m_xInterface.SetMeshesExternallyControlled(bOn);
}

void Kelto_ClientEntity_Container::SetPositionAndOrientation(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation,
                                                             f32 fTime)
{
    Kelto_Entity_Renderable::SetPositionAndOrientation(xPosition, xOrientation, fTime);
}

void Kelto_ClientEntity_Container::OnProjectCreateData(u8, const u8*) {}

// ---------------------------------------------------------------------------
// Health

Kelto_ClientContainerInstance_Health* Kelto_ClientEntity_Container::GetHealthPart(u32 uUniqueID, bool* pbAlive)
{
    // Cleared before the first return, so each early exit below also means not alive.
    if (pbAlive)
        *pbAlive = false;
    if (!m_pxInstance || uUniqueID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
        return nullptr;
    // A part's ID carries its parent's in the bits above the lowest eight: for 0x0302 the
    // collection looked up is 0x03.
    Kelto_ClientContainerInstance_Collection* pxCollection =
        Kelto_ClientContainerInstance_Collection::Cast(m_pxInstance->FindCollectionInstance(uUniqueID >> 8));
    if (!pxCollection)
    {
        KELTO_ASSERTF(false, "Couldn't find parent collection (id = 0x%02x) for entity %u.", uUniqueID, GetGuid());
        return nullptr;
    }
    Kelto_ClientContainerInstance_Health* pxHealth = Kelto_ClientContainerInstance_Health::Cast(pxCollection->GetHealthInstance(false));
    if (!pxHealth)
        return nullptr;
    const Kelto_ClientContainerInstance_Mesh* pxMesh =
        Kelto_ClientContainerInstance_Mesh::Cast(m_pxInstance->FindMeshInstance(uUniqueID));
    // Alive asks for more than health: the ID must also name a mesh that searches may find. A
    // caller can therefore get a health part back while the flag stays false.
    if (pbAlive && pxMesh && !pxMesh->IsExcludedFromSearches() && !pxHealth->IsOff() && pxHealth->GetCurrentHealth() > 0.0f)
        *pbAlive = true;
    return pxHealth;
}

bool Kelto_ClientEntity_Container::IsPartAlive(u32 uUniqueID)
{
    bool bAlive = false;
    GetHealthPart(uUniqueID, &bAlive);
    return bAlive;
}

// A part without a health part reads as 0, the same as one with no health left, so use
// GetHealthPart to tell them apart.
f32 Kelto_ClientEntity_Container::GetPartHealth(u32 uUniqueID)
{
    const Kelto_ClientContainerInstance_Health* pxHealth = GetHealthPart(uUniqueID, nullptr);
    return pxHealth ? pxHealth->GetCurrentHealth() : 0.0f;
}

f32 Kelto_ClientEntity_Container::GetPartMaxHealth(u32 uUniqueID)
{
    const Kelto_ClientContainerInstance_Health* pxHealth = GetHealthPart(uUniqueID, nullptr);
    return pxHealth ? pxHealth->GetMaxHealth() : 0.0f;
}

f32 Kelto_ClientEntity_Container::GetPartHealthPercent(u32 uUniqueID)
{
    const Kelto_ClientContainerInstance_Health* pxHealth = GetHealthPart(uUniqueID, nullptr);
    // Differs from the two getters above: with no health part the answer is 100 percent, so a part
    // that cannot be damaged looks undamaged.
    return pxHealth ? pxHealth->GetHealthPercentage() : 100.0f;
}

// Caches its answer in two flags, one for the result and one saying that the result is valid.
// Repeated calls then cost no walk until a health change or a rebuild drops the valid flag.
bool Kelto_ClientEntity_Container::IsAlive()
{
    if (!(m_uContainerFlags & KELTO_CLIENT_CONTAINER_FLAG_ALIVE_VALID))
    {
        // Starts from not alive, so the walk only has to add the flag when it finds a living part.
        // A missing tree keeps that answer.
        m_uContainerFlags = (m_uContainerFlags | KELTO_CLIENT_CONTAINER_FLAG_ALIVE_VALID) & ~KELTO_CLIENT_CONTAINER_FLAG_ALIVE;
        if (!m_pxInstance)
            KELTO_ASSERT(m_pxInstance, "Null client instance");
        else
        {
            AliveVisitor xVisitor;
            m_pxInstance->Traverse(xVisitor);
            if (xVisitor.m_bAlive)
                m_uContainerFlags |= KELTO_CLIENT_CONTAINER_FLAG_ALIVE;
        }
    }
    return (m_uContainerFlags & KELTO_CLIENT_CONTAINER_FLAG_ALIVE) != 0;
}

// ---------------------------------------------------------------------------
// The renderable interface

void Kelto_ClientEntity_Container::SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    Kelto_Entity_Renderable::SetTransform(xPosition, xOrientation);
    // The parts are teleported and not updated step by step, since the entity is put in its new
    // place directly.
    if (m_pxInstance)
        m_pxInstance->Teleport(xPosition, xOrientation);
}

bool Kelto_ClientEntity_Container::IsStampedThisFrame()
{
    // Without a tree there are no animations to ask, so the base class's own stamp decides.
    if (!m_pxInstance)
        return Kelto_Entity_Renderable::IsStampedThisFrame();
    RenderedThisFrameVisitor xVisitor;
    Kelto_ContainerInstance_Operations::Visit(*m_pxInstance, xVisitor);
    return xVisitor.m_bRendered;
}

void Kelto_ClientEntity_Container::Render()
{
    if (IsHidden() || !Kelto_Render::GetStaticFlag(3) || !m_pxInstance)
        return;
    Kelto_ContainerTraversalMask xMask;
    xMask.SetFeatureBits(2);
    // The root's mask is tested first, so a tree that does not pass is skipped without visiting
    // its parts.
    if (m_pxInstance->GetTraversalMask().Passes(xMask))
        m_pxInstance->Render(m_uRenderFlags, xMask);
}

bool Kelto_ClientEntity_Container::CastsShadow()
{
    const u32 uBoth = uRENDER_FLAG_SHADOW_30 | uRENDER_FLAG_SHADOW_29;
    // One of the two flags alone still lets a shadow be cast, and RenderShadow passes both on to
    // the tree; with both set there is nothing left to draw.
    return (m_uRenderFlags & uBoth) != uBoth && (m_uContainerFlags & KELTO_CLIENT_CONTAINER_FLAG_VISIBLE_MESHES) && m_pxInstance &&
           !IsHidden();
}

void Kelto_ClientEntity_Container::RenderShadow()
{
    // CastsShadow has already made sure that there is a tree and that the entity is not hidden, so
    // neither is tested again below.
    if (!CastsShadow() || !Kelto_Render::GetStaticFlag(3))
        return;
    m_pxInstance->RenderSecondary(m_uRenderFlags, (m_uRenderFlags & uRENDER_FLAG_SHADOW_30) != 0,
                                  (m_uRenderFlags & uRENDER_FLAG_SHADOW_29) != 0);
}

void Kelto_ClientEntity_Container::RequestTextureStreaming()
{
    if (IsHidden() || !Kelto_Render::GetStaticFlag(3) || !m_pxInstance)
        return;
    m_xInterface.SetTexturePriority();
}

void Kelto_ClientEntity_Container::GetRenderBoundingBox(Kelto_Bounding_Box& rxBox)
{
    // An entity without a tree, or with one that has no box, gets a box shrunk to its own
    // position, so the caller never reads an unset one.
    if (!m_pxInstance || !m_pxInstance->GetBoundingBox(rxBox))
        rxBox.SetToPoint(GetPosition());
}

void Kelto_ClientEntity_Container::GetLineOfSightAABB(Kelto_Bounding_Box& rxBox)
{
    // The same box serves rays and rendering, so a change to one of the two changes the other as
    // well.
    GetRenderBoundingBox(rxBox);
}

bool Kelto_ClientEntity_Container::TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    if (IsHidden())
        return false;
    // The cheap reasons to refuse come before the walk: the ray may ask to ignore this entity, or
    // the last UpdateInstance may have counted no line-of-sight meshes.
    if (xInput.m_uEntityToIgnore == GetGuid() || !(m_uContainerFlags & KELTO_CLIENT_CONTAINER_FLAG_LOS_MESHES) || !m_pxInstance)
        return false;
    if (!m_xInterface.LOSTest(xInput, rxResult))
        return false;
    // Written only after a hit, so a miss does not put this entity's guid into a result that may
    // hold an earlier hit.
    rxResult.m_uEntityHit = GetGuid();
    return true;
}
