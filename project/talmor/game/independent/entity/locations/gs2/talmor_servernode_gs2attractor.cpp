#include "project/talmor/game/independent/entity/locations/gs2/talmor_servernode_gs2attractor.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

Talmor_ServerNode_GS2Attractor::Talmor_ServerNode_GS2Attractor(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_GS2Node(uGuid, usClassification), Kelto_ServerNode_GS2Attractor(uGuid, usClassification),
      Talmor_ServerNode_GS2Node(uGuid, usClassification)
{
    GetList().AddToList(this, true);
}

Talmor_ServerNode_GS2Attractor::~Talmor_ServerNode_GS2Attractor()
{
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerNode_GS2Attractor::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerNode_GS2Attractor(uGuid, KeltoEntityClass_GS2Attractor);
}

Kelto_HashedList<Talmor_ServerNode_GS2Attractor>& Talmor_ServerNode_GS2Attractor::GetList()
{
    static Kelto_HashedList<Talmor_ServerNode_GS2Attractor> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerNode_GS2Attractor* Talmor_ServerNode_GS2Attractor::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

bool Talmor_ServerNode_GS2Attractor::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_GS2Attractor ||
           Talmor_ServerNode_GS2Node::IsClassification(usClassification) ||
           Kelto_ServerNode_GS2Attractor::IsClassification(usClassification);
}

bool Talmor_ServerNode_GS2Attractor::HandleMessage(Kelto_Message* pxMessage)
{
    // The node's handler and the attractor's own step each see the message once: the
    // engine attractor's handler would hand it to the node's handler a second time,
    // and the occupiers would get every relay twice.
    const bool bNodeHandled = Kelto_ServerNode_GS2Node::HandleMessage(pxMessage);
    const bool bAttractorHandled = HandleAttractorMessage(pxMessage);
    return bNodeHandled || bAttractorHandled;
}

void Talmor_ServerNode_GS2Attractor::Pulse()
{
    Kelto_ServerNode_GS2Attractor::Pulse();
    if (m_iTargetMode != TARGET_SINGLE || IsAttracting() || m_uTargetGuid == KELTO_GUID_UNREGISTERED_VALUE)
        return;
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_uTargetGuid);
    if (!pxActor || !pxActor->IsActive() || pxActor->IsDead())
        return;
    // The engine's pulse has just put the same tests to this very actor, found among the
    // physical objects, and offered itself when they held: a second offer in one pulse
    // would only repeat it.
    if (Kelto_ServerEntity_PhysicalObject::FindByGUID(m_uTargetGuid) == pxActor)
        return;
    if (m_fRadius != 0.0f)
    {
        const Kelto_Vector_3 d = pxActor->GetPosition() - m_xPosition;
        if (!(d.x * d.x + d.y * d.y + d.z * d.z < m_fRadius * m_fRadius))
            return;
    }
    PulseEntity(pxActor);
}

void Talmor_ServerNode_GS2Attractor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    Kelto_ServerNode_GS2Attractor::ReadFromChunkStream(xStream);
    Talmor_ServerNode_GS2Node::ReadFromChunkStream(xStream);
    KELTO_ASSERTF(iVersion <= CURRENT_GAME_VERSION,
                  "Talmor_ServerNode_GS2Attractor::ReadFromChunkStream - unhandled chunk version (%d)",
                  static_cast<int>(iVersion));
}

void Talmor_ServerNode_GS2Attractor::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const s32 iVersion = CURRENT_GAME_VERSION;
    xStream << iVersion;
    Kelto_ServerNode_GS2Attractor::WriteToChunkStream(xStream);
    Talmor_ServerNode_GS2Node::WriteToChunkStream(xStream);
}
