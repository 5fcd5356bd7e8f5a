/*
 * Runs the server side of a container entity: spawning or loading it, keeping its instance tree,
 * inputs, link blocks and brain, and telling the clients. Input messages enter through
 * HandleMessage, are checked against their payload size and reach the tree through
 * ChangeInputState, which wraps the switch in pre and post hooks. Physics activity, play times and
 * constraint data live on the client side and are pulled back by ScanPhysics and
 * SyncFromClientSide. The record reader accepts older versions while the writer emits the current
 * one, so the two must agree on field order.
 */
#include "kelto/independent/entity/container/kelto_serverentity_container.h"

#include <cstdio>
#include <new>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_containerclienttwins.h"
#include "kelto/independent/entity/container/kelto_containerphysicsblock.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_brainowner.h"
#include "kelto/independent/entity/container/kelto_containerevent.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "project/vesk/core/vesk_brain.h"

namespace
{
const u32 PROPERTY_KIND_ARGUMENT = 3;
const u32 ACCESS_READ_ONLY = 1;
// A legacy pair: a position and an orientation.
const u32 uLEGACY_PAIR_BYTES = 28;
// Records from version 5 on hold a count of items of this size. ReadRecordBody steps over them and
// WriteToChunkStream writes a count of zero, so the field keeps its place in the layout without
// carrying data.
const u32 uIGNORED_PAIR_BYTES = 4;
// Seven 32-bit floats, three for the position and four for the orientation: 7 * 4 = 28. Teleport
// fills a buffer of exactly this size, so a further float there needs this raised with it.
const u32 uTELEPORT_BYTES = 28;

// Set installs this pointer without taking ownership, so the object must outlive its use here.
// While it is null, Get answers with the shared twins object instead, which makes a null argument
// to Set the way back to the default.
Kelto_ServerEntity_Container_ClientSide* s_pxClientSide = nullptr;

// Entries of the list are never compared whole: the applied bit is not part of a link's name.
u32 LowerBound(const Kelto_Collection_Vector<Kelto_Container_LinkBlock>& xList, const Kelto_Container_LinkBlock& xKey)
{
    // Binary search for the first entry not less than the key; the result is the list size when
    // all are less. It needs a list sorted by the same operator. With five entries and a key
    // belonging at index 3, step 2 finds entry 2 less (first 3, count 2), step 1 finds entry 4 not
    // less (count 1), step 0 finds entry 3 not less, and 3 is returned.
    u32 uFirst = 0;
    u32 uCount = xList.GetSize();
    while (uCount > 0)
    {
        const u32 uStep = uCount / 2;
        if (xList[uFirst + uStep] < xKey)
        {
            uFirst += uStep + 1;
            uCount -= uStep + 1;
        }
        else
            uCount = uStep;
    }
    return uFirst;
}

// A count read from a record whose items cannot fit the bytes left refuses the rest of it.
bool CountFits(Kelto_Chunk_Stream& xStream, u64 uCount, u32 uItemBytes, const char* szWhat, u32 uGuid)
{
    const u32 uLeft = xStream.GetBytesLeft();
    // The 64-bit count keeps the product from wrapping for any 32-bit count out of a record:
    // 0x40000000 items of 4 bytes make 0x100000000 here, while 32-bit arithmetic would give 0 and
    // let the count pass.
    if (uCount * uItemBytes <= uLeft)
        return true;
    KELTO_ASSERTF(false, "Container entity %u: %llu %s do not fit the %u bytes left in its record", uGuid,
                  (unsigned long long)uCount, szWhat, uLeft);
    return false;
}

// The rigid body's fixed bit; a body without an instance is fixed when it is static.
bool IsFixed(Kelto_Physics_Object& rxPhysics)
{
    // When there is a rigid body instance its flag alone decides; the object's type is consulted
    // only without one.
    if (const Kelto_Physics_RigidBodyInstance* pxBody = rxPhysics.GetRigidBodyInstance())
        return pxBody->HasFlag(KELTO_RB_STATIC);
    return rxPhysics.GetType() == KELTO_PHYSICS_OBJECT_STATIC;
}

void SkipRest(Kelto_Chunk_Stream& xStream)
{
    // Leaves the stream at the end of its bytes after a refusal, so nobody goes on reading in the
    // middle of fields that were never interpreted.
    xStream.SkipBytes(xStream.GetBytesLeft());
}

// The instances of one kind in a tree, depth first.
class KindVisitor : public Kelto_ContainerInstanceVisitor
{
public:
    explicit KindVisitor(u32 uKinds) : m_uKinds(uKinds) {}
    void GetFilter(Kelto_ContainerTraversalMask& rxFilter) const override
    {
        rxFilter = Kelto_ContainerTraversalMask();
        rxFilter.m_uKinds = m_uKinds;
        rxFilter.m_bKindsValid = true;
    }
    void Visit(Kelto_ServerContainerInstance& rxInstance) override
    {
        // The kind is tested again here, so the result holds nothing but the requested kinds
        // whatever the traversal passes in. SyncFromClientSide relies on this for its static cast
        // of the constraints it collects.
        if (Kelto_ContainerTraversalMask::KindBit(rxInstance.GetClassification()) & m_uKinds)
            m_apxFound.push_back(&rxInstance);
    }
    std::vector<Kelto_ServerContainerInstance*> m_apxFound;

private:
    u32 m_uKinds;
};
} // namespace

void Kelto_ServerEntity_Container_ClientSide::Set(Kelto_ServerEntity_Container_ClientSide* pxClientSide)
{
    s_pxClientSide = pxClientSide;
}

Kelto_ServerEntity_Container_ClientSide* Kelto_ServerEntity_Container_ClientSide::Get()
{
    return s_pxClientSide ? s_pxClientSide : &Kelto_ContainerClientTwins::Instance();
}

// ---------------------------------------------------------------------------
// Life cycle

Kelto_HashedList<Kelto_ServerEntity_Container>* Kelto_ServerEntity_Container::GetList()
{
    // A local static is built on the first call, so an entity constructed during static
    // initialisation elsewhere still finds the list ready.
    static Kelto_HashedList<Kelto_ServerEntity_Container> s_xList(uLIST_LOG2_BINS, false);
    return &s_xList;
}

// Starts without tree, brain or velocities and with container hash 0; the tree is built later,
// once the hash has been filled in by Spawn or read from a record. A destruction time of -1 means
// none is set, as Update acts only on times above zero.
Kelto_ServerEntity_Container::Kelto_ServerEntity_Container(u32 uGuid)
    : Kelto_Entity_Server(KeltoEntityClass_Container, uGuid), m_uContainerHash(0),
      m_xBasePosition(0.0f, 0.0f, 0.0f), m_xBaseOrientation(0.0f, 0.0f, 0.0f, 1.0f), m_pxBrainInterface(nullptr),
      m_pxBrain(nullptr), m_pxInitialVelocities(nullptr), m_uFlags(0), m_iNumAppliedLinkBlocks(0),
      m_uNumDynamicPhysicsObjects(0), m_uLastPhysicsScanFrame(0), m_xInstanceContext(this),
      m_pxServerInstance(nullptr), m_uNumFloatParamTotal(0), m_uNumForcedOffInstanceParam(0),
      m_fDestructionTime(-1.0f), m_xPlaneNormal(0.0f, -1.0f, 0.0f), m_xPlanePoint(0.0f, 0.0f, 0.0f),
      m_xEventContext(1), m_pxAttachedConstraints(nullptr), m_bCreateSentOnActivation(false)
{
    GetList()->AddToList(this, true);
    // Only moving physics earns a place in the periodic list.
    RemoveFromPeriodicClientUpdateList();
}

// The entity leaves the list first, so no lookup can find it half torn down. Tree and brain may be
// gone already through PreDestructionShutdown; both release methods null their pointers, so
// running them again deletes nothing twice.
Kelto_ServerEntity_Container::~Kelto_ServerEntity_Container()
{
    GetList()->RemoveFromList(this);
    ReleaseServerInstance();
    delete m_pxAttachedConstraints;
    m_pxAttachedConstraints = nullptr;
    KELTO_ASSERTF(m_iNumAppliedLinkBlocks == 0, "Failed to remove all of the waypoint link blocks (count=%d)",
                  m_iNumAppliedLinkBlocks);
    // An entity never shut down still owns its brain.
    DestroyBrain();
}

