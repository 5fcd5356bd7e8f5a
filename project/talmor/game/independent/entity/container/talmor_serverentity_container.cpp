/*
 * Applies damage to containers on the server, and loads, saves and sends their game settings. A
 * damage request first records its source, then goes to the engine's damage through m_rxEngine. A
 * part that was reached may be pushed by Talmor_ContainerDamageImpulse, which works on the dynamic
 * body of the client container in the same process. A change of state can also report a found
 * bottle. Last, if asked for, a report goes to the client entities, where it plays the impact
 * effect. The chunk code and WriteGameCreateData carry the same flags and bottle index to later
 * loads and to clients.
 */
#include "project/talmor/game/independent/entity/container/talmor_serverentity_container.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/entity/physicalobject/kelto_waypointlinkgraph.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// The dynamic mesh of the client container of the same GUID, which the server runs too.
Kelto_ClientContainerInstance_Mesh* FindClientMesh(u32 uContainerGuid, s32 iUniqueId)
{
    Kelto_ClientEntity_Container* pxClient = Kelto_ClientEntity_Container::FindByGUID(uContainerGuid, true);
    Kelto_ClientContainerInstance_Mesh* pxMesh =
        pxClient ? Kelto_ClientContainerInstance_Mesh::Cast(pxClient->FindInstance((u32)iUniqueId)) : nullptr;
    const Kelto_Physics_Object* pxBody = pxMesh ? pxMesh->GetPhysicsObject() : nullptr;
    // Null covers every failure alike: no client container, no such part, a part that is not a
    // mesh, no body, or a body that is not dynamic. A mesh that is returned therefore has a body,
    // and FindDynamicBody relies on that.
    return pxBody && pxBody->GetType() == KELTO_PHYSICS_OBJECT_DYNAMIC ? pxMesh : nullptr;
}

// The impulse target used unless SetTarget names another. It keeps no pointers between calls and
// finds the mesh again by GUID and part id each time, so a body that has gone is simply not
// pushed.
class ClientContainerBodies : public Talmor_ContainerImpulseTarget
{
public:
    bool FindDynamicBody(u32 uContainerGuid, s32 iUniqueId, Kelto_Vector_3& rxBodyPosition, f32& rfProxyRadius) override
    {
        const Kelto_ClientContainerInstance_Mesh* pxMesh = FindClientMesh(uContainerGuid, iUniqueId);
        if (!pxMesh)
            return false;
        const Kelto_Physics_Object& xBody = *pxMesh->GetPhysicsObject();
        const Kelto_AVector3& xCentre = xBody.GetBodyPosition();
        rxBodyPosition = Kelto_Vector_3(xCentre.x, xCentre.y, xCentre.z);
        const Kelto_CollisionObject* pxProxy = xBody.GetCollisionProxyData();
        // A radius of -1 tells Apply that there are no bounds to limit the push with.
        rfProxyRadius = pxProxy ? pxProxy->GetBoundingRadius() : -1.0f;
        return true;
    }
    void ApplyImpulseAtPoint(u32 uContainerGuid, s32 iUniqueId, const Kelto_Vector_3& xImpulse,
                             const Kelto_Vector_3& xPoint) override
    {
        if (Kelto_ClientContainerInstance_Mesh* pxMesh = FindClientMesh(uContainerGuid, iUniqueId))
            pxMesh->ApplyLinearImpulse(xImpulse, xPoint, false);
    }
};

ClientContainerBodies s_xClientContainerBodies;
// Null means the client bodies above; GetTarget makes that choice.
Talmor_ContainerImpulseTarget* s_pxImpulseTarget = nullptr;

// A direction within the cone of half-angle fHalfAngle around the unit direction xAxis.
Kelto_Vector_3 RandomDirectionInCone(const Kelto_Vector_3& xAxis, f32 fHalfAngle)
{
    // Drawing the cosine evenly, not the angle, spreads the directions evenly over the cap of the
    // cone instead of crowding them round the axis. A half-angle of 60 degrees draws from 0.5 to
    // 1.
    const f32 fCos = Kelto_Random::GetFloatInRange(std::cos(fHalfAngle), 1.0f);
    // Rounding could take the difference just below zero, and the root would then be NaN.
    const f32 fSin = std::sqrt(std::max(0.0f, 1.0f - fCos * fCos));
    const f32 fTurn = Kelto_Random::GetFloatInRange(0.0f, Talmor_ContainerDamageImpulse::fTWO_PI);
    // Any two axes across the direction.
    Kelto_Vector_3 xAcross = std::fabs(xAxis.y) < 0.9f ? Kelto_Vector_3(0.0f, 1.0f, 0.0f) : Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    // The helper axis is y unless the direction is within about 26 degrees of vertical (0.9 or
    // more in y), when it is x. Crossing two nearly parallel vectors would leave almost no length
    // to normalise.
    Kelto_Vector_3 xU = xAcross ^ xAxis;
    xU.Normalise();
    // Both inputs are unit vectors at right angles, so this one needs no normalising, and the
    // direction returned below has unit length too.
    const Kelto_Vector_3 xV = xAxis ^ xU;
    return xAxis * fCos + (xU * std::cos(fTurn) + xV * std::sin(fTurn)) * fSin;
}
} // namespace

