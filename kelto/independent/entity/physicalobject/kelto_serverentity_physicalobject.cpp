/*
 * Runs the server half of a physical object: it owns a physics body, an optional brain, a health
 * value, a link to a parent object and the AI waypoint links the object blocks. Messages arrive in
 * HandleMessage, which changes that state and passes on or builds the messages that bring the
 * client entities into step. Update follows the parent's placement and delivers an animation
 * message held back until the client half exists. Objects are found through a registry by GUID,
 * which the constructor joins and the destructor leaves. The client record and the save block are
 * both positional, so Serialise must agree with the field registration, and WriteToChunkStream
 * with ReadFromChunkStream.
 */
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"

#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_brainowner.h"
#include "kelto/independent/entity/locations/spawncontroller/kelto_servernode_spawncontroller.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/vesk/core/vesk_brain.h"

namespace
{
// How the health field is packed for the clients; RegisterClientUpdateFields passes these values
// on. With the defaults, 8 bits give 256 codes for the range 0 to 255, enough for one code per
// whole point of health.
struct HealthCompression
{
    u32 uBits = 8;
    f32 fMin = 0.0f;
    f32 fMax = 255.0f;
    f32 fThreshold = 1.0f;
};

// State shared by the whole class: the registry of live objects, the two replaceable lookups and
// the health packing. A null hook means the built-in lookup is used.
struct PhysicalObjectStatics
{
    Kelto_HashedList<Kelto_ServerEntity_PhysicalObject> xRegistry{10};
    Kelto_ServerEntity_PhysicalObject::CollisionObjectHook pfnCollisionHook = nullptr;
    Kelto_ServerEntity_PhysicalObject::ClientObjectExistsHook pfnClientObjectExists = nullptr;
    HealthCompression xHealth;
};

// The statics are built on the first call, so an object constructed during static initialisation
// elsewhere still finds a finished registry to join.
PhysicalObjectStatics& S()
{
    static PhysicalObjectStatics s_x;
    return s_x;
}

// Stores the low byte first whatever the host's byte order: 0x11223344 becomes 44 33 22 11. GetU32
// reverses it, so payloads built here can be read by HandleMessage.
void PutU32(u8* p, u32 u)
{
    p[0] = u8(u);
    p[1] = u8(u >> 8);
    p[2] = u8(u >> 16);
    p[3] = u8(u >> 24);
}
// Copies the bit pattern instead of converting the value, so GetF32 gives back exactly the same
// float. memcpy avoids reading a float through an integer pointer.
void PutF32(u8* p, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    PutU32(p, u);
}
// Each byte is widened to u32 before its shift. Left as a u8 it would be promoted to int, and a
// top byte of 0x80 or more shifted by 24 would not fit there.
u32 GetU32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
f32 GetF32(const u8* p)
{
    const u32 u = GetU32(p);
    f32 f;
    std::memcpy(&f, &u, 4);
    return f;
}
Kelto_Vector_3 GetVector(const u8* p) { return Kelto_Vector_3(GetF32(p), GetF32(p + 4), GetF32(p + 8)); }
// Sixteen bytes in the order x, y, z, w, matching PutQuat.
Kelto_Quat GetQuat(const u8* p) { return Kelto_Quat(GetF32(p), GetF32(p + 4), GetF32(p + 8), GetF32(p + 12)); }
void PutVector(u8* p, const Kelto_Vector_3& x)
{
    PutF32(p, x.x);
    PutF32(p + 4, x.y);
    PutF32(p + 8, x.z);
}
void PutQuat(u8* p, const Kelto_Quat& q)
{
    PutF32(p, q.x);
    PutF32(p + 4, q.y);
    PutF32(p + 8, q.z);
    PutF32(p + 12, q.w);
}

// Gives the raw payload without looking at its length. The handlers call CheckDataSize before
// reading at fixed offsets through this pointer.
const u8* MessageBytes(Kelto_Message* pxMessage) { return static_cast<const u8*>(pxMessage->GetConstData()); }

// The message owns a copy of the bytes: it may outlive the caller's buffer on its way out.
Kelto_Message* AllocateWithData(u16 usID, u32 uSize, u16 usClassification, const void* pData)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, usClassification);
    // An empty message skips the copy, so pData may be null when uSize is 0. The result is null
    // when no message could be allocated, and the callers test for that.
    if (pxMessage && uSize)
        std::memcpy(pxMessage->GetData(), pData, uSize);
    return pxMessage;
}
} // namespace

// Writes 80 bytes at fixed offsets, so the buffer must hold at least that many.
// RegisterClientUpdateFields names the same offsets, so a field that moves or changes size here
// must change there too.
void Kelto_PhysicalObject_ClientUpdate::Serialise(u8* pucOut) const
{
    PutQuat(pucOut + 0, m_xOrientation);
    PutVector(pucOut + 16, m_xPosition);
    PutF32(pucOut + 28, m_fHealth);
    // The three IDs land at 32, 36 and 40, which makes 44 the next free offset.
    for (u32 i = 0; i < 3; ++i)
        PutU32(pucOut + 32 + 4 * i, m_auSkinID[i]);
    PutU32(pucOut + 44, m_uAnimID);
    PutU32(pucOut + 48, u32(m_iAnimFlags));
    PutF32(pucOut + 52, m_fAnimTimer);
    PutF32(pucOut + 56, m_fAnimEndTime);
    PutU32(pucOut + 60, m_uPhysicalObjectFlags);
    PutU32(pucOut + 64, m_uParentGuid);
    PutU32(pucOut + 68, m_uParentMarkerHashID);
    PutU32(pucOut + 72, m_uBlueprintHashID);
    // The signed speed goes out as its two's complement bit pattern, low byte first: -100 is
    // 0xFF9C and is stored as 9C FF.
    pucOut[76] = u8(u16(m_sTextureAnimSpeed));
    pucOut[77] = u8(u16(m_sTextureAnimSpeed) >> 8);
    pucOut[78] = m_ucTextureAnimSequence;
    // The spare last byte is written too, because SendClientUpdate passes a buffer it has not
    // cleared.
    pucOut[79] = 0;
}

// ---------------------------------------------------------------------------
// Construction and registry

Kelto_ServerEntity_PhysicalObject::Kelto_ServerEntity_PhysicalObject(u16 usClassification, u32 uGuid, bool)
    : Kelto_Entity_Server(usClassification, uGuid),
      m_pxDynamicObject(nullptr),
      m_uFlags(0),
      m_uNumTriggerEvents(0),
      m_pxTriggerEvents(nullptr),
      m_auSkinID{0, 0, 0},
      m_uAnimID(0),
      m_iAnimFlags(iANIM_FLAGS_DEFAULT),
      m_fAnimTimer(0.0f),
      m_fAnimEndTime(1.0f),
      m_fHealth(1.0f),
      m_fMaxHealth(1.0f),
      m_uCollisionProxyBlueprint(0xFFFFFFFFu),
      m_uParentGuid(KELTO_GUID_UNREGISTERED),
      m_uParentMarkerHashID(0),
      m_iSavedPhysicsType(KELTO_PHYSICS_OBJECT_DYNAMIC),
      m_sTextureAnimSpeed(100),
      m_ucTextureAnimSequence(0),
      m_uNumLinkBlocks(0),
      m_pxLinkBlocks(nullptr),
      m_uStateBits(0),
      m_pxBrain(nullptr),
      m_pxBrainOwner(nullptr),
      m_pxPendingAnimSequenceMessage(nullptr)
{
    // From here FindByGUID can return this object, although it has no body or brain yet and a
    // derived constructor has still to run. Code that looks objects up must cope with that state.
    S().xRegistry.AddToList(this, true);
}

Kelto_ServerEntity_PhysicalObject::~Kelto_ServerEntity_PhysicalObject()
{
    // An object deleted without its shutdown must not stay in the spawned-object registry.
    Kelto_HashedList<Kelto_ServerEntity_PhysicalObject>& rxSpawned = Kelto_ServerNode_SpawnPoint::GetSpawnedObjectList();
    // The entry is compared with this object before removal, so that an entry held by a different
    // object under the same GUID stays in place.
    if (rxSpawned.FindEntity(GetGuid(), false) == this)
        rxSpawned.RemoveFromList(this);
    delete[] m_pxTriggerEvents;
    m_pxTriggerEvents = nullptr;
    // The held message is a copy made by HandleMessage and belongs to this object, so it must be
    // freed here if no client half ever appeared to receive it.
    if (m_pxPendingAnimSequenceMessage)
        Kelto_Network::FreeMessage(m_pxPendingAnimSequenceMessage);
    m_pxPendingAnimSequenceMessage = nullptr;
    // Released in shutdown; a derived class that skipped it must not leak them.
    if (m_pxDynamicObject)
        Kelto_Physics_Object::Destroy(m_pxDynamicObject);
    delete[] m_pxLinkBlocks;
    // The brain goes before its owner, because CreateBrain hands the brain a pointer to that
    // owner.
    if (m_pxBrain)
        DeleteBrain(m_pxBrain);
    delete m_pxBrainOwner;
    if (S().xRegistry.FindEntity(GetGuid(), false) == this)
        S().xRegistry.RemoveFromList(this);
}

// The new object is already registered under its GUID but has no body and no brain;
// SetPhysicsObject and CreateAndInitialiseBrain supply those.
Kelto_Entity_Server* Kelto_ServerEntity_PhysicalObject::Create(u32 uGuid)
{
    Kelto_ServerEntity_PhysicalObject* pxObject =
        KELTO_NEW Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid, true);
    return pxObject;
}

Kelto_ServerEntity_PhysicalObject* Kelto_ServerEntity_PhysicalObject::FindByGUID(u32 uGuid)
{
    // The unregistered GUID stands for "no object", so looking up an unset parent gives null
    // without a search.
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return nullptr;
    return S().xRegistry.FindEntity(uGuid, true);
}

Kelto_HashedList<Kelto_ServerEntity_PhysicalObject>* Kelto_ServerEntity_PhysicalObject::GetRegistry()
{
    return &S().xRegistry;
}

// dynamic_cast answers null for an entity that is not a physical object. It can also go down
// through a virtual base, such as the one the lift class uses, which static_cast cannot.
Kelto_ServerEntity_PhysicalObject* Kelto_ServerEntity_PhysicalObject::FromEntity(Kelto_Entity_Server* pxEntity)
{
    return pxEntity ? dynamic_cast<Kelto_ServerEntity_PhysicalObject*>(pxEntity) : nullptr;
}

// Accepts the class's own ID and whatever the base accepts, so an object also answers to the kinds
// it derives from.
bool Kelto_ServerEntity_PhysicalObject::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_PhysicalObject || Kelto_Entity_Server::IsClassification(usClassification);
}

void Kelto_ServerEntity_PhysicalObject::SetClientObjectExistsHook(ClientObjectExistsHook pfnHook)
{
    S().pfnClientObjectExists = pfnHook;
}

bool Kelto_ServerEntity_PhysicalObject::ClientObjectExists() const
{
    // An installed hook replaces the client lookup outright: its answer is final, including false.
    // Installing null brings the lookup back.
    if (S().pfnClientObjectExists)
        return S().pfnClientObjectExists(GetGuid());
    return Kelto_ClientEntity_PhysicalObject::FindByGUID(GetGuid()) != nullptr;
}

// ---------------------------------------------------------------------------
// Life cycle

void Kelto_ServerEntity_PhysicalObject::PreDestructionShutdown()
{
    // The pointer is cleared straight after the body is destroyed, so the destructor does not
    // destroy it a second time and the calls below see an object without a body.
    if (m_pxDynamicObject)
        Kelto_Physics_Object::Destroy(m_pxDynamicObject);
    m_pxDynamicObject = nullptr;
    // The links are released while the list naming them still exists. Once the array is deleted
    // nothing here records which links this object held.
    SetLinksBlocked(false);
    delete[] m_pxLinkBlocks;
    m_pxLinkBlocks = nullptr;
    m_uNumLinkBlocks = 0;
    DestroyBrain();
    // False says that the object is being removed, not killed. If it has already left the
    // spawned-object list, for instance at its death, nothing is reported again.
    LeaveSpawnersInPlayLists(false);
    Kelto_Entity_Server::PreDestructionShutdown();
}

