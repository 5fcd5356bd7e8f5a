/*
 * Gives a physical object a simulated body, saves and restores that body's settings, and sends the
 * object's state to its clients. Loading picks the body type through SetPhysicsType, which keeps
 * the static flags in step, and only then sets the body's other values. Live objects are found by
 * GUID through one registry, which all instances share together with a report limiter. A static
 * object's state goes out once and is then held back until m_bClientUpdateSent is cleared again.
 */
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicsobject.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"

namespace
{
struct PhysicsObjectStatics
{
    Kelto_HashedList<Kelto_ServerEntity_PhysicsObject> xRegistry{8};
    Kelto_ReportLimiter xBlockReports;
};

// Built on the first call, so an object constructed during static initialisation still finds a
// ready registry.
PhysicsObjectStatics& S()
{
    static PhysicsObjectStatics s_x;
    return s_x;
}
} // namespace

// The initialisers of the two virtual bases run only when this class is the most derived one; a
// class derived from it has to construct both bases itself. This constructor makes no body:
// SetPhysicsType does.
Kelto_ServerEntity_PhysicsObject::Kelto_ServerEntity_PhysicsObject(u16 usClassification, u32 uGuid, bool)
    : Kelto_Entity_Server(usClassification, uGuid), Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      m_bClientUpdateSent(false)
{
    S().xRegistry.AddToList(this, true);
    m_uFlags |= 0x0001 | 0x0020;
}

Kelto_ServerEntity_PhysicsObject::~Kelto_ServerEntity_PhysicsObject()
{
    // Only an entry that is this very object is removed. If another object holds the GUID in the
    // registry, its entry stays and the assert reports the mismatch.
    const bool bFound = S().xRegistry.FindEntity(GetGuid(), false) == this;
    KELTO_ASSERT(bFound, "physics object missing from its registry");
    if (bFound)
        S().xRegistry.RemoveFromList(this);
}

Kelto_ServerEntity_PhysicsObject* Kelto_ServerEntity_PhysicsObject::FindByGUID(u32 uGuid)
{
    return S().xRegistry.FindEntity(uGuid, true);
}

Kelto_ReportLimiter& Kelto_ServerEntity_PhysicsObject::GetBlockReportLimiter()
{
    return S().xBlockReports;
}

// Accepts its own class and whatever the parent accepts, so a query for a parent class also
// succeeds.
bool Kelto_ServerEntity_PhysicsObject::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_PhysicsObject ||
           Kelto_ServerEntity_PhysicalObject::IsClassification(usClassification);
}

// Body and static flags change only when there is no body yet or its type differs; repeating the
// current type does not trigger a new client update.
void Kelto_ServerEntity_PhysicsObject::SetPhysicsType(s32 iType, bool bSetLinkBlocking)
{
    if (!m_pxDynamicObject || m_pxDynamicObject->GetType() != u32(iType))
    {
        // An existing body changes type in place, so m_pxDynamicObject keeps pointing to the same
        // body.
        if (m_pxDynamicObject)
            m_pxDynamicObject->SetType(u32(iType));
        else
            m_pxDynamicObject = Kelto_Physics_Object::Create(u32(iType));
        // Create may return null. The flags below follow the requested type even then, and
        // WriteToChunkStream falls back on them for the type it saves.
        if (m_pxDynamicObject)
            m_pxDynamicObject->SetOwnerGuid(GetGuid());
        if (iType == KELTO_PHYSICS_OBJECT_STATIC)
        {
            m_uFlags |= FLAG_STATIC;
            // Clients may last have seen the object as a moving one, so its state has to go out
            // once more.
            m_bClientUpdateSent = false;
            SetStaticFlag(true);
        }
        else
        {
            m_uFlags &= ~FLAG_STATIC;
            SetStaticFlag(false);
        }
    }
    // Outside the type test on purpose: link blocking is brought in line even when the type was
    // already right.
    if (bSetLinkBlocking)
        SetBlocksWaypointLinks(iType == KELTO_PHYSICS_OBJECT_STATIC);
}