// ---------------------------------------------------------------------------
// The impulse

Talmor_ContainerDamageImpulse::Tuning Talmor_ContainerDamageImpulse::GetTuning(u32 uDamageTypeHash)
{
    // The defaults of Tuning stand when there is no blueprint of the damage type, and for single
    // values that it lacks.
    Tuning x;
    if (const Kelto_Blueprint* pxType = Kelto_Blueprint_System::GetBlueprint(uDAMAGE_TYPE_BLUEPRINT_TYPE, uDamageTypeHash))
    {
        x.m_fMinScale = pxType->GetBlueprintValueFloat(uMIN_SCALE, x.m_fMinScale);
        x.m_fMaxScale = pxType->GetBlueprintValueFloat(uMAX_SCALE, x.m_fMaxScale);
        // The blueprint holds degrees and the tuning radians: 90 becomes about 1.571. The
        // parameter is looked for first so that a missing one keeps the default, which is not
        // converted.
        if (pxType->FindParameter(uCONE_ANGLE, true))
            x.m_fConeAngle = pxType->GetBlueprintValueFloat(uCONE_ANGLE, 0.0f) * fDEGREES_TO_RADIANS;
        x.m_fLeverFraction = std::clamp(pxType->GetBlueprintValueFloat(uLEVER_FRACTION, x.m_fLeverFraction), 0.0f, 1.0f);
    }
    x.m_fMinScale = std::max(0.0f, x.m_fMinScale);
    x.m_fMaxScale = std::max(0.0f, x.m_fMaxScale);
    // The order matters. Both scales are first raised to zero or more, then the lower one is
    // brought down to the upper, so that the random range is never reversed: 1.5 and 1.2 become
    // 1.2 and 1.2.
    x.m_fMinScale = std::min(x.m_fMinScale, x.m_fMaxScale);
    // Apply halves this angle, so the half-angle is at most pi, which is the whole sphere.
    x.m_fConeAngle = std::clamp(x.m_fConeAngle, 0.0f, fTWO_PI);
    return x;
}

// The target is not owned. It must stay alive until another is set, and null brings the default
// back.
void Talmor_ContainerDamageImpulse::SetTarget(Talmor_ContainerImpulseTarget* pxTarget) { s_pxImpulseTarget = pxTarget; }

Talmor_ContainerImpulseTarget* Talmor_ContainerDamageImpulse::GetTarget()
{
    return s_pxImpulseTarget ? s_pxImpulseTarget : &s_xClientContainerBodies;
}

void Talmor_ContainerDamageImpulse::Apply(u32 uPartClassification, s32 iUniqueId,
                                          Talmor_ContainerImpulseTarget& rxTarget) const
{
    // Only mesh parts are pushed, and only by the server. The cheap tests come before the body is
    // looked up.
    if (!Kelto_Network::IsServer() || uPartClassification != uCLASSIFICATION_MESH || !m_pxDamage)
        return;
    Kelto_Vector_3 xBodyPosition(0.0f, 0.0f, 0.0f);
    f32 fProxyRadius = -1.0f;
    if (!rxTarget.FindDynamicBody(m_uContainerGuid, iUniqueId, xBodyPosition, fProxyRadius))
        return;
    const Tuning xTuning = GetTuning(m_pxDamage->m_uDamageTypeHash);
    Kelto_Vector_3 xDirection = m_pxDamage->m_xDirection;
    // A zero direction cannot be normalised. It stays zero, which makes the impulse zero and skips
    // the cone below.
    if (xDirection.MagnitudeSquared() > 0.0f)
        xDirection.Normalise();
    const f32 fScale = Kelto_Random::GetFloatInRange(xTuning.m_fMinScale, xTuning.m_fMaxScale);
    Kelto_Vector_3 xImpulse = xDirection * (m_pxDamage->m_fImpulse * fScale);
    // The cone's full angle is halved, so a cone of 30 degrees turns the push by 15 degrees at
    // most. Only the direction is drawn again; the strength stays that of the scaled impulse.
    if (xTuning.m_fConeAngle > 0.0f && xDirection.MagnitudeSquared() > 0.0f)
        xImpulse = RandomDirectionInCone(xDirection, xTuning.m_fConeAngle * 0.5f) * xImpulse.Magnitude();
    // The lever runs from the body's position to the hit. Its fraction sets where along that line
    // the push lands: 0 is the body's position and 1 the hit point.
    const Kelto_Vector_3 xLever = m_pxDamage->m_xPosition - xBodyPosition;
    f32 fFraction = xTuning.m_fLeverFraction;
    const f32 fLeverLength = xLever.Magnitude();
    // A hit beyond the body's bounds pushes it at its bounds, not further out.
    if (fProxyRadius >= 0.0f && fLeverLength != 0.0f)
        fFraction = std::min(fFraction, fProxyRadius / fLeverLength);
    rxTarget.ApplyImpulseAtPoint(m_uContainerGuid, iUniqueId, xImpulse, xBodyPosition + xLever * fFraction);
}