void Kelto_ServerEntity_PhysicalObject::PostLoadInitialise()
{
    Kelto_Entity_Server::PostLoadInitialise();
    if (m_pxBrain)
        m_pxBrain->PostLoadInitialise();
    // Loading clears the "links blocked" state bit and blocks nothing itself, so the links are
    // blocked here, once flags and body are in place.
    UpdateWaypointLinkBlocking(false);
}

void Kelto_ServerEntity_PhysicalObject::Update()
{
    // The timer runs on while an animation is set; it is not wrapped or stopped at the end time
    // here.
    if (m_uAnimID != 0)
        m_fAnimTimer += Kelto_Timers::GetGameFrameTime();
    // A link with physics leaves the body in place under external control, so this copying is for
    // the other links, whose body is disabled.
    if (m_uParentGuid != KELTO_GUID_UNREGISTERED && !IsLinkedWithPhysics())
    {
        bool bUpdatedPosition = false;
        // The client half shows the object on its parent's animation: the server follows what it shows.
        Kelto_ClientEntity_PhysicalObject* pxClient = Kelto_ClientEntity_PhysicalObject::FindByGUIDIncludingMarked(GetGuid());
        // The client half learns of the link by message. Until its parent matches, its animation
        // may still show the placement from before the link, so it is not followed and the
        // parent's own position is used below.
        const Kelto_Animation* pxAnimation = pxClient && pxClient->GetParentGuid() == m_uParentGuid
                                                 ? pxClient->GetSkinInstance().GetAnimation()
                                                 : nullptr;
        if (pxAnimation)
        {
            const Kelto_Quat xShown = pxAnimation->GetOrientationQuat();
            // The body is written only when the shown rotation really differs, so an object at
            // rest on its parent does not disturb the body each frame.
            if (!xShown.ApproximatelyEquals(Kelto_Quat(GetOrientation()), 1.0e-6f))
            {
                Kelto_Matrix_3x3 xOrientation;
                xShown.ToMatrix(xOrientation);
                SetOrientation(xOrientation);
            }
            // The limit is on the squared distance: 1.0e-6 means a move of 0.001 units. A drift of
            // 0.0005 squares to 2.5e-7 and is ignored.
            if ((pxAnimation->GetWorldPosition() - GetPosition()).MagnitudeSquared() > 1.0e-6f)
                SetPosition(pxAnimation->GetWorldPosition());
            // Set even when both differences were too small to write, because the object is then
            // already in its shown place.
            bUpdatedPosition = true;
        }
        else if (Kelto_ServerEntity_PhysicalObject* pxParent = FindByGUID(m_uParentGuid))
        {
            // Without a client animation the object sits at the parent's origin. Its orientation
            // is left alone, as the marker or bone offset is not known on this path.
            SetPosition(pxParent->GetPosition());
            bUpdatedPosition = true;
        }
        KELTO_ASSERTF(bUpdatedPosition, "parent entity for linked object not found. Guid %u, ParentGuid %u",
                      GetGuid(), m_uParentGuid);
    }
    // HandleMessage keeps an animation sequence message that came before the client half existed.
    // It is passed on in the first update that finds the client half, then freed, so it is
    // delivered once.
    if (m_pxPendingAnimSequenceMessage && ClientObjectExists())
    {
        Kelto_Network::ForwardMessage(m_pxPendingAnimSequenceMessage, KELTO_GUID_MY_CLIENT_ENTITIES, GetGuid(),
                                      false, true);
        Kelto_Network::FreeMessage(m_pxPendingAnimSequenceMessage);
        m_pxPendingAnimSequenceMessage = nullptr;
    }
    Kelto_Entity_Server::Update();
    // "Entity.ServerEntitiesPosOriRender" draws through the debug orientation drawing, which draws nothing
    // in this program.
}

void Kelto_ServerEntity_PhysicalObject::RenderDebugInfo()
{
    Kelto_Entity_Server::RenderDebugInfo();
    if (m_pxBrain && m_pxBrain->IsActive())
        m_pxBrain->RenderDebugInfo();
}

// Visits the objects that have a brain. RenderDebugInfo then leaves out the drawing of a brain
// that is not active.
void Kelto_ServerEntity_PhysicalObject::BrainsDebugRender()
{
    Kelto_HashedList_It<Kelto_ServerEntity_PhysicalObject> xIt(&S().xRegistry, true);
    for (; !xIt.IsFinished(); xIt.Next())
        if (xIt.GetCurrent()->GetBrain())
            xIt.GetCurrent()->RenderDebugInfo();
}

void Kelto_ServerEntity_PhysicalObject::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    // The entity takes the blueprint first, so the brain meets an entity that already carries it.
    Kelto_Entity_Server::ApplyBlueprint(pxBlueprint);
    if (m_pxBrain)
        m_pxBrain->ApplyBlueprint(pxBlueprint);
}

// ---------------------------------------------------------------------------
// Brain

Kelto_PhysicalObject_Brain* Kelto_ServerEntity_PhysicalObject::CreateBrain()
{
    // Builds a chain of three: an owner that points at this object, a Vesk_Brain that uses the
    // owner, and the view returned to the caller. An owner from an earlier call is deleted at
    // once, so no brain that uses it may still be alive.
    delete m_pxBrainOwner;
    m_pxBrainOwner = KELTO_NEW Kelto_PhysicalObject_BrainOwner(this);
    if (!m_pxBrainOwner)
        return nullptr;
    Vesk_Brain* pxBrain = KELTO_NEW Vesk_Brain(m_pxBrainOwner);
    if (!pxBrain)
        return nullptr;
    Kelto_PhysicalObject_Brain* pxView = KELTO_NEW Kelto_PhysicalObject_VeskBrain(pxBrain);
    // Without the view nothing would hold the pointer to the brain, so it is deleted here. The
    // owner stays in m_pxBrainOwner and is released by the next CreateBrain, by DestroyBrain or by
    // the destructor.
    if (!pxView)
        delete pxBrain;
    return pxView;
}

void Kelto_ServerEntity_PhysicalObject::DeleteBrain(Kelto_PhysicalObject_Brain* pxBrain) { delete pxBrain; }

void Kelto_ServerEntity_PhysicalObject::CreateAndInitialiseBrain()
{
    // A second call keeps the existing brain with its state and does not initialise it again; the
    // call is reported by the assertion. The state bit is set so that it agrees with the brain
    // that is there.
    if (m_pxBrain)
    {
        KELTO_ASSERTF(!GetBrain(), "Kelto_ServerEntity_PhysicalObject::CreateAndInitialiseBrain - we already have a "
                                   "brain. Guid %u",
                      GetGuid());
        m_uStateBits |= STATE_HAS_BRAIN;
        return;
    }
    m_pxBrain = CreateBrain();
    if (m_pxBrain)
    {
        // The bit is set and the pointer stored before Initialise runs, so code reached from there
        // already sees an object with a brain.
        m_uStateBits |= STATE_HAS_BRAIN;
        m_pxBrain->Initialise();
    }
    else
    {
        // The save code uses this bit to decide whether a brain block follows, so it must not stay
        // set when creation failed.
        m_uStateBits &= ~STATE_HAS_BRAIN;
    }
}

void Kelto_ServerEntity_PhysicalObject::DestroyBrain()
{
    // Shutdown runs while the brain and its owner both still exist, and the owner is deleted last.
    // With no brain the call merely clears the pointers and the bit, so it may be repeated.
    if (m_pxBrain)
    {
        m_pxBrain->Shutdown();
        DeleteBrain(m_pxBrain);
    }
    m_pxBrain = nullptr;
    delete m_pxBrainOwner;
    m_pxBrainOwner = nullptr;
    m_uStateBits &= ~STATE_HAS_BRAIN;
}

// ---------------------------------------------------------------------------
// Body