// The version decides how much follows it. Versions 0 and 1 hold nothing more, 2 adds the type, 3
// the proxy and five floats, 4 the angular damping, and 5 stores the real type where 2 to 4 stored
// yes or no for static.
void Kelto_ServerEntity_PhysicsObject::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uPHYSICS_OBJECT_CHUNK_VERSION)
    {
        KELTO_LIMITED_ASSERTF(S().xBlockReports, "Unsupported chunk version %u of physics object %u", uVersion,
                              GetGuid());
        // A newer block is read with the newest known layout: version 9 is taken as 5.
        uVersion = uPHYSICS_OBJECT_CHUNK_VERSION;
    }
    if (uVersion <= 1)
    {
        // Both versions mean static; only version 0 also turns on link blocking, while version 1
        // leaves that setting as it was.
        SetPhysicsType(KELTO_PHYSICS_OBJECT_STATIC, uVersion == 0);
        return;
    }
    u32 uType = 0;
    xStream >> uType;
    // Here the word only answers whether the object is static: 0 gives dynamic, any other value
    // gives static.
    if (uVersion <= 4)
        uType = uType != 0 ? KELTO_PHYSICS_OBJECT_STATIC : KELTO_PHYSICS_OBJECT_DYNAMIC;
    else if (uType > KELTO_PHYSICS_OBJECT_EXTERNALCONTROL)
    {
        // A type the physics cannot run would be kept as it is; the writer's default replaces it.
        const u32 uDefault = (m_uFlags & FLAG_STATIC) ? KELTO_PHYSICS_OBJECT_STATIC : KELTO_PHYSICS_OBJECT_DYNAMIC;
        KELTO_LIMITED_ASSERTF(S().xBlockReports, "Physics object %u has unknown physics type %u; using %u", GetGuid(),
                              uType, uDefault);
        uType = uDefault;
    }
    SetPhysicsType(s32(uType), false);
    if (uVersion == 2)
        return;
    s32 iProxy = 0;
    // The same values WriteToChunkStream saves for an object without a body; keep the two sets
    // equal.
    f32 fGravity = 1.0f, fRestitution = 1.0f, fFriction = 0.2f, fLinearDamping = 0.001f, fInvMass = 1.0f;
    xStream >> iProxy >> fGravity >> fRestitution >> fFriction >> fLinearDamping >> fInvMass;
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(fInvMass > 0.0f))
    {
        // Static and externally controlled bodies get the same repair, but without a report.
        if (uType != KELTO_PHYSICS_OBJECT_STATIC && uType != KELTO_PHYSICS_OBJECT_EXTERNALCONTROL)
            KELTO_LIMITED_ASSERTF(S().xBlockReports,
                                  "Entity %d has infinite mass. This should no longer be necessary for any type of "
                                  "physics object. Fixing up the value to 1, but this may need changing in tools.",
                                  static_cast<s32>(GetGuid()));
        fInvMass = 1.0f;
    }
    if (m_pxDynamicObject)
    {
        m_pxDynamicObject->SetCollisionProxy(iProxy);
        m_pxDynamicObject->SetGravityScale(fGravity);
        m_pxDynamicObject->SetRestitution(fRestitution);
        m_pxDynamicObject->SetFriction(fFriction);
        m_pxDynamicObject->SetLinearDamping(fLinearDamping);
        m_pxDynamicObject->SetInverseMass(fInvMass);
    }
    if (uVersion >= 4)
    {
        f32 fAngularDamping = 0.01f;
        // Read even when there is no body, so that the stream ends up past the whole block. For
        // version 3 the body's own angular damping stays.
        xStream >> fAngularDamping;
        if (m_pxDynamicObject)
            m_pxDynamicObject->SetAngularDamping(fAngularDamping);
    }
}

// Writes the newest layout whatever version was loaded. The order has to match ReadFromChunkStream
// value for value.
void Kelto_ServerEntity_PhysicsObject::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const Kelto_Physics_Object* pxBody = m_pxDynamicObject;
    // Without a body the static flag is the one record of the type, so a static object is still
    // saved as static.
    const u32 uDefaultType = (m_uFlags & FLAG_STATIC) ? KELTO_PHYSICS_OBJECT_STATIC : KELTO_PHYSICS_OBJECT_DYNAMIC;
    u32 uVersion = uPHYSICS_OBJECT_CHUNK_VERSION;
    u32 uType = pxBody ? pxBody->GetType() : uDefaultType;
    s32 iProxy = pxBody ? pxBody->GetCollisionProxy() : 0;
    f32 fGravity = pxBody ? pxBody->GetGravityScale() : 1.0f;
    f32 fRestitution = pxBody ? pxBody->GetRestitution() : 1.0f;
    f32 fFriction = pxBody ? pxBody->GetFriction() : 0.2f;
    f32 fLinearDamping = pxBody ? pxBody->GetLinearDamping() : 0.001f;
    f32 fInvMass = pxBody ? pxBody->GetInverseMass(false) : 1.0f;
    f32 fAngularDamping = pxBody ? pxBody->GetAngularDamping() : 0.01f;
    xStream << uVersion << uType << iProxy << fGravity << fRestitution << fFriction << fLinearDamping << fInvMass
            << fAngularDamping;
}

void Kelto_ServerEntity_PhysicsObject::SendClientUpdate()
{
    // A static object only needs its state once, unless it died or others watch it over the network.
    if ((m_uFlags & FLAG_STATIC) && GetHealth() != 0.0f && !Kelto_Network::IsExternalNetworkActive() &&
        m_bClientUpdateSent)
        return;
    Kelto_PhysicalObject_ClientUpdate xRecord;
    FillClientUpdate(xRecord);
    u8 aucData[Kelto_PhysicalObject_ClientUpdate::uSIZE];
    xRecord.Serialise(aucData);
    // The message owns a copy of the bytes: it may outlive this buffer on its way out.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, sizeof(aucData),
                                                              GetClassification());
    // Leaving before the mark is set means a static object whose first update got no message tries
    // again on the next call.
    if (!pxMessage)
        return;
    std::memcpy(pxMessage->GetData(), aucData, sizeof(aucData));
    m_bClientUpdateSent = true;
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}