// ---------------------------------------------------------------------------
// The server container

Talmor_ServerEntity_Container::Talmor_ServerEntity_Container(u32 uGuid)
    : Kelto_ServerEntity_Container(uGuid), m_xBaseEngine(*this), m_rxEngine(m_xBaseEngine), m_iBottleIndex(-1),
      m_bIsSaveable(true), m_uLastDamagerGuid(KELTO_GUID_UNREGISTERED), m_uLastDamageSequenceId(0),
      m_uLastDamageTypeHash(0), m_uContainerFlags(FLAG_MESH_PHYSICS)
{
}

// The engine handed in is kept by reference and must outlive the entity. A new container has no
// bottle, and its only flag is the mesh physics one.
Talmor_ServerEntity_Container::Talmor_ServerEntity_Container(u32 uGuid, Talmor_ServerContainerEngine& rxEngine)
    : Kelto_ServerEntity_Container(uGuid), m_xBaseEngine(*this), m_rxEngine(rxEngine), m_iBottleIndex(-1),
      m_bIsSaveable(true), m_uLastDamagerGuid(KELTO_GUID_UNREGISTERED), m_uLastDamageSequenceId(0),
      m_uLastDamageTypeHash(0), m_uContainerFlags(FLAG_MESH_PHYSICS)
{
}

Kelto_Entity_Server* Talmor_ServerEntity_Container::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_Container(uGuid);
}

bool Talmor_ServerEntity_Container::BaseEngine::Damage(f32 fAmount, const Kelto_Vector_3& xHitPosition, s32 iUniqueId,
                                                       const Talmor_ContainerDamageImpulse& xCallback)
{
    // Written this way round, the test turns away NaN as well as zero and negative amounts.
    if (!(fAmount > 0.0f))
        return false;
    Kelto_ContainerDamage xDamage;
    xDamage.m_fAmount = fAmount;
    xDamage.m_xPosition = xHitPosition;
    Kelto_ContainerDamageResult xResult;
    m_rxEntity.Kelto_ServerEntity_Container::ApplyDamage(xResult, xDamage, (u32)iUniqueId, true);
    // The part the damage reached is pushed on the client side's body.
    const Kelto_ServerContainerInstance* pxPart = m_rxEntity.GetServerInstance((u32)iUniqueId);
    // The part is looked up after the damage, so the null test covers an id that has no instance
    // by then.
    if (xResult.m_bApplied && pxPart)
        xCallback.Apply(pxPart->GetClassification(), iUniqueId, *Talmor_ContainerDamageImpulse::GetTarget());
    // The answer is whether the state changed, not whether damage was taken. ApplyDamage hangs the
    // bottle reward on it.
    return xResult.m_bStateChanged;
}

void Talmor_ServerEntity_Container::BaseEngine::ApplyClientImpulse(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPosition,
                                                                   s32 iUniqueId)
{
    // The part's physics owner takes it: a part riding another, or sharing its collection's body.
    if (Kelto_ClientEntity_Container* pxClient = Kelto_ClientEntity_Container::FindByGUID(m_rxEntity.GetGuid(), true))
        pxClient->ApplyLinearImpulse(xImpulse, xPosition, (u32)iUniqueId, false, true);
}

void Talmor_ServerEntity_Container::BaseEngine::ReadRecord(Kelto_Chunk_Stream& xStream)
{
    m_rxEntity.Kelto_ServerEntity_Container::ReadFromChunkStream(xStream);
}

void Talmor_ServerEntity_Container::BaseEngine::WriteRecord(Kelto_Chunk_Stream& xStream)
{
    m_rxEntity.Kelto_ServerEntity_Container::WriteToChunkStream(xStream);
}