Kelto_Vector_3 Kelto_ServerEntity_PhysicalObject::GetPosition() const
{
    // An object without a body reports the origin, and the readers below likewise give identity or
    // zero. Callers that must tell this from a real object at the origin should check
    // GetPhysicsObjectHandle for -1.
    return m_pxDynamicObject ? m_pxDynamicObject->GetPosition() : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

Kelto_Matrix_3x3 Kelto_ServerEntity_PhysicalObject::GetOrientation() const
{
    if (m_pxDynamicObject)
        return m_pxDynamicObject->GetOrientation();
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    return xIdentity;
}

Kelto_Vector_3 Kelto_ServerEntity_PhysicalObject::GetLinearVelocity() const
{
    return m_pxDynamicObject ? m_pxDynamicObject->GetLinearVelocity() : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

void Kelto_ServerEntity_PhysicalObject::ApplyVelocityChange(const Kelto_Vector_3& xChange)
{
    // The flag makes this a change of velocity, not an impulse to be divided by the mass, so
    // bodies of different mass gain the same speed.
    if (m_pxDynamicObject)
        m_pxDynamicObject->ApplyImpulse(xChange, true);
}

void Kelto_ServerEntity_PhysicalObject::SetLinearVelocity(const Kelto_Vector_3& xVelocity)
{
    if (m_pxDynamicObject)
        m_pxDynamicObject->SetLinearVelocity(xVelocity);
}

void Kelto_ServerEntity_PhysicalObject::GetAngularVelocity(Kelto_Vector_3& rxOut) const
{
    // The result is zeroed first, so the caller gets a defined value when there is no body. The
    // linear part is fetched because the body returns both together, and is then dropped.
    rxOut = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (m_pxDynamicObject)
    {
        Kelto_Vector_3 xLinear;
        m_pxDynamicObject->GetVelocities(xLinear, rxOut);
    }
}

void Kelto_ServerEntity_PhysicalObject::SetAngularVelocity(const Kelto_Vector_3& xVelocity)
{
    if (m_pxDynamicObject)
        m_pxDynamicObject->SetAngularVelocity(xVelocity);
}

void Kelto_ServerEntity_PhysicalObject::SetPosition(const Kelto_Vector_3& xPosition)
{
    if (m_pxDynamicObject)
        m_pxDynamicObject->SetPosition(xPosition);
}

void Kelto_ServerEntity_PhysicalObject::SetOrientation(const Kelto_Matrix_3x3& xOrientation)
{
    if (m_pxDynamicObject)
        m_pxDynamicObject->SetOrientation(xOrientation, false);
}

void Kelto_ServerEntity_PhysicalObject::ApplyImpulseAtPoint(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPoint,
                                                            bool bVelocityChange)
{
    // Unlike the plain setters above, a missing body is reported here; the call then has no
    // effect.
    KELTO_ASSERTF(m_pxDynamicObject, "Physics object should not be NULL for entity with GUID \"%u\"", GetGuid());
    if (m_pxDynamicObject)
        m_pxDynamicObject->ApplyImpulseAtPoint(xImpulse, xPoint, bVelocityChange);
}

void Kelto_ServerEntity_PhysicalObject::ApplyImpulse(const Kelto_Vector_3& xImpulse, bool bVelocityChange)
{
    KELTO_ASSERTF(m_pxDynamicObject, "Physics object should not be NULL for entity with GUID \"%u\"", GetGuid());
    if (m_pxDynamicObject)
        m_pxDynamicObject->ApplyImpulse(xImpulse, bVelocityChange);
}

void Kelto_ServerEntity_PhysicalObject::SetPhysicsObject(Kelto_Physics_Object* pxObject)
{
    // The entity destroys this body in its shutdown or destructor, so the caller gives it up. A
    // body held before is not destroyed here and must be dealt with before it is replaced.
    m_pxDynamicObject = pxObject;
    if (pxObject)
        pxObject->SetOwnerGuid(GetGuid());
}

s32 Kelto_ServerEntity_PhysicalObject::GetPhysicsObjectHandle() const
{
    // -1 means no body. UnlinkFromParent uses the same value to end a collision exclusion, so
    // linking to a parent without a body excludes nothing.
    return m_pxDynamicObject ? m_pxDynamicObject->GetHandle() : -1;
}

void Kelto_ServerEntity_PhysicalObject::SetPhysicsDisabled(bool bDisabled)
{
    if (m_pxDynamicObject)
        m_pxDynamicObject->SetDisabled(bDisabled);
}

bool Kelto_ServerEntity_PhysicalObject::IsPhysicsDisabledOrAbsent() const
{
    // A missing body counts as disabled, so link blocking needs just this one test for "nothing
    // solid here".
    return !m_pxDynamicObject || m_pxDynamicObject->IsDisabled();
}

void Kelto_ServerEntity_PhysicalObject::SetCollisionProxyBlueprint(u32 uHash)
{
    // The key is kept so that RefreshCollisionProxy can repeat the lookup later, when the hook or
    // the skin may give a different shape.
    m_uCollisionProxyBlueprint = uHash;
    RefreshCollisionProxy();
}

void Kelto_ServerEntity_PhysicalObject::RefreshCollisionProxy()
{
    if (!m_pxDynamicObject)
        return;
    // One of these flags is enough to keep the body disabled. This step can disable but does not
    // enable, so a body that is off for another reason stays off when its shape is refreshed.
    if (m_uFlags & (FLAG_BODY_STAYS_DISABLED | FLAG_STATE | FLAG_COLLISIONS_OFF))
        m_pxDynamicObject->SetDisabled(true);
    m_pxDynamicObject->SetCollisionProxyData(GetCollisionObject(m_uCollisionProxyBlueprint, GetGuid()));
}

// SetCollisionObjectCallback does not revisit existing bodies, so this is the way to give them the
// shapes a new hook returns.
void Kelto_ServerEntity_PhysicalObject::RefreshAllCollisionProxies()
{
    Kelto_HashedList_It<Kelto_ServerEntity_PhysicalObject> xIt(&S().xRegistry, false);
    for (; !xIt.IsFinished(); xIt.Next())
        xIt.GetCurrent()->RefreshCollisionProxy();
}

bool Kelto_ServerEntity_PhysicalObject::TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    // The object does not count as hit when it is the one the caller asked to ignore, when it is
    // left out of line of sight, or when there is no body or shape to test.
    if (xInput.m_uEntityToIgnore == GetGuid() || IsLeftOutOfLineOfSight() || !m_pxDynamicObject ||
        !m_pxDynamicObject->GetCollisionProxyData())
        return false;
    if (!m_pxDynamicObject->GetCollisionProxyData()->RayTest(GetPosition(), GetOrientation(), xInput, rxResult))
        return false;
    // The hit entity is filled in here because a shape can serve many objects, as the default box
    // does, and so cannot say whose body was hit.
    rxResult.m_uEntityHit = GetGuid();
    return true;
}

// ---------------------------------------------------------------------------
// Flags and activity

void Kelto_ServerEntity_PhysicalObject::SetFlags(u32 uFlags)
{
    // The exclusive or leaves just the bits that differ: old 0101 and new 0110 give 0011. Setting
    // the same flags again therefore touches neither the body nor the clients.
    const u32 uOld = m_uFlags;
    m_uFlags = uFlags;
    const u32 uChanged = uOld ^ uFlags;
    if ((uChanged & FLAG_COLLISIONS_OFF) && m_pxDynamicObject)
    {
        if (uFlags & FLAG_COLLISIONS_OFF)
        {
            m_pxDynamicObject->SetDisabled(true);
            // Drops a pending enable, otherwise the next activation would switch on a body whose
            // collisions have just been turned off.
            m_uStateBits &= ~STATE_BODY_TO_ENABLE;
        }
        else if (!(uFlags & FLAG_BODY_STAYS_DISABLED))
        {
            // An inactive object keeps its body disabled; the state bit makes
            // EnableBodyAfterInactivity switch it on when the object wakes.
            if (IsActive())
                m_pxDynamicObject->SetDisabled(false);
            else
                m_uStateBits |= STATE_BODY_TO_ENABLE;
        }
    }
    // These bits go to the clients at once. m_uFlags was stored above, so the record sent here
    // already carries the new value.
    if (uChanged & FLAG_STATE)
    {
        OnStateFlagsChanged();
        SendClientUpdate();
    }
}

void Kelto_ServerEntity_PhysicalObject::DisableBodyForInactivity()
{
    // Only a body that is enabled now gets the state bit. One that was already disabled for
    // another reason stays unmarked, so waking the object will not switch it on by mistake.
    if (m_pxDynamicObject && !m_pxDynamicObject->IsDisabled() && !(m_uFlags & FLAG_COLLISIONS_OFF))
    {
        m_uStateBits |= STATE_BODY_TO_ENABLE;
        m_pxDynamicObject->SetDisabled(true);
        // Recomputed after the body is disabled: a disabled body blocks no links, so AI may use
        // the waypoint links the object covered.
        UpdateWaypointLinkBlocking(false);
    }
}

void Kelto_ServerEntity_PhysicalObject::EnableBodyAfterInactivity()
{
    // Works only on the mark left by DisableBodyForInactivity, SetFlags or a loaded save. The bit
    // is cleared first, so a second call does nothing.
    if (m_uStateBits & STATE_BODY_TO_ENABLE)
    {
        m_uStateBits &= ~STATE_BODY_TO_ENABLE;
        if (m_pxDynamicObject)
            m_pxDynamicObject->SetDisabled(false);
        UpdateWaypointLinkBlocking(false);
    }
}

void Kelto_ServerEntity_PhysicalObject::ApplyActiveState(Kelto_Entity_StateFlags ucState)
{
    // The test is for exactly this value. Active combined with frozen does not match and takes the
    // path below.
    if (ucState == KELTO_ENTITY_STATE_ACTIVE)
    {
        Kelto_Entity_Server::ApplyActiveState(ucState);
        EnableBodyAfterInactivity();
        // The entity and its body are ready before the brain starts, and the brain of a dead
        // object stays off.
        if (m_pxBrain && IsAlive())
            m_pxBrain->Activate();
        return;
    }
    if (m_pxBrain)
    {
        // Freezing pauses the brain, so it can go on where it stopped; another inactive state
        // deactivates it.
        if (ucState == (KELTO_ENTITY_STATE_ACTIVE | KELTO_ENTITY_STATE_FROZEN))
            m_pxBrain->SetPaused(true);
        else
            m_pxBrain->Deactivate();
    }
    // Going down runs in the reverse order of going up: brain, body, then the entity state.
    DisableBodyForInactivity();
    Kelto_Entity_Server::ApplyActiveState(ucState);
}

void Kelto_ServerEntity_PhysicalObject::OnActiveStateChanged(Kelto_Entity_StateFlags ucOld, Kelto_Entity_StateFlags ucNew)
{
    // Four kinds of change are handled: active to frozen, frozen to active, another state to
    // active, and active to another state. A change between two states that are both not plain
    // active matches none and does nothing, not even in the base.
    const Kelto_Entity_StateFlags ucFrozen = KELTO_ENTITY_STATE_ACTIVE | KELTO_ENTITY_STATE_FROZEN;
    if (ucOld == KELTO_ENTITY_STATE_ACTIVE && ucNew == ucFrozen)
    {
        if (m_pxBrain)
            m_pxBrain->SetPaused(true);
        DisableBodyForInactivity();
        Kelto_Entity_Server::OnActiveStateChanged(ucOld, ucNew);
    }
    else if (ucOld == ucFrozen && ucNew == KELTO_ENTITY_STATE_ACTIVE)
    {
        Kelto_Entity_Server::OnActiveStateChanged(ucOld, ucNew);
        EnableBodyAfterInactivity();
        if (m_pxBrain && IsAlive())
        {
            // A frozen object may hold a brain that was not running, so it is activated if need be
            // before the pause is lifted.
            if (!m_pxBrain->IsActive())
                m_pxBrain->Activate();
            m_pxBrain->SetPaused(false);
        }
    }
    else if (ucOld != KELTO_ENTITY_STATE_ACTIVE && ucNew == KELTO_ENTITY_STATE_ACTIVE)
    {
        // Frozen to active was taken by the branch above, so this one is for objects that were not
        // running and needs no unpausing.
        Kelto_Entity_Server::OnActiveStateChanged(ucOld, ucNew);
        EnableBodyAfterInactivity();
        if (m_pxBrain && IsAlive())
            m_pxBrain->Activate();
    }
    else if (ucOld == KELTO_ENTITY_STATE_ACTIVE && ucNew != KELTO_ENTITY_STATE_ACTIVE)
    {
        if (m_pxBrain)
            m_pxBrain->Deactivate();
        DisableBodyForInactivity();
        Kelto_Entity_Server::OnActiveStateChanged(ucOld, ucNew);
    }
}

// ---------------------------------------------------------------------------
// Waypoint links

void Kelto_ServerEntity_PhysicalObject::UpdateWaypointLinkBlocking(bool bForceUnblock)
{
    // Links are blocked when the object asks for it, its collisions are on and it has an enabled
    // body. The answer is worked out afresh on each call, so call this after changing the flags or
    // the body, not before.
    const bool bUnblock = bForceUnblock || !(m_uFlags & FLAG_BLOCKS_WAYPOINT_LINKS) ||
                          (m_uFlags & FLAG_COLLISIONS_OFF) || IsPhysicsDisabledOrAbsent();
    SetLinksBlocked(!bUnblock);
}

namespace
{
// Replaces an owned array with a copy of the given entries (none: no array).
template <class T> void ReplaceOwnedArray(T*& rpxArray, u32& ruCount, const T* pxSource, u32 uCount)
{
    // The old array goes before the copy is made, so pxSource must not point into it. The count is
    // stored last: if the allocation throws, the pointer is null and the count 0, which still
    // agree.
    delete[] rpxArray;
    rpxArray = nullptr;
    ruCount = 0;
    if (uCount == 0)
        return;
    rpxArray = new T[uCount];
    for (u32 i = 0; i < uCount; ++i)
        rpxArray[i] = pxSource[i];
    ruCount = uCount;
}
} // namespace

void Kelto_ServerEntity_PhysicalObject::SetLinkBlocks(const LinkBlock* pxBlocks, u32 uCount)
{
    // This changes the record and nothing else. Release the links of the old list first, because
    // the entries naming them are deleted here.
    ReplaceOwnedArray(m_pxLinkBlocks, m_uNumLinkBlocks, pxBlocks, uCount);
}

void Kelto_ServerEntity_PhysicalObject::SetTriggerEvents(const TriggerEvent* pxEvents, u32 uCount)
{
    // The entries are copied, so the caller keeps its own array. HandleMessage sends the blocks
    // whose hash matches a trigger message.
    ReplaceOwnedArray(m_pxTriggerEvents, m_uNumTriggerEvents, pxEvents, uCount);
}

// ---------------------------------------------------------------------------
// Health

void Kelto_ServerEntity_PhysicalObject::SetHealth(f32 fHealth)
{
    // A plain store: the value is not capped at the maximum and neither threshold events nor death
    // follow from it. Damage is the path that brings those.
    KELTO_ASSERTF(fHealth >= 0.0f, "Invalid health. Guid %u", GetGuid());
    m_fHealth = fHealth;
}

void Kelto_ServerEntity_PhysicalObject::SetDestructible(bool bDestructible)
{
    if (bDestructible)
        m_uStateBits |= STATE_DESTRUCTIBLE;
    else
        m_uStateBits &= ~STATE_DESTRUCTIBLE;
}

void Kelto_ServerEntity_PhysicalObject::Damage(f32 fAmount)
{
    if (!CanTakeDamage())
        return;
    // The old value is taken before the subtraction, as the threshold events need both ends of the
    // change.
    const f32 fOld = GetHealth();
    m_fHealth -= fAmount;
    // Health stops at 0 and the object dies before the threshold events go out. With maximum 100,
    // health 10 and damage 15, Kill runs first, then the events for 0 to 9 percent fire; the one
    // for 10 does not, since 10 was not above it.
    if (m_fHealth <= 0.0f)
    {
        m_fHealth = 0.0f;
        Kill();
    }
    FireHealthThresholdEvents(fOld, GetHealth());
}

void Kelto_ServerEntity_PhysicalObject::FireHealthThresholdEvents(f32 fOld, f32 fNew)
{
    // Event IDs run on from 0 percent, so the distance from the first ID is the percentage. With
    // maximum 200, the event 25 places on has its threshold at 200 * 25 * 0.01 = 50.
    const s32 iNum = GetNumEvents();
    const Kelto_EntityEventEntry* pxEvents = GetEvents();
    for (s32 i = 0; i < iNum; ++i)
    {
        const Kelto_EntityEventEntry& xEntry = pxEvents[i];
        if (xEntry.m_usEventID < EVENT_HEALTH_0_PERCENT || xEntry.m_usEventID > EVENT_HEALTH_99_PERCENT)
            continue;
        if (xEntry.m_xBlock.GetNumMessages() == 0)
            continue;
        const f32 fThreshold = m_fMaxHealth * f32(xEntry.m_usEventID - EVENT_HEALTH_0_PERCENT) * 0.01f;
        // Strictly above before, at or below after. For a threshold of 50, a fall from 60 to 50
        // fires and the next fall from 50 to 40 does not. One large hit fires each threshold it
        // passes, in list order; a rise fires none.
        if (fOld > fThreshold && fThreshold >= fNew)
            xEntry.m_xBlock.Send(GetGuid(), 0.0f);
    }
}

void Kelto_ServerEntity_PhysicalObject::Kill()
{
    // Kill can be called without Damage, so it sets the health itself. The brain is off before the
    // died event goes out, and the spawners are told last, with the object marked as killed.
    m_fHealth = 0.0f;
    if (m_pxBrain)
        m_pxBrain->Deactivate();
    FireDiedEvent();
    LeaveSpawnersInPlayLists(true);
}

void Kelto_ServerEntity_PhysicalObject::LeaveSpawnersInPlayLists(bool bKilled)
{
    Kelto_HashedList<Kelto_ServerEntity_PhysicalObject>& rxSpawned = Kelto_ServerNode_SpawnPoint::GetSpawnedObjectList();
    // Being on this list is what ties the object to a spawner. One that was not spawned, or has
    // already been taken off, leaves here, which keeps it from being reported twice.
    if (!rxSpawned.FindEntity(GetGuid(), false))
        return;
    // The level is going away whole: no spawner counts or raises events any more.
    if (Kelto_Entity_System::IsDestroyingAllEntities())
    {
        rxSpawned.RemoveFromList(this);
        return;
    }
    // If no spawn point accounts for the object, its entry is removed here, so that the list does
    // not keep a pointer to an object that is about to go. The spawn controllers are told in
    // either case.
    if (!Kelto_ServerNode_SpawnPoint::NotifyEntityOutOfPlay(GetGuid(), bKilled))
    {
        Kelto_DebugPrintf("Could not remove ourselves (Guid:%u) from a SpawnController/SpawnPoint.\n", GetGuid());
        rxSpawned.RemoveFromList(this);
    }
    Kelto_ServerNode_SpawnController::NotifyEntityOutOfPlay(GetGuid(), bKilled);
}

// ---------------------------------------------------------------------------
// Replication

void Kelto_ServerEntity_PhysicalObject::FillClientUpdate(Kelto_PhysicalObject_ClientUpdate& rxRecord) const
{
    // The pose comes from the body; without one the record holds the origin and no rotation.
    rxRecord.m_xOrientation = Kelto_Quat(GetOrientation());
    rxRecord.m_xPosition = GetPosition();
    rxRecord.m_fHealth = GetHealth();
    for (u32 i = 0; i < 3; ++i)
        rxRecord.m_auSkinID[i] = m_auSkinID[i];
    rxRecord.m_uAnimID = m_uAnimID;
    // With no animation the flags are sent as 0, so the default or left-over flags of the object
    // do not reach the clients as if they applied.
    rxRecord.m_iAnimFlags = m_uAnimID != 0 ? m_iAnimFlags : 0;
    rxRecord.m_fAnimTimer = m_fAnimTimer;
    rxRecord.m_fAnimEndTime = m_fAnimEndTime;
    rxRecord.m_uPhysicalObjectFlags = m_uFlags;
    rxRecord.m_uParentGuid = m_uParentGuid;
    rxRecord.m_uParentMarkerHashID = m_uParentMarkerHashID;
    rxRecord.m_uBlueprintHashID = GetBlueprintHash();
    rxRecord.m_sTextureAnimSpeed = m_sTextureAnimSpeed;
    rxRecord.m_ucTextureAnimSequence = m_ucTextureAnimSequence;
    rxRecord.m_ucFree = 0;
}

void Kelto_ServerEntity_PhysicalObject::SendClientUpdate()
{
    // The replication pass reads the record through the registered description.
    Kelto_PhysicalObject_ClientUpdate xRecord;
    FillClientUpdate(xRecord);
    u8 aucData[Kelto_PhysicalObject_ClientUpdate::uSIZE];
    xRecord.Serialise(aucData);
    Kelto_Message* pxMessage = AllocateWithData(KELTO_MSG_CLIENTUPDATE, sizeof(aucData),
                                                              GetClassification(), aucData);
    if (pxMessage)
        SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

bool Kelto_ServerEntity_PhysicalObject::RegisterClientUpdateNetMsg(u16 usMsgID, u16 usClassification)
{
    // False tells the caller that this class describes no other message.
    if (usMsgID != KELTO_MSG_CLIENTUPDATE)
        return false;
    // The lookup may answer with the description of another class. That is no clash; an entry made
    // for exactly this classification is.
    KELTO_ASSERT(!Kelto_NetMsg::FindNetMsgObject(usMsgID, usClassification) ||
                     Kelto_NetMsg::FindNetMsgObject(usMsgID, usClassification)->GetEntityClassification() !=
                         usClassification,
                 "already exists");
    Kelto_NetMsg* pxNetMsg = KELTO_NEW Kelto_NetMsg();
    // Each skin ID counts as a field of its own.
    pxNetMsg->BeginRegistration(usMsgID, usClassification, uCLIENT_UPDATE_NUM_FIELDS, Kelto_PhysicalObject_ClientUpdate::uSIZE);
    RegisterClientUpdateFields(*pxNetMsg);
    pxNetMsg->EndRegistration();
    return true;
}

// Each row gives the byte offset used by Serialise and a size in bits: the position at 16 with 96
// bits ends at 28, where the health begins. There are 14 rows, but the skin row covers 3 IDs, so
// they make 16 fields. The spare byte at 79 has no row.
void Kelto_ServerEntity_PhysicalObject::RegisterClientUpdateFields(Kelto_NetMsg& rxNetMsg)
{
    const HealthCompression& h = S().xHealth;
    Kelto_NetMsg* pxNetMsg = &rxNetMsg;
    pxNetMsg->RegisterField("m_xOrientation", 15, 0, 128, 1, 2, 0.01f);
    pxNetMsg->RegisterField("m_xPosition", 12, 16, 96, 1, 2, 0.01f);
    pxNetMsg->RegisterField_CompressedFloat("m_fHealth", 13, 28, 32, h.uBits, h.fMin, h.fMax, 1, 2, h.fThreshold);
    pxNetMsg->RegisterField("m_auSkinID", 5, 32, 32, 3, 1, 0.0f);
    pxNetMsg->RegisterField("m_uAnimID", 5, 44, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_iAnimFlags", 4, 48, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_fAnimTimer", 6, 52, 32, 1, 0, 0.0f);
    pxNetMsg->RegisterField("m_fAnimEndTime", 6, 56, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_uPhysicalObjectFlags", 5, 60, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_uParentGuid", 18, 64, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_uParentMarkerHashID", 5, 68, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_uBlueprintHashID", 5, 72, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_sTextureAnimSpeed", 2, 76, 16, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_ucTextureAnimSequence", 1, 78, 8, 1, 1, 0.0f);
}

// The values are read when the fields are registered, so set them before
// RegisterClientUpdateNetMsg; a later change does not alter a description already registered.
void Kelto_ServerEntity_PhysicalObject::SetHealthCompression(u32 uBits, f32 fMin, f32 fMax, f32 fThreshold)
{
    S().xHealth.uBits = uBits;
    S().xHealth.fMin = fMin;
    S().xHealth.fMax = fMax;
    S().xHealth.fThreshold = fThreshold;
}

// ---------------------------------------------------------------------------
// Collision-object lookup

Kelto_CollisionObject* Kelto_ServerEntity_PhysicalObject::GetCollisionObject(u32 uCollisionKey, u32 uGuid)
{
    // The hook comes first, then the shape of the object's skin, then the default box. A hook may
    // return null to leave the choice to the next step. Since the last step has a static object to
    // offer, the result is not null.
    if (S().pfnCollisionHook)
        if (Kelto_CollisionObject* pxHooked = S().pfnCollisionHook(uCollisionKey, uGuid))
            return pxHooked;
    if (Kelto_CollisionObject* pxSkin = GetSkinCollisionObject(uGuid))
        return pxSkin;
    return GetDefaultCollisionObject();
}

void Kelto_ServerEntity_PhysicalObject::SetCollisionObjectCallback(CollisionObjectHook pfnHook)
{
    S().pfnCollisionHook = pfnHook;
}

Kelto_CollisionObject* Kelto_ServerEntity_PhysicalObject::GetDefaultCollisionObject()
{
    // One box shared by the objects that have no shape of their own, so it must not be deleted or
    // changed for one of them. It is 0.6 wide and deep and reaches from -1.8 to 0 in Y; as up is
    // negative Y, it stands on the object's origin.
    static Kelto_CollisionObject_Box s_xDefault(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    return &s_xDefault;
}

Kelto_CollisionObject* Kelto_ServerEntity_PhysicalObject::GetSkinCollisionObject(u32 uGuid)
{
    Kelto_ServerEntity_PhysicalObject* pxObject = FindByGUID(uGuid);
    // An ID of 0 in the first slot means no skin. Null here, or for a skin that cannot be found,
    // makes GetCollisionObject fall back to the default box.
    if (!pxObject || pxObject->GetSkinID(0) == 0)
        return nullptr;
    const Kelto_Hierarchy* pxSkin = Kelto_Animation_System::FindSkin(pxObject->GetSkinID(0));
    return pxSkin ? pxSkin->GetCollisionObject() : nullptr;
}

// ---------------------------------------------------------------------------
// Messages

void Kelto_ServerEntity_PhysicalObject::SendToClientEntities(u16 usID, const void* pData, u32 uSize, bool bGuaranteed)
{
    Kelto_Message* pxMessage = AllocateWithData(usID, uSize, GetClassification(), pData);
    // A message that cannot be allocated is dropped without a report.
    if (!pxMessage)
        return;
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

bool Kelto_ServerEntity_PhysicalObject::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    const u16 usID = pxMessage->GetID();
    const u32 uGuid = GetGuid();
    // A payload shorter than its layout is reported (CheckDataSize limits the reports) and not
    // applied; the message still counts as handled.
    switch (usID)
    {
    case KELTO_MSG_DESTRUCT:
        // The event is fired before Destroy, while the object is still there to send it.
        FireDestroyedEvent();
        Destroy();
        return true;
    case KELTO_MSG_CHANGE_ANIMATION:
        if (!Kelto_Network::CheckDataSize(pxMessage, 32))
            return true;
        ChangeAnimation(MessageBytes(pxMessage));
        return true;
    case KELTO_MSG_TEXTUREANIMATION:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 12))
            return true;
        const u8* p = MessageBytes(pxMessage);
        // Bit 0 says that the sequence at offset 4 is valid, bit 1 that the speed at offset 8 is.
        // Flags of 2 change the speed and leave the sequence as it was.
        const u32 uFlags = GetU32(p);
        if (uFlags & 1)
            m_ucTextureAnimSequence = u8(GetU32(p + 4));
        if (uFlags & 2)
        {
            // The speed is kept in hundredths: 1.5 becomes 150, and the constructor's 100 is
            // normal speed. 400.0 would give 40000, which 16 bits cannot hold, so the old speed
            // stays.
            const f32 fSpeed = GetF32(p + 8) * 100.0f;
            // The speed is stored in 16 bits; a value outside them would be undefined to convert.
            m_sTextureAnimSpeed = std::isfinite(fSpeed) && fSpeed > -32768.5f && fSpeed < 32767.5f
                                      ? s16(std::lround(fSpeed))
                                      : m_sTextureAnimSpeed;
        }
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, uGuid,
                                      pxMessage->IsUsingGuaranteedDelivery(), true);
        return true;
    }
    case KELTO_MSG_HIDE:
    case KELTO_MSG_UNHIDE:
        SetFlagBit(FLAG_HIDDEN, usID == KELTO_MSG_HIDE);
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, uGuid,
                                      pxMessage->IsUsingGuaranteedDelivery(), true);
        return true;
    case KELTO_MSG_COLLISIONSON:
    case KELTO_MSG_COLLISIONSOFF:
        SetCollisionsOff(usID == KELTO_MSG_COLLISIONSOFF);
        // Blocking depends on the collision flag, so it is recomputed after that flag has changed.
        UpdateWaypointLinkBlocking(false);
        return true;
    case KELTO_MSG_SET_DESTRUCTIBLE:
        if (Kelto_Network::CheckDataSize(pxMessage, 1))
            SetDestructible(MessageBytes(pxMessage)[0] != 0);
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
        // These messages belong to the brain. Without one they are dropped but still count as
        // handled, so the base class does not see them.
        if (m_pxBrain)
            m_pxBrain->PostMessage(pxMessage);
        return true;
    case KELTO_MSG_VESK_GS2_ANIM_SEQUENCE_DATA:
        if (ClientObjectExists())
        {
            Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, uGuid,
                                          pxMessage->IsUsingGuaranteedDelivery(), true);
            return true;
        }
        // One message is held at a time. A newer one replaces it, so the client half gets the
        // latest sequence when it appears. It is a copy because it must outlast this call.
        if (m_pxPendingAnimSequenceMessage)
            Kelto_Network::FreeMessage(m_pxPendingAnimSequenceMessage);
        m_pxPendingAnimSequenceMessage = Kelto_Network::CopyMessage(pxMessage, false);
        return true;
    case KELTO_MSG_DIALOGUE_PLAYLINEONENTITY:
        // Dialogue goes to the client machines as a whole, not just to the client entities of this
        // object.
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_ALL_CLIENTMACHINES, uGuid,
                                      pxMessage->IsUsingGuaranteedDelivery(), true);
        return true;
    case KELTO_MSG_PLAY_PFX_ON_ENTITY:
        // Effects are passing things: one asked of an inactive object is dropped, not kept for
        // later.
        if (IsActive())
            Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, uGuid,
                                          pxMessage->IsUsingGuaranteedDelivery(), true);
        return true;
    case KELTO_MSG_RESTORE_HEALTH:
        SetHealth(GetMaxHealth());
        return true;
    case KELTO_MSG_APPLY_LINEAR_FORCE:
        HandleApplyLinearForce(pxMessage);
        return true;
    case KELTO_MSG_ATTACHMENT_CREATE:
    case KELTO_MSG_ATTACHMENT_DESTROY:
    case KELTO_MSG_ATTACHMENT_DETACH:
    case KELTO_MSG_ATTACHMENT_HIDE:
    case KELTO_MSG_ATTACHMENT_UNHIDE:
    case KELTO_MSG_ATTACHMENT_CONTAINER_CHANGESTATE:
        // Delivery is guaranteed whatever the sender chose, since a lost message would leave the
        // clients with the wrong attachments.
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, uGuid, true, true);
        return true;
    case KELTO_MSG_TRIGGER_EVENT:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        const u32 uHash = GetU32(MessageBytes(pxMessage));
        // The search does not stop at the first match, so several entries may share a hash and all
        // of them are sent, in list order.
        for (u32 i = 0; i < m_uNumTriggerEvents; ++i)
            if (m_pxTriggerEvents[i].m_uEventHash == uHash)
                m_pxTriggerEvents[i].m_xBlock.Send(uGuid, 0.0f);
        return true;
    }
    case KELTO_MSG_HIDEFORCUTSCENE:
        if (Kelto_Network::CheckDataSize(pxMessage, 1))
            SetHiddenForCutscene(MessageBytes(pxMessage)[0] != 0);
        return true;
    case KELTO_MSG_LINK_TO_PARENT:
    case KELTO_MSG_LINK_TO_PARENT_WITH_PHYSICS:
        if (Kelto_Network::CheckDataSize(pxMessage, 8))
        {
            const u8* p = MessageBytes(pxMessage);
            // Both messages carry the parent GUID at 0 and the marker hash at 4; the message ID
            // alone decides whether the body stays in use.
            LinkToParent(GetU32(p), GetU32(p + 4), usID == KELTO_MSG_LINK_TO_PARENT_WITH_PHYSICS);
        }
        return true;
    case KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE:
        if (Kelto_Network::CheckDataSize(pxMessage, 36))
        {
            const u8* p = MessageBytes(pxMessage);
            // The 36 bytes are the parent GUID at 0, the bone index at 4, the offset at 8 and the
            // rotation at 20. The index comes before the offset in the payload but after it in the
            // call. -1 stands for "no extra value".
            LinkToParent(GetU32(p), GetVector(p + 8), GetQuat(p + 20), GetU32(p + 4), -1);
        }
        return true;
    case KELTO_MSG_LINK_TO_PARENT_STICKY:
        if (Kelto_Network::CheckDataSize(pxMessage, 24))
        {
            const u8* p = MessageBytes(pxMessage);
            LinkToParent(GetU32(p), GetU32(p + 4), GetU32(p + 8), GetVector(p + 12));
        }
        return true;
    case KELTO_MSG_UNLINK_FROM_PARENT:
        UnlinkFromParent();
        return true;
    case KELTO_MSGID_TELEPORT:
        if (Kelto_Network::CheckDataSize(pxMessage, 28))
        {
            const u8* p = MessageBytes(pxMessage);
            Kelto_Matrix_3x3 xOrientation;
            GetQuat(p + 12).ToMatrix(xOrientation);
            // The rotation follows the 12 bytes of the position. True makes Teleport send a
            // message of its own, which is how the clients learn of the move.
            Teleport(GetVector(p), xOrientation, true);
        }
        return true;
    case KELTO_MSG_MOVECHAINCOMPLETE:
        return true;
    default:
        break;
    }
    return Kelto_Entity_Server::HandleMessage(pxMessage);
}