Kelto_Entity_Server* Kelto_ServerEntity_Container::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_Container(uGuid);
}

// The cast yields null when the registry returns nothing or an entity of another class. The stream
// is then left unread and the caller gets null.
Kelto_ServerEntity_Container* Kelto_ServerEntity_Container::CreateFromChunkStream(u32 uGuid, Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Container* pxEntity =
        dynamic_cast<Kelto_ServerEntity_Container*>(Kelto_ContainerRegistry::CreateServerEntity(uGuid));
    if (pxEntity)
        pxEntity->ReadFromChunkStream(xStream);
    return pxEntity;
}

Kelto_ServerEntity_Container* Kelto_ServerEntity_Container::CreateServerEntity(u32 uContainerHash,
                                                                             const Kelto_Container_InputState& xInputs,
                                                                             const Kelto_Vector_3& xPosition,
                                                                             const Kelto_Quat& xOrientation)
{
    Kelto_ContainerPlacement xPlacement;
    xPlacement.m_xPosition = xPosition;
    xPlacement.m_xOrientation = xOrientation;
    return Spawn(uContainerHash, xInputs, xPlacement, false);
}

Kelto_ServerEntity_Container* Kelto_ServerEntity_Container::CreateServerEntity(u32 uContainerHash,
                                                                             const Kelto_Container_InputState& xInputs,
                                                                             const Kelto_ContainerPlacement& xPlacement)
{
    return Spawn(uContainerHash, xInputs, xPlacement, true);
}

// Hash, inputs, pose and velocities are filled in before PostLoadInitialise, because that call
// builds the tree from the hash and drives it with the inputs. The create message goes out last,
// when the tree exists. The result is null on a machine that is not the server, or when the
// registry does not deliver a container entity, in which case the created object is deleted here.
Kelto_ServerEntity_Container* Kelto_ServerEntity_Container::Spawn(u32 uContainerHash,
                                                                const Kelto_Container_InputState& xInputs,
                                                                const Kelto_ContainerPlacement& xPlacement,
                                                                bool bVelocities)
{
    if (!Kelto_Network::IsServer())
    {
        KELTO_ASSERT(false, "Can't create server entities on remote client machines!");
        return nullptr;
    }
    Kelto_Entity_Server* pxCreated = Kelto_ContainerRegistry::CreateServerEntity(KELTO_GUID_UNREGISTERED);
    Kelto_ServerEntity_Container* pxEntity = dynamic_cast<Kelto_ServerEntity_Container*>(pxCreated);
    if (!pxEntity)
    {
        delete pxCreated;
        return nullptr;
    }
    pxEntity->m_uContainerHash = uContainerHash;
    pxEntity->m_xInputState = xInputs;
    pxEntity->m_xBasePosition = xPlacement.m_xPosition;
    pxEntity->m_xBaseOrientation = xPlacement.m_xOrientation;
    // Kept until the client side has handed them to its physics.
    if (bVelocities)
        pxEntity->SetInitialVelocities(xPlacement.m_xLinearVelocity, xPlacement.m_xAngularVelocity);
    // Sent here, once, with guaranteed delivery.
    pxEntity->m_uFlags |= CONTAINER_FLAG_CREATED_ON_CLIENTS;
    // The created-on-clients flag is already up at this point. Otherwise the dedicated server
    // branch in PostLoadInitialise, or the first OnActivated, would send the creation again.
    pxEntity->PostLoadInitialise();
    pxEntity->SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
    return pxEntity;
}

Kelto_ServerEntity_Container* Kelto_ServerEntity_Container::FindByGUID(u32 uGuid, bool bSkipMarked)
{
    // The unregistered guid names no particular entity, so it is answered with null before any
    // search.
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return nullptr;
    return GetList()->FindEntity(uGuid, bSkipMarked);
}

// The brain is shut down while the instance tree still exists, and the base class comes last.
// Reversing the first two would leave the brain's shutdown without a tree to work on.
void Kelto_ServerEntity_Container::PreDestructionShutdown()
{
    DestroyBrain();
    ReleaseServerInstance();
    Kelto_Entity_Server::PreDestructionShutdown();
}

// The tree is built and given its inputs before the brain is refreshed, so the brain finds it in
// place. The extra send at the end does not raise the created-on-clients flag, which is what
// leaves the send in OnActivated still to come.
void Kelto_ServerEntity_Container::PostLoadInitialise()
{
    Kelto_Entity_Server::PostLoadInitialise();
    GetOrCreateServerInstance(true);
    if (m_pxBrain)
        m_pxBrain->Refresh();
    // A level container that starts active is never activated, and a dedicated server has no
    // local player to be sent the creation messages: without this its own client side would
    // hold no tree, so no dynamic mesh would simulate and nothing would move at the clients.
    // Only the server's own machine is sent it: the players' machines get theirs as they join
    // (a copy to them here would come twice), and a first activation still sends to every one.
    if (IsActive() && !(m_uFlags & CONTAINER_FLAG_CREATED_ON_CLIENTS) && Kelto_Network::IsNetworkInitialised() &&
        Kelto_Network::IsServer() && Kelto_Network::IsDedicatedServer() && Kelto_Network::IsClient())
        SendCreateMessage(Kelto_Network::GetInitialClientGuid(), false);
}

// True means the message was taken, not that it had an effect: a brain message is dropped when
// there is no brain, and an input message with a refused payload still counts as handled. Whatever
// is not listed goes to the base class, whose answer is returned.
bool Kelto_ServerEntity_Container::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_DESTRUCT:
        // The event fires before Destroy so that whatever reacts to it still meets a live entity.
        // Update keeps the same order when the destruction time runs out.
        FireEvent(EVENT_DESTRUCTION_TIME);
        Destroy();
        return true;
    case KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE:
    case KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE:
    case KELTO_MSG_VESK_GS2_TAKE_LINK:
    case KELTO_MSG_VESK_GS2_LEAVE_NODE:
    case KELTO_MSG_VESK_GS2_EXIT_GAMESCENE:
    case KELTO_MSG_VESK_GS2_ANIM_CHANGE:
    case KELTO_MSG_VESK_GS2_USE_NODE:
    case KELTO_MSG_VESK_SET_BEHAVIOUR_TREE:
    case KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE:
    case KELTO_MSG_VESK_GS2_ATTRACTOR_CANCEL:
        if (m_pxBrain)
            m_pxBrain->PostMessage(pxMessage);
        return true;
    case KELTO_MSG_VESK_GS2_ANIM_SEQUENCE_DATA:
        return true;
    case KELTO_MSG_RESTORE_HEALTH:
        RestoreHealth(pxMessage);
        return true;
    case KELTO_MSG_CONTAINER_CHANGE_STATE:
    case KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED:
    case KELTO_MSG_CONTAINER_CHANGE_STATE_MULTIPLE_INPUTS:
        HandleInputMessage(pxMessage);
        return true;
    case KELTO_MSG_APPLY_LINEAR_FORCE:
        ApplyLinearForce(pxMessage);
        return true;
    case KELTO_MSG_CLIENT_REQUESTCREATEMSG:
        // The reply is addressed to the machine that asked, unlike the sends in Spawn and
        // OnActivated, which name no single receiver.
        SendCreateMessage(pxMessage->GetFromGuid(), false);
        return true;
    case KELTO_MSG_CONTAINER_ENABLE_EXTERNAL_CONTROL:
        SetExternalControl(true);
        return true;
    case KELTO_MSG_CONTAINER_DISABLE_EXTERNAL_CONTROL:
        SetExternalControl(false);
        return true;
    default:
        return Kelto_Entity_Server::HandleMessage(pxMessage);
    }
}

Kelto_ReportLimiter& Kelto_ServerEntity_Container::GetPayloadReportLimiter()
{
    // One limiter serves all container entities, so bad payloads from many of them draw on the
    // same limit instead of each entity bringing its own.
    static Kelto_ReportLimiter s_xLimiter;
    return s_xLimiter;
}

