/*
 * Turns a dialogue event from the node's parameters into a numbered line and has the owning actor
 * play it, all within Activate. The brain's alert state, heard knowledge, current threat and
 * position are first gathered into a Situation, and the choice is then made from that snapshot and
 * the event alone. Choosing no line is a normal outcome and does not fail the node. The second
 * node type here tells the owner that its GS2 has finished, once its base has started.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_playdialogue.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_playdialogue.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/knowledge/vesk_knowledge.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_PLAY_DIALOGUE, Talmor_Behaviour_BTA_PlayDialogue)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_PLAYER_POST_GS2, Talmor_Behaviour_BTA_PlayerPostGS2)

namespace
{
typedef Talmor_Behaviour_BTA_PlayDialogue PlayDialogue;

// Heard sound types the events tell apart.
const u32 uSOUND_FOOTSTEP = 1;
const u32 uSOUND_GUNFIRE = 2;
const u32 uSOUND_RICOCHET = 3;
const u32 uSOUND_LOUD_FOOTSTEP = 0x10000;
const u32 uSOUND_THROWN_OBJECT = 0x10001;
const u32 uSOUND_SNIPER_FIRE = 0x10002;
const u32 uSOUND_SNIPER_RICOCHET = 0x10003;
const u32 uNO_ENTITY = 999;
// Squared distances, compared with a squared magnitude to avoid a root: 10 units and 50 units.
const f32 fNEAR_SQUARED = 100.0f;
const f32 fMIDDLE_SQUARED = 2500.0f;

// What a knowledge entry is about: no entity, a player, an AI actor, or none of them.
enum About
{
    ABOUT_NOTHING,
    ABOUT_PLAYER,
    ABOUT_ACTOR,
    ABOUT_ACTOR_UNPERCEIVED,
};

// Hands back the actor along with the class. The actor is null exactly when the result is
// ABOUT_NOTHING, so callers may use it after any other answer. A missing entry, the no-entity id
// and an id that finds no actor all count as nothing, and a player is recognised before the
// perception exclusion is looked at.
About WhatItIsAbout(const Vesk_Knowledge* pxEntry, const Talmor_ServerEntity_Actor*& rpxActor)
{
    rpxActor = pxEntry && pxEntry->m_uGUID != uNO_ENTITY ? Talmor_ServerEntity_Actor::FindByGUID(pxEntry->m_uGUID) : nullptr;
    if (!rpxActor)
        return ABOUT_NOTHING;
    if (rpxActor->IsPlayerControlled())
        return ABOUT_PLAYER;
    return rpxActor->IsExcludedFromPerception() ? ABOUT_ACTOR_UNPERCEIVED : ABOUT_ACTOR;
}

// By alert state Passive, Suspicious and Aggressive; Alert and any other state plays nothing.
s32 ByAlert(s32 iAlert, s32 iPassive, s32 iSuspicious, s32 iAggressive)
{
    switch (iAlert)
    {
    case Vesk_Project_Brain::ALERT_PASSIVE: return iPassive;
    case Vesk_Project_Brain::ALERT_SUSPICIOUS: return iSuspicious;
    case Vesk_Project_Brain::ALERT_AGGRESSIVE: return iAggressive;
    default: return PlayDialogue::iNO_DIALOGUE;
    }
}

s32 HeardDialogue(s32 iEvent, const PlayDialogue::Situation& x)
{
    const Vesk_Knowledge* pxHeard = x.m_pxHeard;
    const Talmor_ServerEntity_Actor* pxActor = nullptr;
    const About eAbout = WhatItIsAbout(pxHeard, pxActor);
    // This also covers a missing heard entry, so pxHeard can be read from here on.
    if (eAbout == ABOUT_NOTHING)
        return PlayDialogue::iNO_DIALOGUE;
    const u32 uSound = pxHeard->m_uSenseSubType;
    const s32 iAlert = x.m_iAlertState;
    const s32 iNone = PlayDialogue::iNO_DIALOGUE;
    const bool bPlayer = eAbout == ABOUT_PLAYER;
    switch (iEvent)
    {
    case PlayDialogue::EVENT_HEARD_FOOTSTEP:
        return bPlayer && (uSound == uSOUND_FOOTSTEP || uSound == uSOUND_LOUD_FOOTSTEP) ? ByAlert(iAlert, 0, 1, 2) : iNone;
    case PlayDialogue::EVENT_HEARD_ROCK:
        return bPlayer && uSound == uSOUND_THROWN_OBJECT ? ByAlert(iAlert, 3, 4, 5) : iNone;
    // Everything but the footstep and rock events is treated as weapons fire; ChooseDialogueType
    // passes in no other event.
    default:
    {
        const bool bSniper = uSound == uSOUND_SNIPER_FIRE || uSound == uSOUND_SNIPER_RICOCHET;
        const bool bGunfire = uSound == uSOUND_GUNFIRE || uSound == uSOUND_RICOCHET;
        if (!bSniper && !bGunfire)
            return iNone;
        if (!bPlayer)
            return x.m_bInitiallyAlerted ? 23 : ByAlert(iAlert, 21, 22, iNone);
        if (bSniper)
            return x.m_bInitiallyAlerted ? 8 : ByAlert(iAlert, 6, 7, iNone);
        // Ordinary gunfire by a player has no line of its own for the initially alerted case, and
        // an Aggressive owner stays silent.
        return ByAlert(iAlert, 9, 10, iNone);
    }
    }
}

s32 SpottedDialogue(const PlayDialogue::Situation& x)
{
    const Vesk_Knowledge* pxThreat = x.m_pxThreat;
    // The threat has to be known by sight; one known through another sense does not count as
    // spotted.
    if (!pxThreat || pxThreat->m_eSenseType != VESK_SENSE_TYPE_VISION)
        return PlayDialogue::iNO_DIALOGUE;
    const Talmor_ServerEntity_Actor* pxActor = nullptr;
    const About eAbout = WhatItIsAbout(pxThreat, pxActor);
    const s32 iAlert = x.m_iAlertState;
    const s32 iNone = PlayDialogue::iNO_DIALOGUE;
    if (eAbout == ABOUT_ACTOR)
        return ByAlert(iAlert, 24, 25, iNone);
    if (eAbout != ABOUT_PLAYER)
        return iNone;
    // Only a player gets this far, so the actor is set. A player 30 units away gives 900, which
    // lies in the middle band and yields 15, 16 or 17 by alert state.
    const f32 fSquared = (pxActor->GetPosition() - x.m_xOwnerPosition).MagnitudeSquared();
    if (fSquared < fNEAR_SQUARED)
        return x.m_bInitiallyAlerted ? 13 : ByAlert(iAlert, 11, 12, 14);
    if (fSquared < fMIDDLE_SQUARED)
        return ByAlert(iAlert, 15, 16, 17);
    // The near and far bands let the initially alerted flag override the alert state, but the
    // middle band ignores it. Far away, an Aggressive owner without the flag says nothing.
    return x.m_bInitiallyAlerted ? 20 : ByAlert(iAlert, 18, 19, iNone);
}

// Chatter about the current threat: one line for a player, another for anything else that is
// perceived.
s32 ThreatChatter(const PlayDialogue::Situation& x, s32 iPlayer, s32 iOther)
{
    if (!x.m_pxThreat)
        return PlayDialogue::iNO_DIALOGUE;
    const Talmor_ServerEntity_Actor* pxActor = nullptr;
    switch (WhatItIsAbout(x.m_pxThreat, pxActor))
    {
    case ABOUT_PLAYER: return iPlayer;
    case ABOUT_ACTOR_UNPERCEIVED: return PlayDialogue::iNO_DIALOGUE;
    // Takes in ABOUT_NOTHING too, so a threat entry that leads to no actor still gets the second
    // line; only a missing entry or an unperceived actor is silent.
    default: return iOther;
    }
}
} // namespace

Talmor_Behaviour_BTA_PlayDialogue::Talmor_Behaviour_BTA_PlayDialogue(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_PLAY_DIALOGUE, pxBrain), m_pxProjectBrain(pxBrain),
      m_iDialogueEvent(iNO_EVENT)
{
}

bool Talmor_Behaviour_BTA_PlayDialogue::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_PLAY_DIALOGUE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// Depends on nothing but its arguments. The heard, spotted and chatter events need knowledge
// entries, the search event looks at the alert state alone, and the rest map straight from event
// number to line.
s32 Talmor_Behaviour_BTA_PlayDialogue::ChooseDialogueType(s32 iEvent, const Situation& xSituation)
{
    switch (iEvent)
    {
    case EVENT_HEARD_FOOTSTEP:
    case EVENT_HEARD_ROCK:
    case EVENT_HEARD_WEAPONS_FIRE: return HeardDialogue(iEvent, xSituation);
    case EVENT_SPOTTED_ENEMY: return SpottedDialogue(xSituation);
    case EVENT_START_SEARCH_FOR_PLAYER:
        // Unlike ByAlert, no state is silent here: any state other than Suspicious gives 32.
        return xSituation.m_iAlertState == Vesk_Project_Brain::ALERT_SUSPICIOUS ? 46 : 32;
    case EVENT_AGGRESSIVE_CHATTER: return ThreatChatter(xSituation, 39, 40);
    case EVENT_START_FIRING: return ThreatChatter(xSituation, 41, 42);
    case EVENT_BECOME_ALERT:
    case EVENT_ALERT_CHATTER:
    // The line is computed from the event's number, as it is for the ranges below with a different
    // offset, so renumbering the events would change which lines are played.
    case EVENT_FIND_PLAYER: return iEvent + 24;
    default: break;
    }
    // Grenade to Start Rescue Ally, Become Incapacitated to Death: one line each.
    if ((iEvent >= EVENT_GRENADE && iEvent <= EVENT_START_RESCUE_ALLY) ||
        (iEvent >= EVENT_BECOME_INCAPACITATED && iEvent <= EVENT_DEATH))
        return iEvent + 22;
    return iNO_DIALOGUE;
}

Talmor_Behaviour_BTA_PlayDialogue::Situation Talmor_Behaviour_BTA_PlayDialogue::ReadSituation() const
{
    Situation x;
    x.m_iAlertState = m_pxProjectBrain->GetAlertState();
    x.m_bInitiallyAlerted = m_pxProjectBrain->IsInitiallyAlerted();
    // Without a knowledge system neither entry is filled in. The choosers test both for null and
    // answer with no line.
    if (Vesk_Project_BrainKnowledge* pxKnowledge = m_pxProjectBrain->GetKnowledgeSystem())
    {
        x.m_pxHeard = pxKnowledge->GetHeardKnowledge();
        x.m_pxThreat = pxKnowledge->GetCurrentThreat();
    }
    m_pxProjectBrain->GetPosition(x.m_xOwnerPosition, 0);
    return x;
}

bool Talmor_Behaviour_BTA_PlayDialogue::Activate()
{
    bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (pxParams && pxParams->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTA_PLAY_DIALOGUE))
    {
        const Talmor_BehaviourParams_BTA_PlayDialogue* pxDialogue =
            static_cast<const Talmor_BehaviourParams_BTA_PlayDialogue*>(pxParams);
        Kelto_Any_Enumeration xEvent;
        // The event may have to be resolved against this node, and that can fail; then nothing is
        // played and the node fails.
        if (pxDialogue->m_xDialogueEvent.GetValueAs(this, xEvent))
        {
            m_iDialogueEvent = xEvent.m_iValue;
            // An event with no fitting line, or an owner without a server actor, leaves bStarted
            // as it was, so silence is not reported as failure.
            const s32 iType = ChooseDialogueType(m_iDialogueEvent, ReadSituation());
            if (iType != iNO_DIALOGUE)
                if (Talmor_ServerEntity_Actor* pxOwner = m_pxProjectBrain->GetServerActor())
                    pxOwner->PlayDialogue(iType);
        }
        else
        {
            bStarted = false;
        }
    }
    // The node is over as soon as it has started, whether or not a line was played; it does not
    // wait for the speech to end.
    SetFinished(true);
    SetFailed(!bStarted);
    return bStarted;
}

bool Talmor_Behaviour_BTA_PlayDialogue::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The base block comes before this block's version is judged.
    u32 uVersion = 0;
    xStream >> uVersion;
    if (!Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    if (uVersion != uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_Behaviour_BTA_PlayDialogue::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    return true;
}

void Talmor_Behaviour_BTA_PlayDialogue::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The event is not saved, since Activate resolves it from the parameters each time. The
    // version goes ahead of the base block, matching the reader.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Player Post GS2

Talmor_Behaviour_BTA_PlayerPostGS2::Talmor_Behaviour_BTA_PlayerPostGS2(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_PLAYER_POST_GS2, pxBrain), m_pxProjectBrain(pxBrain)
{
}

bool Talmor_Behaviour_BTA_PlayerPostGS2::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_PLAYER_POST_GS2 || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_PlayerPostGS2::Activate()
{
    // A base that does not start ends the node as failed before the owner is told anything. A
    // missing server actor, by contrast, is passed over and the start still counts.
    if (!Vesk_Behaviour_BTA_Base::Activate())
    {
        SetFinished(true);
        SetFailed(true);
        return false;
    }
    if (Talmor_ServerEntity_Actor* pxOwner = m_pxProjectBrain->GetServerActor())
        pxOwner->SetPlayerGS2Finished();
    return true;
}

bool Talmor_Behaviour_BTA_PlayerPostGS2::GetDebugText(Kelto_String& rsText)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    char acLine[128];
    // Output is cut to the buffer: 127 characters fit, 25 of them fixed text, so a name of up to
    // 102 is shown whole. Without parameters the brackets stay empty.
    std::snprintf(acLine, sizeof(acLine), "A: Player GS2 Finished (%s)", pxParams ? pxParams->GetName() : "");
    rsText = acLine;
    return true;
}

bool Talmor_Behaviour_BTA_PlayerPostGS2::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // Here the version is judged first, and a rejected one leaves the base block unread, whereas
    // the dialogue node reads its base block before judging.
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_PlayerPostGS2") &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTA_PlayerPostGS2::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