void Kelto_ServerEntity_PhysicalObject::ChangeAnimation(const u8* pucData)
{
    // The caller must have checked that 32 bytes can be read here; just the pointer itself is
    // tested.
    KELTO_ASSERT(pucData, "Missing data in change anim request!\n");
    if (!pucData)
        return;
    KELTO_ASSERTF(m_auSkinID[0] != KELTO_HASH_ID_UNSET, "can't change anim without a skin. Guid %u, ParentGuid %u", GetGuid(),
                  m_uParentGuid);
    m_uAnimID = GetU32(pucData);
    m_iAnimFlags = s32(GetU32(pucData + 8));
    m_fAnimTimer = 0.0f;
    // The word at 24 says whether the sender gave an end time at 28. If not, the end time is 0
    // when the flags ask for none and 1 otherwise.
    if (GetU32(pucData + 24) != 0)
        m_fAnimEndTime = GetF32(pucData + 28);
    else
        m_fAnimEndTime = (m_iAnimFlags & iANIM_FLAG_NO_END_TIME) ? 0.0f : 1.0f;
    // The whole payload is passed on, including the bytes at 4 to 7 and 12 to 23, which the server
    // does not read.
    SendToClientEntities(KELTO_MSG_CHANGE_ANIMATION, pucData, 32, false);
}