bool Kelto_ServerEntity_Container::TakesMessageFromClient(const Kelto_Message& rxMessage)
{
    // The request for a create message is the one kind accepted from a client. State changes,
    // forces and external control get false here although HandleMessage knows how to carry them
    // out.
    return rxMessage.GetID() == KELTO_MSG_CLIENT_REQUESTCREATEMSG;
}

// The new state is built on a copy and handed over whole, so a refused message leaves the current
// inputs untouched. The result is false only for a payload that was refused; a valid message that
// changes nothing still returns true.
bool Kelto_ServerEntity_Container::HandleInputMessage(Kelto_Message* pxMessage)
{
    const u16 usID = pxMessage->GetID();
    // Least payload size by message: one value, an index with its value, or one value for each
    // possible input. The last is measured against the maximum and not this container's own count,
    // so a container with two inputs still needs the full length. Longer payloads pass and their
    // extra bytes are ignored.
    const u32 uNeeded = usID == KELTO_MSG_CONTAINER_CHANGE_STATE            ? 4
                        : usID == KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED ? 8
                                                                            : 4 * uKELTO_MAX_NUM_CONTAINER_INPUTS;
    if (!pxMessage->GetConstData() || pxMessage->GetDataSize() == 0)
    {
        KELTO_LIMITED_ASSERTF(GetPayloadReportLimiter(), "Null message data pointer");
        return false;
    }
    // A payload shorter than its record is level data gone wrong: nothing of it is used.
    if (pxMessage->GetDataSize() < uNeeded)
    {
        KELTO_LIMITED_ASSERTF(GetPayloadReportLimiter(), "Container entity %u: message %u carries %u bytes of its %u", GetGuid(),
                              (unsigned)usID, pxMessage->GetDataSize(), uNeeded);
        return false;
    }
    Kelto_Container_InputState xNew = m_xInputState;
    if (usID == KELTO_MSG_CONTAINER_CHANGE_STATE)
    {
        u32 uValue = 0;
        pxMessage->ReadU32(0, uValue);
        xNew.SetInput(0, uValue);
    }
    else if (usID == KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED)
    {
        u32 uIndex = 0;
        u32 uValue = 0;
        pxMessage->ReadU32(0, uIndex);
        pxMessage->ReadU32(4, uValue);
        // The index comes from level data: one past the inputs would write beyond them.
        if (uIndex >= xNew.GetCount() || uIndex >= uKELTO_MAX_NUM_CONTAINER_INPUTS)
        {
            KELTO_LIMITED_ASSERTF(GetPayloadReportLimiter(), "Container entity %u: input index %u is not below its %u inputs",
                                  GetGuid(), uIndex, xNew.GetCount());
            return false;
        }
        xNew.SetInput(uIndex, uValue);
    }
    else
    {
        // Zero means leave this input alone, so this message can change an input but cannot set
        // one back to 0. With current inputs 3 and 5, a payload beginning 0, 7 gives 3 and 7.
        for (u32 u = 0; u < xNew.GetCount() && u < uKELTO_MAX_NUM_CONTAINER_INPUTS; ++u)
        {
            u32 uValue = 0;
            pxMessage->ReadU32(4 * u, uValue);
            if (uValue != 0)
                xNew.SetInput(u, uValue);
        }
    }
    ChangeInputState(xNew);
    return true;
}

void Kelto_ServerEntity_Container::ChangeInputState(const Kelto_Container_InputState& xNew)
{
    // An equal state ends here, with no hooks, no client update and no loss of the live health
    // value. Callers may therefore pass a state without comparing it first.
    if (xNew == m_xInputState)
        return;
    // The order is part of the contract. The pre hooks run while the old inputs still hold, the
    // live health value is marked stale, and the new state is stored before clients are due an
    // update and the tree is driven; the post hooks then see the finished switch. Without a tree
    // the inputs are still kept, for GetOrCreateServerInstance to apply when it builds one.
    OnPreStateChange();
    if (m_pxServerInstance)
        m_pxServerInstance->PreStateChange(nullptr);
    if (m_uFlags & CONTAINER_FLAG_HAS_HEALTH_PARTS)
        m_uFlags &= ~CONTAINER_FLAG_LIVE_HEALTH_VALID;
    m_xInputState = xNew;
    RequestClientUpdate();
    if (m_pxServerInstance)
    {
        m_pxServerInstance->SetInputState(m_xInputState, nullptr);
        m_pxServerInstance->PostStateChange(nullptr);
    }
    OnPostStateChange();
}

// Forces inputs on a single collection inside the tree and leaves the entity's own m_xInputState
// as it is. The hooks nevertheless run from the root, as in ChangeInputState, so the whole tree is
// prepared for the switch.
void Kelto_ServerEntity_Container::OverrideInputState(u32 uCollectionID, const Kelto_Container_InputState& xNew, bool bHeld)
{
    if (!m_pxServerInstance)
    {
        KELTO_ASSERTF(false, "No server instance for container entity %u. Can't override input state.", GetGuid());
        return;
    }
    Kelto_ServerContainerInstance_Collection* pxCollection =
        Kelto_ServerContainerInstance::FindCollection(m_pxServerInstance, uCollectionID);
    if (!pxCollection)
    {
        KELTO_ASSERT(false, "Null container collection pointer in OverrideInputState");
        return;
    }
    // Bits 0 to 14 mark held overrides and bits 16 to 30 those that are not held. Bits 15 and 31
    // lie outside this mask, so a collection with only those set counts as having no override.
    const u32 uOverrideBits = 0x7FFF7FFFu;
    const bool bHadOverrides = (pxCollection->GetInputOverrideMask() & uOverrideBits) != 0;
    const u32 uRequested = bHeld ? 0x00007FFFu : 0x7FFF0000u;
    Kelto_Container_InputState xState = pxCollection->GetInputState();
    u32 uMask = pxCollection->GetInputOverrideMask();
    // Works on copies of the state and mask, so a false return leaves the collection untouched and
    // nothing is counted, run or sent.
    if (!Kelto_ContainerStateMachine::ApplyInputOverride(xState, uMask, xNew, uRequested))
        return;
    // This counts collections with overrides and not the overrides themselves: a second override
    // on the same collection leaves the number alone.
    if (!bHadOverrides)
    {
        KELTO_ASSERT((uMask & uOverrideBits) != 0, "Expected override flag to be set!");
        ++m_uNumOverrideStatesToSend;
    }
    OnPreStateChange();
    m_pxServerInstance->PreStateChange(nullptr);
    if (m_uFlags & CONTAINER_FLAG_HAS_HEALTH_PARTS)
        m_uFlags &= ~CONTAINER_FLAG_LIVE_HEALTH_VALID;
    // State and mask are stored before the collection is driven, so they already agree when
    // SetInputState acts on them.
    pxCollection->StoreInputOverride(xState, uMask);
    pxCollection->SetInputState(xState, nullptr);

    // Layout: collection id at byte 0, mask at byte 4, then one value per possible input from byte
    // 8, so input 2 sits at byte 16. Slots past the collection's own count are sent as 0 to keep
    // the length fixed. The mask sent is the one requested by this call, with the just-applied bit
    // added when the override is not held, and not the collection's accumulated mask.
    u8 aucData[uOVERRIDE_STATE_BYTES];
    Kelto_Endian_StoreLE32(aucData, uCollectionID);
    Kelto_Endian_StoreLE32(aucData + 4, bHeld ? uRequested : (uRequested | uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED));
    for (u32 u = 0; u < uKELTO_MAX_NUM_CONTAINER_INPUTS; ++u)
        Kelto_Endian_StoreLE32(aucData + 8 + 4 * u, u < xState.GetCount() ? xState.GetInput(u) : 0u);
    SendToClients(KELTO_MSG_CONTAINER_OVERRIDE_STATE, aucData, sizeof(aucData), true);

    m_pxServerInstance->PostStateChange(nullptr);
    OnPostStateChange();
}