bool Talmor_ServerEntity_Container::BaseEngine::HandleMessage(Kelto_Message* pxMessage)
{
    // The base's handler is named outright, since a virtual call would lead back here through the
    // override's default case.
    return m_rxEntity.Kelto_ServerEntity_Container::HandleMessage(pxMessage);
}

void Talmor_ServerEntity_Container::ApplyWaypointLinkBlock(const Kelto_Container_LinkBlock& xBlock, u32,
                                                           const Kelto_Container*, bool bBlock)
{
    if (Kelto_WaypointLinkGraph* pxGraph = Kelto_WaypointLinkGraph::GetInstance())
        pxGraph->ChangeConnectionBlockCount(xBlock.m_usWaypointID, xBlock.m_usLinkIndex, bBlock);
}

void Talmor_ServerEntity_Container::RecordDamageSource(const Talmor_EntityDamage_RequestVictim& xDamage)
{
    // The instigator is credited before the attacker, which is used only when no instigator is
    // given.
    m_uLastDamagerGuid =
        xDamage.m_uInstigatorGuid != KELTO_GUID_UNREGISTERED ? xDamage.m_uInstigatorGuid : xDamage.m_uAttackerGuid;
    m_uLastDamageSequenceId = xDamage.m_uSequenceId;
    m_uLastDamageTypeHash = xDamage.m_uDamageTypeHash;
}

void Talmor_ServerEntity_Container::ApplyDamage(const Talmor_EntityDamage_RequestVictim& xDamage, const void*,
                                                bool bSendToClients)
{
    const s32 uUniqueID = xDamage.m_iContainerPartId;
    // An id of -1 names no part. The request is dropped whole: no source is recorded and no report
    // is sent.
    if (uUniqueID == -1)
    {
        KELTO_ASSERTF(false,
                      "Tried to damage container entity (guid %d) but we didn't supply a valid unique ID. This is no "
                      "longer supported.",
                      static_cast<int>(GetGuid()));
        return;
    }
    // Recorded before the damage is applied, so the fields already describe this hit while the
    // engine works on it, and they keep it even if nothing changes.
    RecordDamageSource(xDamage);
    Kelto_Vector_3 xDirection = xDamage.m_xDirection;
    if (xDirection.MagnitudeSquared() > 0.0f)
        xDirection.Normalise();
    const Kelto_Vector_3 xImpulse = xDirection * xDamage.m_fImpulse;
    const Kelto_Vector_3 xHitPosition = xDamage.m_xPosition;
    const Talmor_ContainerDamageImpulse xCallback(GetGuid(), xDamage);
    if (m_rxEngine.Damage(xDamage.m_fDamage, xHitPosition, uUniqueID, xCallback))
    {
        // This flag is part of m_uContainerFlags and so goes into the saved record.
        m_uContainerFlags |= FLAG_STATE_CHANGED;
        if (m_iBottleIndex >= 0)
        {
            // The payload is two 32-bit words, low byte first: the kind of reward, then the
            // bottle. Index 3 ends it with 03 00 00 00.
            u8 aucData[8];
            Kelto_Endian_StoreLE32(aucData, uREWARD_BOTTLE_FOUND);
            Kelto_Endian_StoreLE32(aucData + 4, static_cast<u32>(m_iBottleIndex));
            // If no message can be had, the reward is left out and the rest of the damage goes on.
            if (Kelto_Message* pxMessage =
                    Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER_REWARD_EVENT, sizeof(aucData), 0, aucData))
            {
                pxMessage->SetGuaranteedDelivery(true);
                pxMessage->SetFromGuid(GetGuid());
                pxMessage->SetToGuid(KELTO_GUID_SERVER);
                Kelto_Network::SendMessage(pxMessage, true, true);
            }
        }
    }
    else if (xImpulse.MagnitudeSquared() != 0.0f)
    {
        // Reached when the state did not change but the hit carries an impulse. Without either,
        // both the flag and the body are left alone.
        m_uContainerFlags &= ~FLAG_STATE_CHANGED;
        // This push takes the request's impulse as it is, without the scale or cone of the damage
        // type's tuning.
        m_rxEngine.ApplyClientImpulse(xImpulse, xHitPosition, uUniqueID);
    }
    // The damage itself is done by now; the argument decides only about the report.
    if (!bSendToClients)
        return;
    Talmor_EntityDamage_ApplyToEntity xReport;
    xReport.m_uDamageTypeHash = xDamage.m_uDamageTypeHash;
    xReport.m_pxItemBlueprint = xDamage.m_pxItemBlueprint;
    xReport.m_uAttackerGuid = xDamage.m_uAttackerGuid;
    xReport.m_uInstigatorGuid = xDamage.m_uInstigatorGuid;
    xReport.m_uSequenceId = xDamage.m_uSequenceId;
    xReport.m_fDamage = xDamage.m_fDamage;
    xReport.m_fTime = xDamage.m_fTime;
    xReport.m_xPosition = xDamage.m_xPosition;
    xReport.m_xDirection = xDamage.m_xDirection;
    xReport.m_xNormal = xDamage.m_xNormal;
    xReport.m_uCollisionEffectHash = xDamage.m_uCollisionEffectHash;
    xReport.m_uVictimGuid = GetGuid();
    // The report carries a fixed health of 100 and repeats the requested damage as the damage
    // applied, whatever the engine answered, so a receiver cannot learn the outcome from these
    // two.
    xReport.m_fHealth = 100.0f;
    xReport.m_fDamageApplied = xDamage.m_fDamage;
    xReport.m_pxMaterialResponse = xDamage.m_pxMaterialResponse;
    xReport.m_fImpulse = xDamage.m_fImpulse;
    xReport.m_iHitPart = xDamage.m_iHitPart;
    xReport.m_iReactionPart = xDamage.m_iSecondaryHitPart;
    xReport.m_auSkinElementFlags[0] = 0;
    xReport.m_auSkinElementFlags[1] = 0;
    xReport.m_iContainerPartId = uUniqueID;
    for (u32 u = 0; u < 3; ++u)
        xReport.m_abFlags[u] = xDamage.m_abHitFlags[u];
    Talmor_EntityDamage_Message_ApplyToEntity::Send(xReport, GetGuid(), KELTO_GUID_MY_CLIENT_ENTITIES);
}

