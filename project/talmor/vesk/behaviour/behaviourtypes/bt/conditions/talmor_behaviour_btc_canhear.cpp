/*
 * Answers whether a listener's hearing records hold a matching sound that is young enough. DoTest
 * resolves the listener, source, age limit and sound type from the parameters, reaches the
 * listener's hearing sense through its brain, picks one record and compares its age with the
 * limit. The listener comes from the parameters, so it need not be the soldier that runs the tree.
 * Nothing is stored between tests.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/conditions/talmor_behaviour_btc_canhear.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/conditions/talmor_behaviourparams_btc_canhear.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_hearing_actor.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "project/talmor/vesk/knowledge/vesk_knowledge.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTC_CAN_HEAR, Talmor_Behaviour_BTC_CanHear)

namespace
{
const u32 uNO_GUID = KELTO_GUID_UNREGISTERED;
// GUIDs below this may name a player's info entity.
const u32 uPLAYER_INFO_GUID_LIMIT = 100000;

// Walks from the GUID to the actor, its brain, its knowledge system and the hearing sense. Null
// comes back as soon as one link is absent or the knowledge system is not of the actor kind, so
// the caller has a single check to make.
Talmor_Sense_Hearing_Actor* HearingOf(u32 uListenerGuid)
{
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uListenerGuid);
    Vesk_Project_Brain* pxBrain = pxActor ? pxActor->GetProjectBrain() : nullptr;
    Talmor_Knowledge_System_Actor* pxKnowledge =
        pxBrain ? dynamic_cast<Talmor_Knowledge_System_Actor*>(pxBrain->GetKnowledgeSystem()) : nullptr;
    return pxKnowledge ? pxKnowledge->GetActorHearingSense() : nullptr;
}
} // namespace

Talmor_Behaviour_BTC_CanHear::Talmor_Behaviour_BTC_CanHear(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTC_Base(TALMOR_BT_TYPE_BTC_CAN_HEAR, pxBrain)
{
}

bool Talmor_Behaviour_BTC_CanHear::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTC_CAN_HEAR || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTC_CanHear::DoTest(s32)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTC_CAN_HEAR))
        return false;
    const Talmor_BehaviourParams_BTC_CanHear& xParams = *static_cast<const Talmor_BehaviourParams_BTC_CanHear*>(pxBase);
    Kelto_Any_Type xValue;
    Kelto_Any_Object xListener;
    if (!xParams.m_xListener.GetValue(this, xValue, Kelto_Any_Type()) || !xValue.GetValue(xListener))
        return false;
    Talmor_Sense_Hearing_Actor* pxHearing = HearingOf(xListener.m_uGuid);
    if (!pxHearing)
        return false;
    // The source is the one optional input: if it cannot be read it becomes "no GUID", which
    // leaves the source open. The listener, the age limit and the sound type must each resolve, or
    // the test is false.
    Kelto_Any_Object xSource(uNO_GUID, 0);
    if (!xParams.m_xSoundSource.GetValue(this, xValue, Kelto_Any_Type()) || !xValue.GetValue(xSource))
        xSource.m_uGuid = uNO_GUID;
    f32 fMaxAge = 0.0f;
    if (!xParams.m_xMaxAge.GetValue(this, xValue, Kelto_Any_Type()) || !xValue.GetValue(fMaxAge))
        return false;
    Kelto_Any_Enumeration xSoundType;
    if (!xParams.m_xSoundType.GetValue(this, xValue, Kelto_Any_Type()) || !xValue.GetValue(xSoundType))
        return false;
    // The GUID is swapped only when a player info entity is found and has an actor; otherwise the
    // search uses it as given.
    u32 uSource = xSource.m_uGuid;
    // A player is heard through the actor it plays.
    if (uSource < uPLAYER_INFO_GUID_LIMIT)
        if (const Talmor_ServerEntity_PlayerInfo* pxPlayer = Talmor_ServerEntity_PlayerInfo::FindByGUID(uSource))
            if (const Kelto_Entity_Server* pxActor = pxPlayer->GetActor())
                uSource = pxActor->GetGuid();
    // Sound type 0 counts as no type given. With no source and type 3 the search runs on the type
    // alone; with no source and type 0 the most recent record is taken, whatever it is.
    const u32 uSoundType = static_cast<u32>(xSoundType.m_iValue);
    const Vesk_Knowledge* pxRecord = uSource != uNO_GUID || uSoundType != 0
                                         ? pxHearing->FindKnowledge(uSource, uSoundType, 0)
                                         : pxHearing->GetMostRecentKnowledge();
    if (!pxRecord)
        return false;
    // A record the listener heard itself ages from its last hearing; one passed on, from its perception.
    const f32 fAge = pxRecord->m_uReporterGUID == uNO_GUID ? pxRecord->m_fTimeSinceUpdate : pxRecord->m_fTimeSincePerceived;
    // The limit is inclusive: a limit of 5 accepts an age of 5 but not one of 5.1.
    return fMaxAge >= fAge;
}

bool Talmor_Behaviour_BTC_CanHear::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTC_CanHear") &&
           Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTC_CanHear::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