bool Kelto_ServerEntity_Container::ForceInstanceOff(u32 uUniqueID, bool bTellClients)
{
    if (!m_pxServerInstance)
        return false;
    Kelto_ServerContainerInstance* pxInstance = Kelto_ServerContainerInstance::FindInstanceByUniqueID(m_pxServerInstance, uUniqueID);
    if (!pxInstance)
    {
        KELTO_ASSERTF(false, "Failed to find container instance (uid=0x%x) for entity %u", uUniqueID, GetGuid());
        return false;
    }
    // A false answer ends the call before the message and the counter, so clients are told, and
    // the count grows, only for a call that took effect.
    if (!pxInstance->ForceOff())
        return false;
    if (bTellClients)
    {
        u8 aucData[4];
        Kelto_Endian_StoreLE32(aucData, uUniqueID);
        SendToClients(KELTO_MSG_CONTAINER_FORCE_INSTANCE_OFF, aucData, sizeof(aucData), true);
    }
    ++m_uNumForcedOffInstanceParam;
    // The counter is kept by hand, so the tree is counted afresh to catch any path that forces an
    // instance off without passing through here.
    KELTO_ASSERT(CalculateNumForcedOffInstanceParam() == m_uNumForcedOffInstanceParam,
                 "Error: mismatch in number of forced off instances!");
    RefreshAttachedConstraints();
    return true;
}

u32 Kelto_ServerEntity_Container::CalculateNumForcedOffInstanceParam() const
{
    if (!m_pxServerInstance)
        return 0;
    // Sets no filter of its own, unlike KindVisitor, because an instance of any kind can be forced
    // off. The total is computed from the tree on each call and does not touch the stored counter.
    struct Counter : Kelto_ContainerInstanceVisitor
    {
        void Visit(Kelto_ServerContainerInstance& rxInstance) override { m_uCount += rxInstance.IsForcedOff() ? 1 : 0; }
        u32 m_uCount = 0;
    } xCounter;
    Kelto_ServerContainerInstance::VisitTree(m_pxServerInstance, xCounter);
    return xCounter.m_uCount;
}

void Kelto_ServerEntity_Container::SendToClients(u16 usID, const void* pData, u32 uSize, bool bGuaranteed)
{
    // A failed allocation drops the message without a report. Callers get no result back, so
    // whatever they changed on the server stands whether or not the clients hear of it.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, GetClassification(), pData);
    if (!pxMessage)
        return;
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

void Kelto_ServerEntity_Container::Activate()
{
    // The base class activates first, so the brain is told once the entity is active; Deactivate
    // mirrors this by telling the brain first.
    Kelto_Entity_Server::Activate();
    PostToBrain(KELTO_MSG_ACTIVATE);
}

void Kelto_ServerEntity_Container::Deactivate()
{
    // The brain hears of it while the entity still is in its lists.
    PostToBrain(KELTO_MSG_DEACTIVATE);
    Kelto_Entity_Server::Deactivate();
}

void Kelto_ServerEntity_Container::OnActivated()
{
    if (!(m_uFlags & CONTAINER_FLAG_CREATED_ON_CLIENTS))
    {
        // The flag goes up with the first send, so later activations skip this block and the
        // clients are not sent the creation again.
        m_uFlags |= CONTAINER_FLAG_CREATED_ON_CLIENTS;
        SendCreateMessage(KELTO_GUID_UNREGISTERED, false);
        // Raised only across the base call below, so code running inside it can tell that this
        // very activation sent the create message. It must be lowered again afterwards, or a later
        // activation would look the same.
        m_bCreateSentOnActivation = true;
    }
    Kelto_Entity_Server::OnActivated();
    m_bCreateSentOnActivation = false;
    SetAllLinkBlocks(true);
}

void Kelto_ServerEntity_Container::OnDeactivated()
{
    // Constraint data is copied from the client side before the base class deactivates the entity.
    // Play times are left out here, as they are wanted only for the record.
    SyncFromClientSide(false);
    Kelto_Entity_Server::OnDeactivated();
    SetAllLinkBlocks(false);
}

void Kelto_ServerEntity_Container::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Kelto_Entity_Server::ApplyBlueprint(pxBlueprint);
    if (m_pxBrain)
        m_pxBrain->ApplyBlueprint(pxBlueprint);
}

Kelto_EventContextCollection* Kelto_ServerEntity_Container::GetOwnerEventContext()
{
    FillEventContext();
    return &m_xEventContext;
}

void Kelto_ServerEntity_Container::FillEventContext()
{
    // Filled once: the root entry names the tree the entity had then, which it keeps until it shuts down.
    if (!m_xEventContext.IsEmpty())
        return;
    // The typed pointer is used only when AddContext reports success. The last two entries are
    // added without values, so the unique id and the finished animation are not known from this
    // method.
    Kelto_EventContext_ServerContainerEntity* pxEntity = nullptr;
    if (m_xEventContext.AddContext(pxEntity))
        pxEntity->SetGuid(GetGuid());
    Kelto_EventContext_ServerContainerInstanceRoot* pxRoot = nullptr;
    if (m_xEventContext.AddContext(pxRoot))
        pxRoot->SetInstance(m_pxServerInstance);
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    m_xEventContext.AddContext(pxID);
    Kelto_EventContext_ContainerMeshAnimFinished* pxFinished = nullptr;
    m_xEventContext.AddContext(pxFinished);
}

bool Kelto_ServerEntity_Container::SetPartLinkBlocks(Kelto_ServerContainerInstance& rxInstance, bool bBlock)
{
    return SetPartLinkBlocks(rxInstance.GetUniqueID(), rxInstance.GetDefinition(), bBlock);
}

void Kelto_ServerEntity_Container::OnPostStateChange()
{
    RefreshAttachedConstraints();
}

// ---------------------------------------------------------------------------
// The instance tree

Kelto_ServerContainerInstance_Collection* Kelto_ServerEntity_Container::GetOrCreateServerInstance(bool bApplyInputs)
{
    // A changed container hash makes the old tree useless, so it is released and rebuilt; a
    // matching tree is returned as it is, without applying the inputs again. Releasing also
    // discards the initial velocities, so changing the hash on a live entity loses them.
    if (m_pxServerInstance && m_pxServerInstance->GetContainerHash() != m_uContainerHash)
        ReleaseServerInstance();
    if (m_pxServerInstance)
        return m_pxServerInstance;
    KELTO_ASSERTF(Kelto_Container_System::GetSet().GetNumResources() > 0, "Failed to create server instance");
    Kelto_ServerContainerInstance* pxRoot =
        Kelto_Container_System::CreateServerInstance(m_uContainerHash, &m_xInstanceContext, nullptr);
    if (!pxRoot)
        return nullptr;
    // Only a collection can stand at the root: it holds the state machine the inputs drive.
    if (pxRoot->GetClassification() != KeltoContainerClass_Collection)
    {
        KELTO_ASSERT(false, "Wrong container classification");
        Kelto_Container_System::DestroyServerInstance(pxRoot);
        return nullptr;
    }
    // The member is set before Initialise runs, so code reached from there through the entity
    // already finds its root. The root's unique id is 0.
    m_pxServerInstance = static_cast<Kelto_ServerContainerInstance_Collection*>(pxRoot);
    m_pxServerInstance->SetUniqueID(0);
    Kelto_ServerContainerInstance_InitContext xInit;
    xInit.m_pxEntity = this;
    xInit.m_uGuid = GetGuid();
    m_pxServerInstance->Initialise(nullptr, xInit);

    const Kelto_Container* pxDefinition = Kelto_Container_System::FindContainer(m_uContainerHash);
    if (!pxDefinition)
        KELTO_ASSERTF(false, "Container (0x%08x) not found.", m_uContainerHash);
    else if (pxDefinition->GetClassification() != KeltoContainerClass_Collection)
        KELTO_ASSERT(false, "Wrong container classification");
    else
    {
        // Fits the input state to the definition. With one stored input and a definition of three,
        // inputs 1 and 2 are set to 0 and the count becomes 3; with four stored and a definition
        // of two, the loop does nothing and the count drops to 2.
        const u32 uNumInputs = pxDefinition->GetNumInputs();
        for (u32 u = m_xInputState.GetCount(); u < uNumInputs && u < uKELTO_MAX_NUM_CONTAINER_INPUTS; ++u)
            m_xInputState.SetInput(u, 0);
        m_xInputState.SetCount(uNumInputs);
    }
    // ReadRecordBody passes false, because the saved instance data has to be read into the tree
    // before the inputs drive it.
    if (bApplyInputs)
        m_pxServerInstance->SetInputState(m_xInputState, nullptr);
    // Initialise fills the context while it walks the tree, so these totals are valid only after
    // that call.
    m_uNumFloatParamTotal = xInit.m_uNumFloatParam;
    if (xInit.m_uNumHealthParts > 0)
        m_uFlags |= CONTAINER_FLAG_HAS_HEALTH_PARTS;
    else
    {
        // With no health parts the answer is settled: no live health, and that result is marked
        // valid. It stays valid, since the input changes clear the mark only on containers that
        // have health parts.
        m_uFlags &= ~CONTAINER_FLAG_HAS_HEALTH_PARTS;
        m_uFlags &= ~CONTAINER_FLAG_HAS_LIVE_HEALTH;
        m_uFlags |= CONTAINER_FLAG_LIVE_HEALTH_VALID;
    }
    return m_pxServerInstance;
}