bool Kelto_ServerEntity_PhysicalObject::LinkToParent(u32 uParentGuid, u32 uMarkerHash, bool bWithPhysics)
{
    // A linked object cannot be moved to another parent directly; it must be unlinked first.
    if (m_uParentGuid != KELTO_GUID_UNREGISTERED)
    {
        KELTO_ASSERTF(false, "Already have a parent - cannot link to another one. Guid %u, OldParentGuid %u, NewParentGuid %u",
                      GetGuid(), m_uParentGuid, uParentGuid);
        return false;
    }
    const u16 usID = bWithPhysics ? KELTO_MSG_LINK_TO_PARENT_WITH_PHYSICS : KELTO_MSG_LINK_TO_PARENT;
    // The message is allocated before any state changes. If that fails the object is still
    // unlinked, and server and clients agree.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 8, GetClassification());
    if (!pxMessage)
        return false;
    m_uParentGuid = uParentGuid;
    m_uParentMarkerHashID = uMarkerHash;
    SetLinkedWithPhysics(bWithPhysics);
    KELTO_ASSERTF(m_pxDynamicObject || !bWithPhysics,
                  "Trying to attach with physics, but we don't have a physics object. Guid %u. NewParentGuid %u",
                  GetGuid(), uParentGuid);
    if (m_pxDynamicObject)
    {
        // Without physics the body is switched off and Update carries the object along with its
        // parent.
        if (!bWithPhysics)
            m_pxDynamicObject->SetDisabled(true);
        else
        {
            // The type is saved so that UnlinkFromParent can restore it. Meanwhile the body stays
            // enabled under external control and does not collide with its parent's body, which it
            // may overlap.
            m_iSavedPhysicsType = s32(m_pxDynamicObject->GetType());
            m_pxDynamicObject->SetType(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
            if (Kelto_ServerEntity_PhysicalObject* pxParent = FindByGUID(uParentGuid))
                m_pxDynamicObject->SetNoCollisionHandle(pxParent->GetPhysicsObjectHandle());
        }
    }
    pxMessage->WriteU32(0, uParentGuid);
    pxMessage->WriteU32(4, uMarkerHash);
    pxMessage->SetGuaranteedDelivery(true);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
    return true;
}

bool Kelto_ServerEntity_PhysicalObject::LinkToParent(u32 uParentGuid, const Kelto_Vector_3& xOffset,
                                                     const Kelto_Quat& xRotation, u32 uBoneIndex, s32 iExtraValue)
{
    KELTO_ASSERTF(!Kelto_Network::IsExternalNetworkActive(),
                  "this version of LinkToParent may break in networked games. Guid %u, NewParentGuid %u", GetGuid(),
                  uParentGuid);
    if (m_uParentGuid != KELTO_GUID_UNREGISTERED)
    {
        KELTO_ASSERTF(false, "Already have a parent - cannot link to another one. Guid %u, OldParentGuid %u, NewParentGuid %u",
                      GetGuid(), m_uParentGuid, uParentGuid);
        return false;
    }
    // The extra value travels only when there is one: the message then has 40 bytes and an ID of
    // its own. With -1 the last 4 bytes are still written to the buffer but not sent.
    const bool bExtended = iExtraValue != -1;
    u8 aucData[40] = {};
    PutU32(aucData, uParentGuid);
    PutU32(aucData + 4, uBoneIndex);
    PutVector(aucData + 8, xOffset);
    PutQuat(aucData + 20, xRotation);
    PutU32(aucData + 36, u32(iExtraValue));
    Kelto_Message* pxMessage =
        AllocateWithData(bExtended ? KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE_EXTENDED
                                                 : KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE,
                                       bExtended ? 40 : 36, GetClassification(), aucData);
    if (!pxMessage)
        return false;
    // Changed after the allocation has succeeded, as in the marker version. The offset, rotation
    // and bone go to the clients and are not kept here; Update later reads the resulting placement
    // back from the client's animation.
    m_uParentGuid = uParentGuid;
    if (m_pxDynamicObject)
        m_pxDynamicObject->SetDisabled(true);
    pxMessage->SetGuaranteedDelivery(true);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
    return true;
}

bool Kelto_ServerEntity_PhysicalObject::LinkToParent(u32 uParentGuid, u32 uMarkerHash, u32 uAttachmentParameter,
                                                     const Kelto_Vector_3& xOffset)
{
    KELTO_ASSERTF(!Kelto_Network::IsExternalNetworkActive(),
                  "this version of LinkToParent may break in networked games. Guid %u, NewParentGuid %u", GetGuid(),
                  uParentGuid);
    if (m_uParentGuid != KELTO_GUID_UNREGISTERED)
    {
        KELTO_ASSERTF(false, "Already have a parent - cannot link to another one. Guid %u, OldParentGuid %u, NewParentGuid %u",
                      GetGuid(), m_uParentGuid, uParentGuid);
        return false;
    }
    // Three words and a vector: 12 + 12 = 24 bytes, the layout HandleMessage reads for the same
    // message ID.
    u8 aucData[24];
    PutU32(aucData, uParentGuid);
    PutU32(aucData + 4, uMarkerHash);
    PutU32(aucData + 8, uAttachmentParameter);
    PutVector(aucData + 12, xOffset);
    Kelto_Message* pxMessage =
        AllocateWithData(KELTO_MSG_LINK_TO_PARENT_STICKY, 24, GetClassification(), aucData);
    if (!pxMessage)
        return false;
    m_uParentGuid = uParentGuid;
    if (m_pxDynamicObject)
        m_pxDynamicObject->SetDisabled(true);
    pxMessage->SetGuaranteedDelivery(true);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
    return true;
}

bool Kelto_ServerEntity_PhysicalObject::UnlinkFromParent()
{
    if (m_uParentGuid == KELTO_GUID_UNREGISTERED)
    {
        KELTO_ASSERTF(false, "We don't have a parent - nothing to unlink from. Guid %u", GetGuid());
        return false;
    }
    // Allocated before anything is undone, so a failure leaves the link complete on both sides.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_UNLINK_FROM_PARENT, 0, GetClassification());
    if (!pxMessage)
        return false;
    // The object stays where the client showed it.
    if (Kelto_ClientEntity_PhysicalObject* pxClient = Kelto_ClientEntity_PhysicalObject::FindByGUID(GetGuid()))
        if (const Kelto_Animation* pxAnimation = pxClient->GetSkinInstance().GetAnimation())
        {
            // The pose is taken over while the client still shows the object on its parent; once
            // the message below arrives that placement is no longer there to read.
            SetPosition(pxAnimation->GetWorldPosition());
            Kelto_Matrix_3x3 xOrientation;
            pxAnimation->GetOrientationQuat().ToMatrix(xOrientation);
            SetOrientation(xOrientation);
        }
    m_uParentGuid = KELTO_GUID_UNREGISTERED;
    m_uParentMarkerHashID = 0;
    if (m_pxDynamicObject)
    {
        // This must be read before SetLinkedWithPhysics(false) below clears it. It tells which of
        // the two changes made at linking has to be undone: the body's type and collision
        // exclusion, or its disabling.
        if (IsLinkedWithPhysics())
        {
            m_pxDynamicObject->SetType(u32(m_iSavedPhysicsType));
            m_pxDynamicObject->SetNoCollisionHandle(-1);
        }
        else
            m_pxDynamicObject->SetDisabled(false);
    }
    SetLinkedWithPhysics(false);
    pxMessage->SetGuaranteedDelivery(true);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
    return true;
}

void Kelto_ServerEntity_PhysicalObject::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                                 bool bTellClients)
{
    // The clients are told even when the server object has no body to move.
    if (m_pxDynamicObject)
    {
        m_pxDynamicObject->TeleportPosition(xPosition);
        SetOrientation(xOrientation);
    }
    if (!bTellClients)
        return;
    u8 aucData[28];
    // Twelve bytes of position and sixteen of rotation make the 28 that the teleport case in
    // HandleMessage checks for.
    PutVector(aucData, xPosition);
    PutQuat(aucData + 12, Kelto_Quat(xOrientation));
    Kelto_Message* pxMessage = AllocateWithData(KELTO_MSGID_TELEPORT, 28, GetClassification(), aucData);
    if (!pxMessage)
    {
        KELTO_ASSERTF(false, "Failed to create teleport message. Guid %u, ParentGuid %u", GetGuid(), m_uParentGuid);
        return;
    }
    pxMessage->SetGuaranteedDelivery(true);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

void Kelto_ServerEntity_PhysicalObject::PlayDialogueEvent(u32 uDialogueHash, bool bInterrupt)
{
    // A hash of 0 means that no line is set, so nothing is sent.
    if (uDialogueHash == 0)
        return;
    // Cleared first because the flag fills just one byte: bytes 5 to 7 go out as zeros.
    u8 aucData[8] = {};
    PutU32(aucData, uDialogueHash);
    aucData[4] = bInterrupt ? 1 : 0;
    SendToClientEntities(KELTO_MSG_PLAY_DIALOGUE_EVENT, aucData, 8, false);
}

void Kelto_ServerEntity_PhysicalObject::PlaySoundEvent(u32 uSoundHash)
{
    if (uSoundHash == 0)
        return;
    u8 aucData[4];
    PutU32(aucData, uSoundHash);
    SendToClientEntities(KELTO_MSG_PLAYSOUNDEVENT, aucData, 4, false);
}

void Kelto_ServerEntity_PhysicalObject::HideForCutscene(bool bHide)
{
    const u8 ucHide = bHide ? 1 : 0;
    SendToClientEntities(KELTO_MSG_HIDEFORCUTSCENE, &ucHide, 1, false);
    SetHiddenForCutscene(bHide);
}

void Kelto_ServerEntity_PhysicalObject::CreateAttachment(u32 uBlueprintHash, u32 uMarkerHash)
{
    u8 aucData[12];
    // The marker comes before the blueprint in the payload, the reverse of the parameter order.
    PutU32(aucData, 0);
    PutU32(aucData + 4, uMarkerHash);
    PutU32(aucData + 8, uBlueprintHash);
    Kelto_Message* pxMessage = AllocateWithData(KELTO_MSG_ATTACHMENT_CREATE, 12, GetClassification(), aucData);
    KELTO_ASSERT(pxMessage, "Failed to create attachment create message.");
    if (pxMessage)
        SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

namespace
{
// The four calls below differ just in the message ID, so the payload, the check and the sending
// are kept here.
void SendAttachmentMessage(Kelto_ServerEntity_PhysicalObject* pxObject, u16 usID, u32 uAttachmentID)
{
    u8 aucData[4];
    PutU32(aucData, uAttachmentID);
    Kelto_Message* pxMessage = AllocateWithData(usID, 4, pxObject->GetClassification(), aucData);
    KELTO_ASSERTF(pxMessage, "Failed to create an attachment message of type '%s'.", Kelto_Network::GetMsgIDName(usID));
    if (pxMessage)
        pxObject->SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}
} // namespace

void Kelto_ServerEntity_PhysicalObject::DestroyAttachment(u32 uID) { SendAttachmentMessage(this, KELTO_MSG_ATTACHMENT_DESTROY, uID); }
void Kelto_ServerEntity_PhysicalObject::DetachAttachment(u32 uID) { SendAttachmentMessage(this, KELTO_MSG_ATTACHMENT_DETACH, uID); }
void Kelto_ServerEntity_PhysicalObject::HideAttachment(u32 uID) { SendAttachmentMessage(this, KELTO_MSG_ATTACHMENT_HIDE, uID); }
void Kelto_ServerEntity_PhysicalObject::UnhideAttachment(u32 uID) { SendAttachmentMessage(this, KELTO_MSG_ATTACHMENT_UNHIDE, uID); }

void Kelto_ServerEntity_PhysicalObject::SetAttachmentContainerState(u32 uAttachmentID, u32 uStateHash)
{
    u8 aucData[8];
    PutU32(aucData, uAttachmentID);
    PutU32(aucData + 4, uStateHash);
    Kelto_Message* pxMessage =
        AllocateWithData(KELTO_MSG_ATTACHMENT_CONTAINER_CHANGESTATE, 8, GetClassification(), aucData);
    KELTO_ASSERT(pxMessage, "Failed to create attachment state change message.");
    if (pxMessage)
        SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

// ---------------------------------------------------------------------------
// Forces

bool Kelto_ServerEntity_PhysicalObject::HandleApplyLinearForce(Kelto_Message* pxMessage)
{
    // The layout is the offset at 0, the source GUID at 12, the hash of the force data at 16, yaw
    // at 20 and pitch at 24. False is returned for a null or short message; a force that cannot be
    // worked out still returns true.
    if (!pxMessage || !Kelto_Network::CheckDataSize(pxMessage, 28))
        return false;
    const u8* p = MessageBytes(pxMessage);
    const Kelto_Vector_3 xOffset = GetVector(p);
    const u32 uSourceGuid = GetU32(p + 12);
    const u32 uForcesHash = GetU32(p + 16);
    Kelto_Vector_3 xSource;
    if (uSourceGuid == KELTO_GUID_UNREGISTERED)
    {
        // Without a source object the angles give the direction, and a point one unit back along
        // it serves as the source. Yaw 0 and pitch 0 give (0, 0, 1), so the push comes from one
        // unit behind and goes along +Z. The distance matters too, since the strength depends on
        // it.
        const f32 fYaw = GetF32(p + 20);
        const f32 fPitch = GetF32(p + 24);
        const Kelto_Vector_3 xDirection(std::sin(fYaw) * std::cos(fPitch), -std::sin(fPitch),
                                        std::cos(fYaw) * std::cos(fPitch));
        xSource = GetPosition() - xDirection;
    }
    else if (!Kelto_Entity_System::FindForceSourcePosition(uSourceGuid, xSource))
    {
        KELTO_ASSERTF(false,
                      "Can't find Source pos object in Apply Linear Impulse message! Set it in Message Editor.\n"
                      "(SourcePos object Guid: %d).\n(Receiver object Guid: %d).",
                      (int)uSourceGuid, (int)GetGuid());
        // If the named source cannot be found, the sender's position is tried instead. If that
        // fails as well, there is no direction to push in and the message ends here without
        // effect.
        if (!Kelto_Entity_System::FindForceSourcePosition(pxMessage->GetFromGuid(), xSource))
        {
            KELTO_ASSERTF(false,
                          "Can't even find the sender of Apply Linear Impulse message! Apply Linear Impulse will have "
                          "no effect!\n(Sender Guid: %d).\n(Receiver Guid: %d).",
                          (int)pxMessage->GetFromGuid(), (int)GetGuid());
            return true;
        }
    }
    Kelto_ApplyForceData xData;
    // The data starts from cleared values, so nothing undefined is used should the blueprint leave
    // a field out.
    xData.Clear();
    if (!xData.ReadFromBlueprint(uForcesHash))
    {
        KELTO_ASSERTF(false, "Failed to find blueprint data for apply force message sent from object '%d'",
                      (int)GetGuid());
        return true;
    }
    ApplyForceFromPoint(xSource, xOffset, xData, pxMessage->GetFromGuid());
    return true;
}

void Kelto_ServerEntity_PhysicalObject::ApplyForceFromPoint(const Kelto_Vector_3& xSource, const Kelto_Vector_3& xOffset,
                                                            const Kelto_ApplyForceData& xData, u32)
{
    if (!m_pxDynamicObject)
        return;
    const Kelto_Vector_3 xCentre(m_pxDynamicObject->GetBodyPosition());
    Kelto_Vector_3 xDirection = xCentre - xSource;
    const f32 fDistance = xDirection.Magnitude();
    // Divides only when there is a length. A source 4 units away along Z gives (0, 0, 4), scaled
    // to (0, 0, 1); a strength of 3 then gives a change of (0, 0, 3).
    if (fDistance > 0.0f)
        xDirection *= 1.0f / fDistance;
    const f32 fStrength = xData.GetForceAtDistance(fDistance);
    // A strength of zero at this distance ends the call before the body is touched.
    if (fStrength == 0.0f)
        return;
    // With the source exactly at the centre the direction is still the zero vector and the
    // strength would be lost, so a fixed axis is used.
    if (fDistance == 0.0f)
        xDirection = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    // The offset is added to the body's centre in world space. A point away from the centre makes
    // the body spin as well as move.
    ApplyImpulseAtPoint(xDirection * fStrength, xOffset + xCentre, true);
}

// ---------------------------------------------------------------------------
// Properties

namespace
{
// The keys GetProperty answers to. A new property needs a key here, a case in GetProperty and a
// row in the table of EnumerateProperties.
enum : u32
{
    PROPERTY_IS_DESTRUCTIBLE = 0xDCC2CB82u,
    PROPERTY_IS_DEAD = 0x727910FEu,
    PROPERTY_POSITION = 0x02A6AF24u,
    PROPERTY_ORIENTATION = 0x359CD9F5u,
    PROPERTY_FORWARD_VECTOR = 0xEDF9833Fu,
    PROPERTY_UP_VECTOR = 0x288598ABu,
    PROPERTY_RIGHT_VECTOR = 0x8EECF456u,
    PROPERTY_SPEED = 0xCFA6242Cu,
    PROPERTY_CURRENT_HEALTH = 0x4E55459Du,
    PROPERTY_MAX_HEALTH = 0xDCCBC4D2u,
    PROPERTY_IS_PLAYING_A_MOVE = 0xEFFAEBDCu,
    PROPERTY_HEALTH_PERCENT = 0x9F6F5F1Du,
};
const u32 uPROPERTY_KIND = 3;
// Passed for every row of the listing: SetProperty has no case of its own for these keys and
// leaves writing to the brain and the base class.
const u32 uPROPERTY_READ_ONLY = 1;
} // namespace

bool Kelto_ServerEntity_PhysicalObject::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    // The brain is asked first, so it can add properties or answer one of those below in its own
    // way.
    if (m_pxBrain && m_pxBrain->GetProperty(uPropertyID, rxOut, xArgument))
        return true;
    switch (uPropertyID)
    {
    case PROPERTY_IS_DESTRUCTIBLE:
        rxOut = IsDestructible();
        return true;
    case PROPERTY_IS_DEAD:
        rxOut = IsDead();
        return true;
    case PROPERTY_POSITION:
    {
        Kelto_Vector_3 xPosition = GetPosition();
        Kelto_Any_HashID xMarker;
        // A marker hash may be passed as the argument. If it is not set or the marker cannot be
        // found, the object's own position is returned, so the read still succeeds.
        if (xArgument.GetValue(xMarker) && xMarker.IsSet())
        {
            Kelto_Vector_3 xMarkerPosition;
            if (GetMarkerTransform(xMarker.m_uHashID, &xMarkerPosition, nullptr, true, -1, false))
                xPosition = xMarkerPosition;
        }
        rxOut = xPosition;
        return true;
    }
    case PROPERTY_ORIENTATION:
        rxOut = Kelto_Quat(GetOrientation());
        return true;
    case PROPERTY_FORWARD_VECTOR:
        // The columns of the orientation are the object's axes: column 0 is right, column 2 is
        // forward, and up is column 1 negated because Y points down. An unrotated object has its
        // up vector at (0, -1, 0).
        rxOut = GetOrientation().GetColumn2();
        return true;
    case PROPERTY_UP_VECTOR:
        rxOut = -GetOrientation().GetColumn1();
        return true;
    case PROPERTY_RIGHT_VECTOR:
        rxOut = GetOrientation().GetColumn0();
        return true;
    case PROPERTY_SPEED:
        rxOut = GetVelocity().Magnitude();
        return true;
    case PROPERTY_CURRENT_HEALTH:
        rxOut = GetHealth();
        return true;
    case PROPERTY_MAX_HEALTH:
        rxOut = GetMaxHealth();
        return true;
    case PROPERTY_IS_PLAYING_A_MOVE:
    {
        const Kelto_ClientEntity_PhysicalObject* pxClient = Kelto_ClientEntity_PhysicalObject::FindByGUID(GetGuid());
        // Moves are played by the client half, so this is false when there is none or it has no
        // movement system.
        rxOut = pxClient && pxClient->GetMovementSystem() && pxClient->GetMovementSystem()->GetCurrentMove();
        return true;
    }
    case PROPERTY_HEALTH_PERCENT:
    {
        f32 fPercent = 0.0f;
        // A maximum of 0 would divide by zero, so it gives 0 percent. The clamp matters because
        // SetHealth accepts more than the maximum: 150 of 100 reads as 100, while 30 of 120 reads
        // as 25.
        if (m_fMaxHealth > 0.0f)
        {
            fPercent = GetHealth() / m_fMaxHealth * 100.0f;
            fPercent = fPercent < 0.0f ? 0.0f : (fPercent > 100.0f ? 100.0f : fPercent);
        }
        rxOut = fPercent;
        return true;
    }
    default:
        break;
    }
    return Kelto_Entity_Server::GetProperty(uPropertyID, rxOut, xArgument);
}

bool Kelto_ServerEntity_PhysicalObject::SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue)
{
    // The brain may take the write first; what it refuses goes on to the base class.
    if (m_pxBrain && m_pxBrain->SetProperty(uPropertyID, xValue))
        return true;
    return Kelto_Entity_Server::SetProperty(uPropertyID, xValue);
}

void Kelto_ServerEntity_PhysicalObject::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    // The rows come in the order base entity, this table, brain.
    Kelto_Entity_Server::EnumerateProperties(rxSink);
    // The listing shows what a read answers, so scripts see one value for each.
    static const struct
    {
        u32 uKey;
        const char* szName;
        const char* szDescription;
    } s_axProperties[] = {
        {PROPERTY_IS_DESTRUCTIBLE, "Is Destructible", "Whether this object can be destroyed or not."},
        {PROPERTY_IS_DEAD, "Is Dead", "Whether this object has less than zero health."},
        {PROPERTY_POSITION, "Position", "The position of this object."},
        {PROPERTY_ORIENTATION, "Orientation", "The orientation of this object."},
        {PROPERTY_FORWARD_VECTOR, "Forward Vector", "The forward vector of this object."},
        {PROPERTY_UP_VECTOR, "Up Vector", "The up vector of this object."},
        {PROPERTY_RIGHT_VECTOR, "Right Vector", "The right vector of this object."},
        {PROPERTY_SPEED, "Speed", "How fast this object is travelling in metres per second."},
        {PROPERTY_CURRENT_HEALTH, "Current Health", "How much health this object has."},
        {PROPERTY_MAX_HEALTH, "Max Health", "The max value of health this object can have."},
        {PROPERTY_IS_PLAYING_A_MOVE, "Is Playing A Move", "Whether this object is currently playing a move."},
        {PROPERTY_HEALTH_PERCENT, "Health Percent",
         "The current health of this object as a percentage of the max health."},
    };
    const Kelto_Any_Type xNoArgument;
    for (const auto& x : s_axProperties)
    {
        Kelto_Any_Type xValue;
        // The table's own answer, not a brain's.
        Kelto_PhysicalObject_Brain* pxBrain = m_pxBrain;
        m_pxBrain = nullptr;
        GetProperty(x.uKey, xValue, xNoArgument);
        // Put back before the sink is called, so code reached from there meets the object with its
        // brain. Nothing may leave the loop between taking the pointer away and this line, or the
        // brain would be lost.
        m_pxBrain = pxBrain;
        rxSink.AddProperty(x.uKey, xValue, uPROPERTY_KIND, uPROPERTY_READ_ONLY, x.szName, x.szDescription);
    }
    if (m_pxBrain)
        m_pxBrain->EnumerateProperties(rxSink);
}