bool Talmor_ServerEntity_Container::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY_COMPRESSED:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY:
        // The client container plays the exit effect, so the message is passed on under this
        // entity's GUID with the delivery it came with.
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, GetGuid(),
                                      pxMessage->IsUsingGuaranteedDelivery(), true);
        return true;
    default:
        return m_rxEngine.HandleMessage(pxMessage);
    }
}

void Talmor_ServerEntity_Container::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Records older than the game's own start straight with the engine's.
    if (xStream.GetBytesLeft() < 4 || xStream.PeekU32() < uFIRST_GAME_VERSION)
    {
        m_rxEngine.ReadRecord(xStream);
        return;
    }
    u32 uVersion = 0;
    xStream >> uVersion;
    // A newer version stops the load before the engine's record, so nothing behind the word is
    // read.
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for container entity", static_cast<int>(uVersion));
        return;
    }
    m_rxEngine.ReadRecord(xStream);
    // The first game version saved no flags, so the mesh physics flag is set for it here. Version
    // 1001 added the flags and 1002 the bottle index; a 1001 record thus leaves the index as it
    // was.
    if (uVersion == uFIRST_GAME_VERSION)
        m_uContainerFlags |= FLAG_MESH_PHYSICS;
    if (uVersion >= 1001)
        xStream >> m_uContainerFlags;
    if (uVersion >= 1002)
        xStream >> m_iBottleIndex;
}

void Talmor_ServerEntity_Container::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The newest version is always written, so every field follows, in the order in which
    // ReadFromChunkStream takes them.
    xStream << uCHUNK_VERSION;
    m_rxEngine.WriteRecord(xStream);
    xStream << m_uContainerFlags << m_iBottleIndex;
}

void Talmor_ServerEntity_Container::WriteGameCreateData(u8* pucOut) const
{
    // The buffer must hold 7 bytes, which the client's ReadGameCreateData takes apart in the same
    // order.
    Kelto_Endian_StoreLE32(pucOut, static_cast<u32>(m_iBottleIndex));
    pucOut[4] = (m_uContainerFlags & FLAG_MESH_PHYSICS) ? 1 : 0;
    // The sense is turned round here: a set flag on the server becomes 0, not ignored, on the
    // client. A new container without a bottle gives FF FF FF FF 01 01 01, the same values the
    // client's constructor starts with.
    pucOut[5] = (m_uContainerFlags & FLAG_MOVE_TEST_0x400) ? 0 : 1;
    pucOut[6] = (m_uContainerFlags & FLAG_MOVE_TEST_0x4000) ? 0 : 1;
}

namespace
{
// The game's container replaces the engine's whatever the order of registration.
const Kelto_ContainerRegistrar_ServerEntity g_xGameServerEntity(&Talmor_ServerEntity_Container::Create, true);
} // namespace