void Kelto_ServerEntity_Container::ReleaseServerInstance()
{
    // The member is nulled before the tree is destroyed, so anything that looks back at the entity
    // during destruction finds no tree and not a dying one.
    Kelto_ServerContainerInstance_Collection* pxRoot = m_pxServerInstance;
    m_pxServerInstance = nullptr;
    Kelto_Container_System::DestroyServerInstance(pxRoot);
    m_uNumPhysicsParam = 0;
    delete m_pxInitialVelocities;
    m_pxInitialVelocities = nullptr;
}

void Kelto_ServerEntity_Container::SetInitialVelocities(const Kelto_Vector_3& xLinear, const Kelto_Vector_3& xAngular)
{
    // A second call overwrites the existing block. If the allocation fails the entity simply has
    // no initial velocities, and the spawn goes on.
    if (!m_pxInitialVelocities)
        m_pxInitialVelocities = KELTO_NEW InitialVelocities;
    if (!m_pxInitialVelocities)
        return;
    m_pxInitialVelocities->m_xLinear = xLinear;
    m_pxInitialVelocities->m_xAngular = xAngular;
}

bool Kelto_ServerEntity_Container::GetClientPhysicsEntries(
    std::vector<Kelto_ServerEntity_Container_ClientSide::PhysicsEntry>& raxEntries) const
{
    // A block register for this guid takes precedence and counts as an answer even if it holds no
    // blocks; the client side is asked only when there is none. Entries are appended, so the
    // caller passes an empty list if it wants these alone.
    if (const Kelto_ContainerPhysicsBlockRegister* pxBlocks = Kelto_ContainerPhysicsBlockRegister::FindByOwnerGUID(GetGuid()))
    {
        pxBlocks->ForEach([&](const Kelto_ContainerPhysicsBlock& xBlock) {
            Kelto_ServerEntity_Container_ClientSide::PhysicsEntry xEntry;
            xEntry.m_uUniqueID = xBlock.GetUniqueID();
            xEntry.m_pxPhysics = xBlock.GetPhysics();
            raxEntries.push_back(xEntry);
        });
        return true;
    }
    Kelto_ServerEntity_Container_ClientSide* pxClientSide = Kelto_ServerEntity_Container_ClientSide::Get();
    return pxClientSide && pxClientSide->GetPhysicsEntries(GetGuid(), raxEntries);
}

void Kelto_ServerEntity_Container::ScanPhysics(bool bForce)
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    // Unforced calls scan at most once per frame. ReadRecordBody stores the current frame number,
    // so after a load such calls do nothing until the next frame.
    if (!bForce && m_uLastPhysicsScanFrame == uFrame)
        return;
    m_uLastPhysicsScanFrame = uFrame;
    // Cleared before the entries are fetched, so an entity without client physics ends up as not
    // moving with no dynamic bodies, and does not keep last time's result.
    m_uFlags &= ~CONTAINER_FLAG_PHYSICS_MOVING;
    m_uNumDynamicPhysicsObjects = 0;
    std::vector<Kelto_ServerEntity_Container_ClientSide::PhysicsEntry> axEntries;
    if (!GetClientPhysicsEntries(axEntries))
        return;
    for (const Kelto_ServerEntity_Container_ClientSide::PhysicsEntry& xEntry : axEntries)
    {
        Kelto_Physics_Object* pxPhysics = xEntry.m_pxPhysics;
        if (!pxPhysics)
            continue;
        Kelto_ServerContainerInstance* pxInstance =
            m_pxServerInstance ? Kelto_ServerContainerInstance::FindInstanceByUniqueID(m_pxServerInstance, xEntry.m_uUniqueID)
                               : nullptr;
        if (!pxInstance)
            KELTO_ASSERT(false, "Couldn't find container server instance to store physics data.");
        else if (pxInstance->StorePhysicsParam(pxPhysics))
            ++m_uNumPhysicsParam;
        // Counted even when no server instance matched above. A sleeping body counts as dynamic
        // but not as moving, so it keeps the entity updating without claiming periodic client
        // updates.
        if (!IsFixed(*pxPhysics))
        {
            if (!pxPhysics->IsAsleep())
                m_uFlags |= CONTAINER_FLAG_PHYSICS_MOVING;
            ++m_uNumDynamicPhysicsObjects;
        }
    }
    // Update settles the listing itself at its end. A scan called from elsewhere may find dynamic
    // bodies on an entity that is not updating, and without this step nothing would start its
    // updates.
    if (!IsInUpdatableList())
        UpdateUpdatableState();
}

// The forced scan comes first because the decisions below rest on its flags. Membership of the
// updatable list is settled last, after each of the conditions it depends on may have changed.
void Kelto_ServerEntity_Container::Update()
{
    Kelto_Entity_Server::Update();
    ScanPhysics(true);
    if (m_uFlags & CONTAINER_FLAG_DROP_INITIAL_VELOCITIES)
    {
        m_uFlags &= ~CONTAINER_FLAG_DROP_INITIAL_VELOCITIES;
        delete m_pxInitialVelocities;
        m_pxInitialVelocities = nullptr;
    }
    // The flag mirrors membership of the periodic list, so the list is touched only when movement
    // starts or stops and not on each update.
    const bool bMoving = (m_uFlags & CONTAINER_FLAG_PHYSICS_MOVING) != 0;
    const bool bListed = (m_uFlags & CONTAINER_FLAG_IN_PERIODIC_LIST) != 0;
    if (bMoving && !bListed)
    {
        AddToPeriodicClientUpdateList(true);
        m_uFlags |= CONTAINER_FLAG_IN_PERIODIC_LIST;
    }
    else if (!bMoving && bListed)
    {
        RemoveFromPeriodicClientUpdateList();
        m_uFlags &= ~CONTAINER_FLAG_IN_PERIODIC_LIST;
    }
    if (m_fDestructionTime > 0.0f && Kelto_Timers::GetGameTime() > m_fDestructionTime)
    {
        // Reset before the event fires, so the deadline cannot trigger a second time on a later
        // update.
        m_fDestructionTime = -1.0f;
        FireEvent(EVENT_DESTRUCTION_TIME);
        Destroy();
    }
    UpdateUpdatableState();
}

void Kelto_ServerEntity_Container::UpdateUpdatableState()
{
    // Being in the periodic list is itself a reason to keep updating: only Update takes the entity
    // off that list, so stopping as soon as the last dynamic body vanished would leave it there.
    const bool bNeeded = m_uNumDynamicPhysicsObjects > 0 ||
                         (m_uFlags & (CONTAINER_FLAG_DROP_INITIAL_VELOCITIES | CONTAINER_FLAG_IN_PERIODIC_LIST)) != 0 ||
                         m_fDestructionTime > 0.0f;
    if (bNeeded != IsInUpdatableList())
        SetUpdatesDisabled(!bNeeded);
}