bool Kelto_ServerEntity_PhysicalObject::GetMarkerTransform(u32 uMarkerHash, Kelto_Vector_3* pxPosition,
                                                           Kelto_Matrix_3x3* pxOrientation, bool bWorldSpace,
                                                           s32 iAttachmentID, bool bBone)
{
    // A hash of 0 means no marker was asked for.
    if (uMarkerHash == 0)
        return false;
    // The markers belong to the model, which only the client half of the object carries.
    Kelto_ClientEntity_PhysicalObject* pxClient = Kelto_ClientEntity_PhysicalObject::FindByGUID(GetGuid());
    if (!pxClient)
        return false;
    // With an animation the answer follows the current pose. The attachment ID counts for markers
    // and is not used for bones.
    if (Kelto_Animation* pxAnimation = pxClient->GetAnimation())
    {
        if (bBone)
            return pxAnimation->GetBoneTransformByHash(uMarkerHash, pxPosition, pxOrientation, bWorldSpace);
        return pxAnimation->GetMarkerPointTransform(uMarkerHash, pxPosition, pxOrientation, bWorldSpace, iAttachmentID);
    }
    // Without an animation the model's skin still knows where its markers stand at rest.
    Kelto_Vector_3 xModelPosition(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xModelOrientation = Kelto_Maths::IdentityMatrix3x3;
    if (!pxClient->GetModelRestMarker(uMarkerHash, &xModelPosition, &xModelOrientation))
        return false;
    // The rest pose is relative to the model, so it is carried over to the object's placement. The
    // vector stands to the left of the matrix, while the object's rotation stands to the left of
    // the model's; the order matters in both products.
    if (bWorldSpace)
    {
        const Kelto_Matrix_3x3 xOrientation = GetOrientation();
        xModelPosition = xModelPosition * xOrientation + GetPosition();
        xModelOrientation = xOrientation * xModelOrientation;
    }
    // Either output may be null, as when GetProperty asks for the position alone. On this path the
    // outputs are written only after the marker has been found.
    if (pxPosition)
        *pxPosition = xModelPosition;
    if (pxOrientation)
        *pxOrientation = xModelOrientation;
    return true;
}

// ---------------------------------------------------------------------------
// Save block

namespace
{
// A count read from a block is used only when it is not negative and its entries fit in the bytes left.
bool CountFits(Kelto_Chunk_Stream& xStream, s64 iCount, u32 uMinEntrySize, const char* szWhat, u32 uGuid)
{
    // The count is widened to 64 bits, so signed and unsigned counts share one check and the
    // product cannot wrap. Three skins of 4 bytes pass with 12 bytes left; -1 fails at once.
    // Allocations sized by a count are made after this check.
    if (iCount >= 0 && u64(iCount) * uMinEntrySize <= xStream.GetBytesLeft())
        return true;
    KELTO_ASSERTF(false,
                      "Kelto_ServerEntity_PhysicalObject::ReadFromChunkStream - bad %s count %lld (%u bytes left). Guid %u",
                      szWhat, (long long)iCount, xStream.GetBytesLeft(), uGuid);
    return false;
}
} // namespace

void Kelto_ServerEntity_PhysicalObject::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The fields have no names in the stream, so their order is the format. A change here needs a
    // new version number and a matching branch in ReadFromChunkStream, which still reads older
    // blocks.
    xStream << u32(uCHUNK_VERSION);
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    Kelto_Quat xOrientation(GetOrientation());
    // The rotation is taken from a matrix that may have drifted from a pure rotation, so it is
    // brought back to unit length before it is saved.
    xOrientation.Normalise();
    Kelto_Vector_3 xAngular;
    GetAngularVelocity(xAngular);
    xStream << GetPosition() << xOrientation << GetVelocity() << xAngular;
    // An object without a body is saved as asleep, so loading does not apply the zero velocities
    // written above.
    xStream << (m_pxDynamicObject ? m_pxDynamicObject->IsAsleep() : true);
    xStream << GetHealth() << m_fMaxHealth;
    // The number of skins is written ahead of them, which lets a reader with a different number of
    // slots find the fields that follow.
    xStream << s32(3) << m_auSkinID[0] << m_auSkinID[1] << m_auSkinID[2];
    xStream << m_uAnimID << m_iAnimFlags << s32(m_uCollisionProxyBlueprint) << m_uStateBits << m_uFlags;
    xStream << m_fAnimTimer << m_sTextureAnimSpeed << m_ucTextureAnimSequence << m_uNumLinkBlocks << m_fAnimEndTime;
    // The 16-bit and 8-bit fields above leave the stream at an uneven place. SkipToAlignment
    // passes over the same padding on reading.
    xStream.WriteAlignmentPadding();
    for (u32 i = 0; i < m_uNumLinkBlocks; ++i)
        xStream << m_pxLinkBlocks[i].m_usWaypointID << m_pxLinkBlocks[i].m_usLinkIndex;
    // Decided by the state bit because that bit was saved above and the reader decides by it too.
    // Testing the pointer instead could leave the stream with a block the reader does not expect,
    // or without one it does.
    if (m_uStateBits & STATE_HAS_BRAIN)
    {
        KELTO_ASSERTF(GetBrain(),
                      "Kelto_ServerEntity_PhysicalObject::WriteToChunkStream - we must have a brain at this point. Guid "
                      "%u, ParentGuid %u",
                      GetGuid(), m_uParentGuid);
        if (m_pxBrain)
            m_pxBrain->WriteToChunkStream(xStream);
    }
    xStream << s32(m_uNumTriggerEvents);
    for (u32 i = 0; i < m_uNumTriggerEvents; ++i)
    {
        xStream << m_pxTriggerEvents[i].m_uEventHash;
        m_pxTriggerEvents[i].m_xBlock.WriteToChunkStream(xStream);
    }
    // The count of a list that is no longer used; the reader still takes it from the stream and
    // skips its entries.
    xStream << s32(0);
    // Read back as the request for a random animation time. False keeps the timer that was saved.
    xStream << false;
}