void Kelto_ServerEntity_Container::SetDestructionTime(f32 fSeconds)
{
    // Stores an absolute time: 2.5 seconds asked for at game time 10 gives 12.5, and the first
    // update past that destroys the entity. A negative argument cancels the deadline. The listing
    // is refreshed at once, since an idle entity would otherwise never reach the check.
    m_fDestructionTime = fSeconds < 0.0f ? -1.0f : Kelto_Timers::GetGameTime() + fSeconds;
    UpdateUpdatableState();
}

void Kelto_ServerEntity_Container::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation, bool bTeleport)
{
    // The base pose is stored first and stands whatever follows. With bTeleport false the clients
    // get no message from here, and a failed allocation does not undo the move.
    m_xBasePosition = xPosition;
    m_xBaseOrientation = xOrientation;
    if (!bTeleport)
        return;
    u8 aucData[uTELEPORT_BYTES];
    // Position x, y, z and then orientation x, y, z, w, each four bytes in little-endian order, so
    // w starts at byte 24. The receiver must read them in this order.
    const f32 af[7] = {xPosition.x, xPosition.y, xPosition.z, xOrientation.x, xOrientation.y, xOrientation.z,
                       xOrientation.w};
    for (u32 u = 0; u < 7; ++u)
        Kelto_Endian_StoreLEF32(aucData + 4 * u, af[u]);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSGID_TELEPORT, sizeof(aucData), GetClassification(), aucData);
    if (!pxMessage)
    {
        KELTO_ASSERTF(false, "Failed to create teleport message. Guid %u", GetGuid());
        return;
    }
    pxMessage->SetGuaranteedDelivery(true);
    pxMessage->SetFromGuid(GetGuid());
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

void Kelto_ServerEntity_Container::SetExternalControl(bool bOn)
{
    // A request for the state already in force ends here, so repeated enable messages are not
    // passed on to the clients again.
    if (bOn == IsUnderExternalControl())
        return;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(
        bOn ? KELTO_MSG_CONTAINER_ENABLE_EXTERNAL_CONTROL : KELTO_MSG_CONTAINER_DISABLE_EXTERNAL_CONTROL, 0,
        GetClassification(), nullptr);
    if (pxMessage)
    {
        pxMessage->SetGuaranteedDelivery(true);
        pxMessage->SetFromGuid(GetGuid());
        SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
    }
    // The flag changes even if no message could be allocated, so the server acts on the request in
    // any case.
    if (bOn)
        m_uFlags |= CONTAINER_FLAG_EXTERNAL_CONTROL;
    else
        m_uFlags &= ~CONTAINER_FLAG_EXTERNAL_CONTROL;
}

// The server's copies of what only the client side knows: the animated meshes' play times (for the
// record) and the constraints' strengths and frames.
void Kelto_ServerEntity_Container::SyncFromClientSide(bool bAnimationTimes)
{
    Kelto_ServerEntity_Container_ClientSide* pxClientSide = Kelto_ServerEntity_Container_ClientSide::Get();
    if (!m_pxServerInstance || !pxClientSide)
        return;
    if (bAnimationTimes)
    {
        KindVisitor xMeshes(Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_Mesh));
        Kelto_ServerContainerInstance::VisitTree(m_pxServerInstance, xMeshes);
        for (Kelto_ServerContainerInstance* pxInstance : xMeshes.m_apxFound)
        {
            // Only animated meshes for which the client side knows a time are updated; the others
            // keep the time they had.
            Kelto_ServerContainerInstance_Mesh* pxMesh = dynamic_cast<Kelto_ServerContainerInstance_Mesh*>(pxInstance);
            f32 fTime = 0.0f;
            if (pxMesh && pxMesh->IsAnimated() && pxClientSide->GetMeshAnimationTime(GetGuid(), pxMesh->GetUniqueID(), fTime))
                pxMesh->SetAnimationTime(fTime);
        }
    }
    // Constraints are visited through the instance context and not from the tree root as the
    // meshes are. Both kinds share the constraint base class, which is what permits the single
    // cast below.
    KindVisitor xConstraints(Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_TwoBodyConstraint) |
                             Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_OneBodyConstraint));
    Kelto_ServerContainerInstance::VisitConstraints(m_xInstanceContext, xConstraints);
    for (Kelto_ServerContainerInstance* pxInstance : xConstraints.m_apxFound)
    {
        Kelto_ServerContainerInstance_Constraint* pxConstraint =
            static_cast<Kelto_ServerContainerInstance_Constraint*>(pxInstance);
        pxConstraint->SyncFromClientInstance(pxClientSide->FindClientInstance(GetGuid(), pxConstraint->GetUniqueID()));
    }
}

// ---------------------------------------------------------------------------
// Properties and debug output

bool Kelto_ServerEntity_Container::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    // The brain is asked first, so it can answer for any id, even the position and orientation
    // below. The base class is reached only when neither knows the property.
    if (m_pxBrain && m_pxBrain->GetProperty(uPropertyID, rxOut, xArgument))
        return true;
    Kelto_Matrix_3x3 xMatrix;
    // The columns serve as axes: column 0 is right, column 1 is up and column 2 is forward.
    // EnumerateProperties uses the same mapping.
    m_xBaseOrientation.ToMatrix(xMatrix);
    switch (uPropertyID)
    {
    case PROPERTY_POSITION:
        rxOut = Kelto_Any_Type(m_xBasePosition);
        return true;
    case PROPERTY_ORIENTATION:
        rxOut = Kelto_Any_Type(m_xBaseOrientation);
        return true;
    case PROPERTY_FORWARD:
        rxOut = Kelto_Any_Type(xMatrix.GetColumn2());
        return true;
    case PROPERTY_UP:
        // Read, the up vector points the other way from the one listed: level expressions rely on it.
        rxOut = Kelto_Any_Type(-xMatrix.GetColumn1());
        return true;
    case PROPERTY_RIGHT:
        rxOut = Kelto_Any_Type(xMatrix.GetColumn0());
        return true;
    default:
        return Kelto_Entity_Server::GetProperty(uPropertyID, rxOut, xArgument);
    }
}

void Kelto_ServerEntity_Container::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_Entity_Server::EnumerateProperties(rxSink);
    Kelto_Matrix_3x3 xMatrix;
    m_xBaseOrientation.ToMatrix(xMatrix);
    rxSink.AddProperty(PROPERTY_POSITION, Kelto_Any_Type(m_xBasePosition), PROPERTY_KIND_ARGUMENT, ACCESS_READ_ONLY,
                       "Position", "The base position of this container.");
    rxSink.AddProperty(PROPERTY_ORIENTATION, Kelto_Any_Type(m_xBaseOrientation), PROPERTY_KIND_ARGUMENT,
                       ACCESS_READ_ONLY, "Orientation", "The base orientation of this container.");
    rxSink.AddProperty(PROPERTY_FORWARD, Kelto_Any_Type(xMatrix.GetColumn2()), PROPERTY_KIND_ARGUMENT, ACCESS_READ_ONLY,
                       "Forward Vector", "The base forward vector of this container.");
    rxSink.AddProperty(PROPERTY_UP, Kelto_Any_Type(xMatrix.GetColumn1()), PROPERTY_KIND_ARGUMENT, ACCESS_READ_ONLY,
                       "Up Vector", "The base up vector of this container.");
    rxSink.AddProperty(PROPERTY_RIGHT, Kelto_Any_Type(xMatrix.GetColumn0()), PROPERTY_KIND_ARGUMENT, ACCESS_READ_ONLY,
                       "Right Vector", "The base right vector of this container.");
}