void Kelto_ServerEntity_PhysicalObject::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    // The rest of the block is left unread. As the pose is applied at the very end, this and the
    // other early returns leave the body where it was.
    if (uVersion < uOLDEST_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Kelto_ServerEntity_PhysicalObject::ReadFromChunkStream - version no longer supported (%u)",
                          uVersion);
        return;
    }
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false,
                          "Kelto_ServerEntity_PhysicalObject::ReadFromChunkStream - version %u is newer than %u; read as "
                          "%u",
                          uVersion, uCHUNK_VERSION, uCHUNK_VERSION);
        uVersion = uCHUNK_VERSION;
    }
    const u32 uGuid = GetGuid();
    // The pose and velocities wait in locals until the shape and flags are set. Their starting
    // values stand in for fields an old block lacks: before version 18 the object counts as asleep
    // and its velocities are not touched.
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Quat xOrientation(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 xLinear(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xAngular(0.0f, 0.0f, 0.0f);
    bool bAsleep = true;
    xStream >> xPosition >> xOrientation;
    if (uVersion >= 18)
        xStream >> xLinear >> xAngular >> bAsleep;
    xStream >> m_fHealth;
    if (uVersion >= 17)
        xStream >> m_fMaxHealth;
    u32 uDropped = 0;
    // Blocks up to version 22 hold a word here that is no longer used. It must still be read, or
    // the fields after it would be taken from the wrong place.
    if (uVersion <= 22)
        xStream >> uDropped;
    if (uVersion >= 21)
    {
        s32 iNumSkins = 0;
        xStream >> iNumSkins;
        if (!CountFits(xStream, iNumSkins, 4, "skin", uGuid))
            return;
        for (s32 i = 0; i < iNumSkins; ++i)
        {
            u32 uTempSkinID = 0;
            xStream >> uTempSkinID;
            // IDs past the third slot are read and dropped to keep the place in the stream. With a
            // count of 5 the last two must be 0, otherwise a skin in use would be lost and the
            // assertion reports it.
            if (i < 3)
                m_auSkinID[i] = uTempSkinID;
            else
                KELTO_ASSERT(uTempSkinID == 0, "Entity was saved out using more skins than is currently allowed , and "
                                               "one of the excess skins was being used.");
        }
    }
    else
        xStream >> m_auSkinID[0];
    xStream >> m_uAnimID >> m_iAnimFlags;
    if (uVersion <= 22)
        xStream >> uDropped;
    s32 iCollisionProxy = -1;
    xStream >> iCollisionProxy >> m_uStateBits >> m_uFlags;
    // The saved bit tells of links blocked in the session that wrote the block. This object has
    // not blocked them yet, and PostLoadInitialise does so when it still applies.
    m_uStateBits &= ~STATE_LINKS_BLOCKED;
    xStream >> m_fAnimTimer >> m_sTextureAnimSpeed >> m_ucTextureAnimSequence;
    u32 uNumLinkBlocks = 0;
    // The count was a single byte before version 20. Reading the wrong width would shift
    // everything behind it.
    if (uVersion >= 20)
        xStream >> uNumLinkBlocks;
    else
    {
        u8 ucNumLinkBlocks = 0;
        xStream >> ucNumLinkBlocks;
        uNumLinkBlocks = ucNumLinkBlocks;
    }
    xStream >> m_fAnimEndTime;
    xStream.SkipToAlignment();
    // An entry takes two 16-bit values, 4 bytes. The check comes before the old list is deleted,
    // so a bad count leaves that list whole.
    if (!CountFits(xStream, uNumLinkBlocks, 4, "link-block", uGuid))
        return;
    delete[] m_pxLinkBlocks;
    m_pxLinkBlocks = nullptr;
    m_uNumLinkBlocks = uNumLinkBlocks;
    if (uNumLinkBlocks)
    {
        m_pxLinkBlocks = new LinkBlock[uNumLinkBlocks];
        for (u32 i = 0; i < uNumLinkBlocks; ++i)
            xStream >> m_pxLinkBlocks[i].m_usWaypointID >> m_pxLinkBlocks[i].m_usLinkIndex;
    }
    // Blocks carry brain data from version 19 on, and from 22 on a missing brain is created to
    // receive it. For 19 to 21 the object must have been given its brain before loading.
    if (uVersion >= 19 && (m_uStateBits & STATE_HAS_BRAIN))
    {
        // An object made with its brain reads into that brain.
        if (uVersion >= 22 && !GetBrain())
            CreateAndInitialiseBrain();
        if (!GetBrain())
        {
            // The brain's data carries no length, so nothing after it can be found: stop here rather than
            // read the brain's bytes as the fields that follow.
            KELTO_ASSERTF(GetBrain(),
                              "Kelto_ServerEntity_PhysicalObject::ReadFromChunkStream - no brain - we will not read "
                              "all of our chunk data. Guid %u, ParentGuid %u",
                              uGuid, m_uParentGuid);
            return;
        }
        if (!m_pxBrain->CanReadSavedState())
        {
            KELTO_ASSERTF(false,
                          "Kelto_ServerEntity_PhysicalObject::ReadFromChunkStream - the brain cannot read its block - "
                          "we will not read all of our chunk data. Guid %u",
                          uGuid);
            return;
        }
        m_pxBrain->ReadFromChunkStream(xStream);
        if (!m_pxBrain->WasSavedStateReadWhole())
        {
            KELTO_ASSERTF(false,
                          "Kelto_ServerEntity_PhysicalObject::ReadFromChunkStream - the brain's block stopped early - "
                          "we will not read all of our chunk data. Guid %u",
                          uGuid);
            return;
        }
    }
    else if (!(m_uStateBits & STATE_HAS_BRAIN))
        DestroyBrain();
    if (uVersion >= 22)
    {
        s32 iNumEvents = 0;
        xStream >> iNumEvents;
        // An entry needs at least 6 bytes: 4 for the hash and 2 or more for its message block.
        // Blocks before version 24 hold the message block in an older form, which the flag in the
        // read call below selects.
        if (!CountFits(xStream, iNumEvents, 6, "trigger-event", uGuid))
            return;
        delete[] m_pxTriggerEvents;
        m_pxTriggerEvents = nullptr;
        m_uNumTriggerEvents = u32(iNumEvents);
        if (iNumEvents > 0)
        {
            m_pxTriggerEvents = new TriggerEvent[iNumEvents];
            for (s32 i = 0; i < iNumEvents; ++i)
            {
                xStream >> m_pxTriggerEvents[i].m_uEventHash;
                m_pxTriggerEvents[i].m_xBlock.ReadFromChunkStream(xStream, uVersion < 24);
            }
        }
        s32 iNumLegacy = 0;
        xStream >> iNumLegacy;
        // Each entry is a string of at least one 4-byte group and a word.
        if (!CountFits(xStream, iNumLegacy, 8, "legacy list", uGuid))
            return;
        // The names and values are read and dropped; their length varies, so they have to be
        // walked through one by one.
        for (s32 i = 0; i < iNumLegacy; ++i)
        {
            Kelto_String xName;
            u32 uValue = 0;
            xStream.ReadStringObject(&xName);
            xStream >> uValue;
        }
    }
    if (uVersion >= 28)
    {
        bool bRandomiseAnimTimer = false;
        xStream >> bRandomiseAnimTimer;
        // Replaces the saved timer by a random start between 0 and 10, so objects that share an
        // animation need not run in step.
        if (bRandomiseAnimTimer)
            m_fAnimTimer = Kelto_Random::GetFloatInRange(0.0f, 10.0f);
    }
    if (uVersion < 25)
    {
        // Versions before 25 used other bit positions. The result starts at 9 and each old bit
        // adds its new one: a stored 0x5 has bits 0x1 and 0x4 and becomes 9 + 0x10000 + 0x20000 =
        // 0x30009.
        const s32 iStored = m_iAnimFlags;
        s32 iFlags = 9;
        if (iStored & 0x1)
            iFlags += 0x10000;
        if (iStored & 0x4)
            iFlags += 0x20000;
        if (iStored & 0x400)
            iFlags += 0x40000;
        m_iAnimFlags = iFlags;
    }

    // Applied after the skins and flags are read, because the lookup may take the shape from the
    // first skin and the flags may keep the body disabled.
    SetCollisionProxyBlueprint(u32(iCollisionProxy));
    if (m_pxDynamicObject)
        m_pxDynamicObject->TeleportPosition(xPosition);
    SetPosition(xPosition);
    Kelto_Matrix_3x3 xMatrix;
    xOrientation.ToMatrix(xMatrix);
    SetOrientation(xMatrix);
    // A sleeping body is given no velocities, so that loading does not wake it.
    if (!bAsleep)
    {
        SetLinearVelocity(xLinear);
        SetAngularVelocity(xAngular);
    }
    if (uVersion < 27)
    {
        // Before version 27 the bits 0x20 and 0x400 are not taken from the block: both are cleared
        // and 0x20 is set again from bit 0. So 0x421 becomes 0x21 and 0x420 becomes 0. The flags
        // are stored directly, which avoids the body changes and client update of SetFlags.
        m_uFlags = (m_uFlags & ~u32(0x20 | 0x400)) | ((m_uFlags & 1) ? 0x20u : 0u);
    }
}