void Kelto_ServerEntity_Container::RenderDebugInfo()
{
    const u32 uWHITE = 0xFFFFFFFFu;
    const f32 fDEBUG_CHAR_WIDTH = 8.0f;
    const f32 fDEBUG_LINE_HEIGHT = 14.0f;
    Kelto_Entity_Server::RenderDebugInfo();
    char ac[128];
    // Every container gets this one-line summary; snprintf cuts it to the buffer if it grows too
    // long. The full tree is printed only for the entity whose guid is selected in the container
    // system, since it takes many lines.
    std::snprintf(ac, sizeof(ac), "%d: Server-Container (%d PB, %d dynamic) (WP: %u links, %d blocked)", (int)GetGuid(),
                  (int)m_uNumPhysicsParam, (int)m_uNumDynamicPhysicsObjects, (unsigned)m_xLinkBlocks.GetSize(),
                  (int)m_iNumAppliedLinkBlocks);
    Kelto_ContainerDebugText::PrintWorld(m_xBasePosition, uWHITE, ac);
    if (GetGuid() == Kelto_Container_System::GetRenderServerEntityGuid())
    {
        Kelto_ContainerDebugCursor xCursor;
        xCursor.m_fX = fDEBUG_CHAR_WIDTH;
        xCursor.m_fY = fDEBUG_LINE_HEIGHT;
        std::snprintf(ac, sizeof(ac), "Kelto_ServerEntity_Container (GUID %d)", (int)GetGuid());
        Kelto_ContainerDebugText::Print(xCursor.m_fX, xCursor.m_fY, uWHITE, ac);
        xCursor.m_fY += fDEBUG_LINE_HEIGHT;
        xCursor.m_fX += 2.0f * fDEBUG_CHAR_WIDTH;
        if (m_pxServerInstance)
            m_pxServerInstance->DebugRender(0, xCursor);
    }
    if (m_pxBrain)
        m_pxBrain->RenderDebug();
}

void Kelto_ServerEntity_Container::DoRenderDebugInfo()
{
    for (Kelto_HashedList_It<Kelto_ServerEntity_Container> xIt(GetList(), false); !xIt.IsFinished(); xIt.Next())
        xIt.GetCurrent()->RenderDebugInfo();
}

void Kelto_ServerEntity_Container::DoRenderAIControlledDebugInfo()
{
    for (Kelto_HashedList_It<Kelto_ServerEntity_Container> xIt(GetList(), true); !xIt.IsFinished(); xIt.Next())
        if (xIt.GetCurrent()->GetBrain())
            xIt.GetCurrent()->RenderDebugInfo();
}

// ---------------------------------------------------------------------------
// The record

void Kelto_ServerEntity_Container::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // A record newer than this reader is refused before anything is stored, so the entity keeps
    // its state, and the stream is left just after the version number.
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for container entity", (int)uVersion);
        return;
    }
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    ReadRecordBody(xStream, uVersion);
}

// Fields appear in stream order, which is not version order: the link blocks of version 10 come
// before the instance data of version 3. A version 3 record, for instance, holds hash, pose, one
// input, legacy pairs and instance data. On false the rest of the record has been skipped, while
// the fields read up to then stay in force.
bool Kelto_ServerEntity_Container::ReadRecordBody(Kelto_Chunk_Stream& xStream, u32 uVersion)
{
    const u32 uGuid = GetGuid();
    xStream >> m_uContainerHash >> m_xBasePosition >> m_xBaseOrientation;
    if (uVersion >= 6)
    {
        u32 uCount = 0;
        xStream >> uCount;
        if (!CountFits(xStream, uCount, 4, "state inputs", uGuid))
        {
            SkipRest(xStream);
            return false;
        }
        u32 uKept = uCount;
        // A count out of range is clamped, not refused: 0 is kept as one input, and anything above
        // the maximum as the maximum. The loop below still reads as many values as the record
        // holds, dropping the surplus, so the next field is found in its place.
        if (uCount < 1 || uCount > uKELTO_MAX_NUM_CONTAINER_INPUTS)
        {
            KELTO_ASSERTF(false, "Invalid number of state inputs (%u)", uCount);
            uKept = uCount < 1 ? 1 : uKELTO_MAX_NUM_CONTAINER_INPUTS;
        }
        Kelto_Container_InputState xInputs;
        xInputs.SetCount(uKept);
        for (u32 u = 0; u < uCount; ++u)
        {
            u32 uValue = 0;
            xStream >> uValue;
            if (u < uKept)
                xInputs.SetInput(u, uValue);
        }
        m_xInputState = xInputs;
    }
    else if (uVersion >= 1)
    {
        u32 uInput = 0;
        xStream >> uInput;
        m_xInputState = Kelto_Container_InputState(uInput);
    }
    if (uVersion == 2 || uVersion == 3)
    {
        s32 iPairs = 0;
        xStream >> iPairs;
        // The sign is tested before the cast, which would turn -1 into an enormous unsigned count.
        // In the skip further down the 32-bit product cannot overflow, because CountFits has shown
        // it to be no more than the bytes left.
        if (iPairs < 0 || !CountFits(xStream, (u64)iPairs, uLEGACY_PAIR_BYTES, "legacy pairs", uGuid))
        {
            KELTO_ASSERTF(iPairs >= 0, "Container entity %u: %d legacy pairs", uGuid, iPairs);
            SkipRest(xStream);
            return false;
        }
        xStream.SkipBytes((u32)iPairs * uLEGACY_PAIR_BYTES);
    }
    if (uVersion >= 10 && !ReadLinkBlocks(xStream))
    {
        SkipRest(xStream);
        return false;
    }
    if (uVersion >= 3)
    {
        Kelto_ServerContainerInstance_Collection* pxRoot = GetOrCreateServerInstance(false);
        // Zeroed before the instance data is read, so that totals from before the load are not
        // added to those of the record.
        m_uNumPhysicsParam = 0;
        m_uNumOverrideStatesToSend = 0;
        m_uNumSharedMeshCachedData = 0;
        Kelto_ServerContainerInstance::ReadInstanceData(xStream, pxRoot, this);
        if (pxRoot)
            pxRoot->SetInputState(m_xInputState, nullptr);
    }
    m_uLastPhysicsScanFrame = Kelto_Timers::GetFrameNumber();
    if (uVersion >= 5)
    {
        u32 uPairs = 0;
        xStream >> uPairs;
        if (!CountFits(xStream, uPairs, uIGNORED_PAIR_BYTES, "ignored pairs", uGuid))
        {
            SkipRest(xStream);
            return false;
        }
        xStream.SkipBytes(uPairs * uIGNORED_PAIR_BYTES);
    }
    if (uVersion >= 7)
        xStream >> m_xPlaneNormal >> m_xPlanePoint;
    if (uVersion >= 8)
    {
        bool bHasBrain = false;
        xStream >> bHasBrain;
        if (bHasBrain)
        {
            // A brain that exists already is reused and reads the record over its state. A record
            // without a brain removes one the entity had, so the entity always ends as the record
            // says.
            if (!m_pxBrain)
                CreateAndInitialiseBrain();
            if (!m_pxBrain)
            {
                KELTO_ASSERT(false,
                             "Kelto_ServerEntity_Container::ReadFromChunkStream - no brain - we will not read all of our chunk data");
                SkipRest(xStream);
                return false;
            }
            m_pxBrain->ReadFromChunkStream(xStream);
            // What follows a brain record read only in part cannot be found: it is not taken from brain bytes.
            if (!m_pxBrain->WasSavedStateReadWhole())
            {
                KELTO_ASSERTF(false,
                              "Kelto_ServerEntity_Container::ReadFromChunkStream - the brain record of container %u was "
                              "not read whole; the rest of the record is skipped",
                              uGuid);
                SkipRest(xStream);
                return false;
            }
        }
        else
            DestroyBrain();
    }
    // These defaults stand when the record is too old to carry the bits. All three flags are then
    // rebuilt, so loading an old record clears what the entity had set before.
    bool bExternal = false;
    bool bClientA = false;
    bool bClientB = false;
    if (uVersion >= 9)
        xStream >> bExternal;
    if (uVersion >= 11)
        xStream >> bClientA >> bClientB;
    m_uFlags &= ~(CONTAINER_FLAG_EXTERNAL_CONTROL | CONTAINER_FLAG_CLIENT_A | CONTAINER_FLAG_CLIENT_B);
    m_uFlags |= (bExternal ? CONTAINER_FLAG_EXTERNAL_CONTROL : 0u) | (bClientA ? CONTAINER_FLAG_CLIENT_A : 0u) |
                (bClientB ? CONTAINER_FLAG_CLIENT_B : 0u);
    return true;
}

// Must write what ReadRecordBody expects for the current version, in the same order. A new field
// needs a higher version number and a matching version test in the reader, or older records would
// be read out of step.
void Kelto_ServerEntity_Container::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Comes first so that the play times and constraint values written below are the client side's
    // current ones.
    SyncFromClientSide(true);
    xStream << uCHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    xStream << m_uContainerHash << m_xBasePosition << m_xBaseOrientation;
    m_xInputState.WriteToChunkStream(xStream);
    WriteLinkBlocks(xStream);
    Kelto_ServerContainerInstance::WriteInstanceData(xStream, m_pxServerInstance);
    // The count of ignored pairs. It has to be written even though nothing follows it, since the
    // reader looks for it before the plane.
    xStream << 0u;
    xStream << m_xPlaneNormal << m_xPlanePoint;
    const bool bHasBrain = (m_uFlags & CONTAINER_FLAG_HAS_BRAIN) != 0;
    xStream << bHasBrain;
    if (bHasBrain)
    {
        if (m_pxBrain)
            m_pxBrain->WriteToChunkStream(xStream);
        else
            KELTO_ASSERTF(false, "Kelto_ServerEntity_Container::WriteToChunkStream - we must have a brain at this point. Guid %u",
                          GetGuid());
    }
    xStream << ((m_uFlags & CONTAINER_FLAG_EXTERNAL_CONTROL) != 0) << ((m_uFlags & CONTAINER_FLAG_CLIENT_A) != 0)
            << ((m_uFlags & CONTAINER_FLAG_CLIENT_B) != 0);
}

// Replaces the list with the one in the record. On false the caller has to skip the rest, because
// where the list ends in the stream is no longer known.
bool Kelto_ServerEntity_Container::ReadLinkBlocks(Kelto_Chunk_Stream& xStream)
{
    // The blocks of the list read before are applied by no one now.
    m_xLinkBlocks.Clear();
    u32 uListVersion = 0;
    xStream >> uListVersion;
    if (uListVersion != uLINK_BLOCK_LIST_VERSION)
    {
        KELTO_ASSERT(false, "Unexpected chunk-version found when reading collection");
        return false;
    }
    u32 uCount = 0;
    xStream >> uCount;
    if (!CountFits(xStream, uCount, Kelto_Container_LinkBlock::uSTREAM_SIZE, "link blocks", GetGuid()))
        return false;
    // Room for the whole list is made once, after the count has been checked against the bytes
    // left, so a damaged count cannot ask for a huge allocation.
    if (!m_xLinkBlocks.Reserve(uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_Container_LinkBlock xBlock;
        xStream >> xBlock.m_uUniqueID >> xBlock.m_usWaypointID >> xBlock.m_usLinkIndex;
        // Goes through the sorted insert and not a plain append, so the order that LowerBound
        // needs holds even if the record is unsorted, and repeated links collapse into one.
        InsertLinkBlock(xBlock);
    }
    return true;
}

void Kelto_ServerEntity_Container::WriteLinkBlocks(Kelto_Chunk_Stream& xStream) const
{
    xStream << uLINK_BLOCK_LIST_VERSION << m_xLinkBlocks.GetSize();
    // The applied bit is not written: it describes the running session, and a loaded list starts
    // out unapplied.
    for (u32 u = 0; u < m_xLinkBlocks.GetSize(); ++u)
        xStream << m_xLinkBlocks[u].m_uUniqueID << m_xLinkBlocks[u].m_usWaypointID << m_xLinkBlocks[u].m_usLinkIndex;
}

void Kelto_ServerEntity_Container::InsertLinkBlock(const Kelto_Container_LinkBlock& xBlock)
{
    // Keeps the list sorted and free of duplicates. A link already present is left as it is,
    // together with its applied bit.
    const u32 uAt = LowerBound(m_xLinkBlocks, xBlock);
    if (uAt < m_xLinkBlocks.GetSize() && m_xLinkBlocks[uAt].IsSameLink(xBlock))
        return;
    // A full list grows by one entry; if that fails the block is dropped and the list stays as it
    // was.
    if (m_xLinkBlocks.GetSize() == m_xLinkBlocks.GetCapacity() && !m_xLinkBlocks.Reserve(m_xLinkBlocks.GetSize() + 1))
        return;
    m_xLinkBlocks.Insert(uAt, xBlock);
}

u32 Kelto_ServerEntity_Container::FindFirstLinkBlock(u32 uUniqueID) const
{
    // Searches with only the unique id set, so it lands on the first block of that instance as
    // long as the key's other fields sort before any real link. When the instance has no blocks,
    // the result is where one would go, possibly the list size, so the caller must check both the
    // bounds and the id.
    Kelto_Container_LinkBlock xKey;
    xKey.m_uUniqueID = uUniqueID;
    return LowerBound(m_xLinkBlocks, xKey);
}

// ---------------------------------------------------------------------------
// The brain

void Kelto_ServerEntity_Container::CreateAndInitialiseBrain()
{
    if (m_pxBrain)
    {
        KELTO_ASSERTF(false, "Kelto_ServerEntity_Container::CreateAndInitialiseBrain - we already have a brain. Guid %u",
                      GetGuid());
        m_uFlags |= CONTAINER_FLAG_HAS_BRAIN;
        return;
    }
    // Pointer and flag are in place before Initialise runs, so anything it calls on the entity
    // already sees the brain. If creation fails the flag is lowered, and the writer then records
    // no brain.
    m_pxBrain = CreateBrain();
    if (m_pxBrain)
    {
        m_uFlags |= CONTAINER_FLAG_HAS_BRAIN;
        m_pxBrain->Initialise();
    }
    else
        m_uFlags &= ~CONTAINER_FLAG_HAS_BRAIN;
}

Vesk_Brain* Kelto_ServerEntity_Container::CreateBrain()
{
    // The interface is created first because the brain is constructed with a pointer to it. Both
    // allocations report failure as null, which the caller treats as having no brain.
    m_pxBrainInterface = new (std::nothrow) Kelto_Container_BrainOwner(this);
    if (!m_pxBrainInterface)
        return nullptr;
    return new (std::nothrow) Vesk_Brain(m_pxBrainInterface);
}

void Kelto_ServerEntity_Container::DestroyBrain()
{
    // The brain goes before the interface it points to. The interface is deleted outside this test
    // because it can exist alone, when the brain's own allocation failed. With neither present the
    // method only lowers the flag, so it can be called repeatedly.
    if (m_pxBrain)
    {
        m_pxBrain->Shutdown();
        DeleteBrain(m_pxBrain);
        m_pxBrain = nullptr;
    }
    delete m_pxBrainInterface;
    m_pxBrainInterface = nullptr;
    m_uFlags &= ~CONTAINER_FLAG_HAS_BRAIN;
}

void Kelto_ServerEntity_Container::DeleteBrain(Vesk_Brain* pxBrain)
{
    delete pxBrain;
}

void Kelto_ServerEntity_Container::PostToBrain(u16 usMessageID)
{
    if (!m_pxBrain)
        return;
    // The message is handed straight to the brain and never sent, so this method frees it itself.
    // Sender and receiver are both this entity.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usMessageID, 0, 0, nullptr);
    if (!pxMessage)
        return;
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetToGuid(GetGuid());
    m_pxBrain->PostMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

void Kelto_ServerEntity_Container::SetBrainPaused(bool bPaused)
{
    if (!m_pxBrain)
        return;
    // The pause value sits at byte 4, after four zero bytes; bytes 4 to 7 read as a little-endian
    // 32-bit number give 1 or 0. Delivery and freeing work as in PostToBrain, which cannot be used
    // here because it sends no payload.
    u8 aucData[8] = {0, 0, 0, 0, static_cast<u8>(bPaused ? 1 : 0), 0, 0, 0};
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_SET_PAUSED, sizeof(aucData), 0, aucData);
    if (!pxMessage)
        return;
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetToGuid(GetGuid());
    m_pxBrain->PostMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}
