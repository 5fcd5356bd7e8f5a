// The actor brain's variables, read and written by the behaviour tree and
// listed to the tools, and the knowledge services it offers the senses, the
// squad and the actor.

#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/kelto_entity.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/locations/coverpoint/talmor_servernode_coverpointnode.h"
#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"
#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/core/vesk_brainowner.h"

namespace
{
// The GUID that stands for no entity throughout this code: it is tested for before a lookup, and
// readers hand it out when there is nothing to name.
const u32 uNONE = KELTO_GUID_UNREGISTERED;

// Tags carried inside a Kelto_Any_Enumeration to say which set of values its number belongs to.
// ReadEnumeration refuses a number carrying another tag, so a squad role cannot be stored where a
// knowledge state is expected.
enum : u32
{
    uENUM_ALERT_STATE = 0xD36B84F3,
    uENUM_SQUAD_ROLE = 0x443025F7,
    uENUM_WEAPON_TYPE = 0xE03CC082,
    uENUM_SENSE_TYPE = 0x3A133CB4,
    uENUM_SOUND_TYPE = 0xE30ED2C5,
    uENUM_VISION_TYPE = 0xB2256636,
    uENUM_TOUCH_TYPE = 0x828A3CF7,
    uENUM_KNOWLEDGE_STATE = 0x022DF815,
};

// The same IDs are used in three places that have to agree: the reader table s_axENTRIES, the
// switch in SetProperty for the variables that can be written, and the listing in
// EnumerateProperties. The ID also decides the variable's slot in the reader table, so changing
// one can make two variables collide and stop the build.
enum : u32
{
    TALMOR_ENT_PROP_AI_CURRENT_THREAT = 0xAD3C592B,
    TALMOR_ENT_PROP_AI_CTK_POSITION = 0x4E9D5816,
    TALMOR_ENT_PROP_AI_CTK_SENSE_TYPE = 0x1E4CF8D8,
    TALMOR_ENT_PROP_AI_CTK_ID = 0xBA73B1EB,
    TALMOR_ENT_PROP_AI_CTK_SOUND_TYPE = 0xD1C0A53A,
    TALMOR_ENT_PROP_AI_CTK_VISION_TYPE = 0x99ADE261,
    TALMOR_ENT_PROP_AI_CTK_TOUCH_TYPE = 0x86F8ED0A,
    TALMOR_ENT_PROP_AI_KNOWLEDGE_STATE = 0x44B2F565,
    TALMOR_ENT_PROP_AI_KNOWLEDGE_HEARD_RICOCHET = 0x6AD66ECC,
    TALMOR_ENT_PROP_AI_KNOWLEDGE_RICOCHET_AGE = 0xE13C00A3,
    TALMOR_ENT_PROP_AI_KNOWLEDGE_RICOCHET_POSITION = 0x75AF3805,
    TALMOR_ENT_PROP_AI_CTK_IN_ANCHOR = 0x79C4D9D5,
    TALMOR_ENT_PROP_AI_LAST_INTERESTING_SOUND_POS = 0xB5EC943F,
    TALMOR_ENT_PROP_AI_HAS_GRENADE = 0x8D377AFE,
    TALMOR_ENT_PROP_AI_GRENADE_IMPACT_POS = 0x56A54F77,
    TALMOR_ENT_PROP_AI_REACTING_TO_GRENADE = 0x63578C9B,
    TALMOR_ENT_PROP_AI_RESCUE_POSITION = 0x181C9CC1,
    TALMOR_ENT_PROP_AI_RESCUE_APPROACH_POSITION = 0xD5F35748,
    TALMOR_ENT_PROP_AI_USE_RESCUE_BEHAVIOUR = 0xD31CDA14,
    TALMOR_ENT_PROP_AI_RESUSCITATE_ON_THE_SPOT = 0xE3841848,
    TALMOR_ENT_PROP_AI_TURRET_TO_MOUNT_POS = 0x2E021CAE,
    TALMOR_ENT_PROP_AI_TURRET_TO_MOUNT_APPROACH_POS = 0x96568023,
    TALMOR_ENT_PROP_AI_SHOULD_DISMOUNT_TURRET = 0xA5729363,
    TALMOR_ENT_PROP_AI_USE_TURRET_BEHAVIOUR = 0x8A12F531,
    TALMOR_ENT_PROP_AI_FORCED_TO_MOUNT_TURRET = 0x5071203F,
    TALMOR_ENT_PROP_AI_TURRET_TO_USE = 0xE6AD1907,
    TALMOR_ENT_PROP_AI_TURRET_IDLE_AIM_POS = 0x90294B33,
    TALMOR_ENT_PROP_AI_CURRENT_TACTICAL_NODE = 0xD8E16D2D,
    TALMOR_ENT_PROP_AI_CURRENT_ROLE = 0x175A5BC7,
    TALMOR_ENT_PROP_AI_CURRENT_SQUAD_TARGET = 0x29E3E387,
    TALMOR_ENT_PROP_AI_CURRENT_SQUAD_TARGET_POS = 0x06D5A99C,
    TALMOR_ENT_PROP_AI_DESIRED_ROLE = 0xDDAC0746,
    TALMOR_ENT_PROP_AI_DESIRED_SQUAD_TARGET = 0x534DA006,
    TALMOR_ENT_PROP_AI_DESIRED_SQUAD_TARGET_POS = 0xB3FF0E9B,
    TALMOR_ENT_PROP_AI_FORCED_TARGET = 0xDE3B92CC,
    TALMOR_ENT_PROP_AI_DESIRED_COVERPOINT = 0x36A3E709,
    TALMOR_ENT_PROP_AI_CURRENT_COVERPOINT = 0x294716CA,
    TALMOR_ENT_PROP_AI_RETURN_TO_COVER_ANIM = 0xBA36FA59,
    TALMOR_ENT_PROP_AI_DESIRED_SNIPERPOINT = 0x3AD76D31,
    TALMOR_ENT_PROP_AI_CURRENT_SNIPERPOINT = 0x9C9A3590,
    TALMOR_ENT_PROP_AI_IS_AT_SNIPERPOINT = 0xA0B7B63F,
    TALMOR_ENT_PROP_AI_ALERT_STATE = 0x2423AA43,
    TALMOR_ENT_PROP_AI_IS_INITIALLY_ALERTED = 0x3F5C3A03,
    TALMOR_ENT_PROP_AI_NUM_RECENT_SHOTS_HEARD = 0x62914930,
    TALMOR_ENT_PROP_AI_CONTENT_WITH_ROLE = 0x482D5A9E,
    TALMOR_ENT_PROP_AI_CHANCE_TO_EXIT_INITIALALERT = 0x89E571D5,
    TALMOR_ENT_PROP_AI_MAX_NUM_INITIALALERT_SHOTS = 0x707E09F1,
    TALMOR_ENT_PROP_AI_INITIALALERT_EXIT_DISTANCE = 0x300AE79A,
    TALMOR_ENT_PROP_AI_IS_INDOORS = 0x74C39176,
    TALMOR_ENT_PROP_AI_WEAPON_TYPE = 0x30F4E5D2,
    TALMOR_ENT_PROP_AI_ACTIVELY_AVOIDING = 0x85359C8E,
    TALMOR_ENT_PROP_AI_PATH_LENGTH_REMAINING = 0x655D70CC,
    TALMOR_ENT_PROP_AI_IS_PLAYING_FLINCH = 0x1C3F9D8B,
    TALMOR_ENT_PROP_SQUAD_SEARCHED_NODE = 0x8C737B49,
};

// Every variable in the slot its ID hashes to; not collision-free when two share one.
template <class Table, class Entry, u32 uCount>
constexpr Table MakeVariableSlots(const Entry (&axEntries)[uCount], const Entry& xEmpty)
{
    Table xSlots;
    // The slots cannot tell by themselves which of them are free, because each starts as a copy of
    // xEmpty, which carries a real variable's ID. This array keeps track instead.
    bool abTaken[Table::uNUM_SLOTS] = {};
    for (u32 u = 0; u < Table::uNUM_SLOTS; ++u)
        xSlots.m_axSlots[u] = xEmpty;
    for (u32 u = 0; u < uCount; ++u)
    {
        // An ID entered twice hashes to the same slot both times, so a repeated entry is caught
        // here just like two different IDs that collide.
        bool& rbTaken = abTaken[Table::SlotOf(axEntries[u].m_uID)];
        if (rbTaken)
            return Table();
        rbTaken = true;
        xSlots.m_axSlots[Table::SlotOf(axEntries[u].m_uID)] = axEntries[u];
    }
    // Set only once each entry has got a slot of its own. The early return above hands back a
    // default table, and the static_assert on the finished table relies on the flag being false
    // there.
    xSlots.m_bCollisionFree = true;
    return xSlots;
}

// Sounds a sniper's shot makes.
const u32 uSNIPER_SOUND_MASK = 0x10002;
// The key under which the grenade is looked up in the actor's main item group.
const u32 uGRENADE_ITEM_KEY = 2;
// Names the point of the owner that GetTurretIdleAimPosition aims from when no turret has been
// requested.
const u32 uMARKER_AIM = 0xE5A85D03;
// Each coordinate of the ricochet position when no ricochet is known, so that a test for one
// nearby fails. Squaring it gives 1e60, beyond what an f32 holds, so a distance worked out from it
// may come out as infinity, which still compares as farther than any range.
const f32 fFAR = 1e30f;
// GUIDs up to and including this one are tried as players first. ReportTouch and HasKnowledgeOf
// then swap a player's GUID for that of the player's puppet, since knowledge is kept about actors;
// a low GUID that no player answers to is used unchanged.
const u32 uHIGHEST_PLAYER_GUID = 99999;

// Writes riValue only after both the kind and the enumeration's tag have been checked. SetProperty
// can therefore pass a member of the brain straight in: a refused write leaves the member as it
// was.
bool ReadEnumeration(const Kelto_Any_Type& xValue, u32 uType, s32& riValue)
{
    Kelto_Any_Enumeration xEnum;
    if (!xValue.GetValue(xEnum) || xEnum.m_uEnumerationType != uType)
        return false;
    riValue = xEnum.m_iValue;
    return true;
}

bool ReadGuid(const Kelto_Any_Type& xValue, u32& ruGuid)
{
    // Read into a local first, so that ruGuid keeps its old value when the variant holds something
    // else.
    Kelto_Any_Guid xGuid;
    if (!xValue.GetValue(xGuid))
        return false;
    ruGuid = xGuid.m_uGuid;
    return true;
}

// Entity references are stored whole, keeping the class the writer gave.
bool ReadObject(const Kelto_Any_Type& xValue, Kelto_Any_Object& rxObject)
{
    return xValue.GetValue(rxObject);
}

// T is taken from the member passed in, so the member's own type decides which kind of value a
// write must carry.
template <typename T>
bool ReadValue(const Kelto_Any_Type& xValue, T& rtValue)
{
    return xValue.GetValue(rtValue);
}

// Copies an entry into the form the squad takes. The age sent is the time since the last update,
// not the time since the entity was perceived, and the sensed point and the entity's own position
// travel separately because the two may differ.
Talmor_SquadKnowledge ToSquadKnowledge(const Vesk_Knowledge& xEntry)
{
    Talmor_SquadKnowledge xOut;
    xOut.m_uEntityGuid = xEntry.m_uGUID;
    xOut.m_iSense = xEntry.m_eSenseType;
    xOut.m_uSubType = xEntry.m_uSenseSubType;
    xOut.m_fAge = xEntry.m_fTimeSinceUpdate;
    xOut.m_xSensedPoint = xEntry.m_xPosition;
    xOut.m_xEntityPosition = xEntry.m_xEntityPosition;
    xOut.m_iState = static_cast<s32>(xEntry.m_eState);
    xOut.m_uExtraWord = xEntry.m_uSoundSerial;
    return xOut;
}
} // namespace

// ---------------------------------------------------------------------------
// Blackboard

Kelto_Any_Type* Vesk_Project_Brain::FindVariable(const Kelto_Any_BlackboardVar& xKey)
{
    // Looks only on the blackboard and gives null when either the board or the variable is not
    // there. Falling back to the brain's own variables is left to the callers, as GetVariableText
    // does.
    Kelto_Blackboard* pxBoard = FindBlackboard(xKey.m_uBlackboardHashID);
    return pxBoard ? pxBoard->FindValue(xKey.m_uVariableHashID) : nullptr;
}

// A tree's read or write that the brain's blackboard does not answer reaches the brain's own
// variables by the variable's ID, so that a node setting "Alert State" sets the alert state as a
// message would, and a node reading "Current Threat" gets the threat.
bool Vesk_Project_Brain::GetVariable(const Kelto_Any_BlackboardVar& xKey, Kelto_Any_Type& rxValue)
{
    // The blackboard is asked first, so a board variable with the same ID hides the brain's own
    // one.
    Kelto_Blackboard* pxBoard = FindBlackboard(xKey.m_uBlackboardHashID);
    if (pxBoard && pxBoard->GetValue(xKey.m_uVariableHashID, rxValue))
        return true;
    // The key goes in empty, so a tree reading by this path cannot say which knowledge entry it
    // means when it asks for Knowledge State; it gets what the reader answers without a usable
    // key.
    return GetProperty(xKey.m_uVariableHashID, rxValue, Kelto_Any_Type());
}

bool Vesk_Project_Brain::SetVariable(const Kelto_Any_BlackboardVar& xKey, const Kelto_Any_Type& xValue)
{
    Kelto_Blackboard* pxBoard = FindBlackboard(xKey.m_uBlackboardHashID);
    // Tests that the variable is on the board before writing. If the board then refuses the value,
    // that refusal is the answer, and the write does not go on to a brain variable with the same
    // ID.
    if (pxBoard && pxBoard->FindValue(xKey.m_uVariableHashID))
        return pxBoard->SetValue(xKey.m_uVariableHashID, xValue);
    return SetProperty(xKey.m_uVariableHashID, xValue, Kelto_Any_Type());
}

// Searches in the same order as GetVariable, the blackboard and then the brain's own variables.
// When neither has the variable, rsText is left untouched.
bool Vesk_Project_Brain::GetVariableText(const Kelto_Any_BlackboardVar& xKey, Kelto_String& rsText)
{
    if (const Kelto_Any_Type* pxValue = FindVariable(xKey))
    {
        pxValue->AppendToString(rsText);
        return true;
    }
    Kelto_Any_Type xValue;
    if (!GetProperty(xKey.m_uVariableHashID, xValue, Kelto_Any_Type()))
        return false;
    xValue.AppendToString(rsText);
    return true;
}

// ---------------------------------------------------------------------------
// Owner

// The list lives as long as the program, so it is taken once rather than asked for on each lookup.
// Trees ask for the actor on many reads a frame: what the last lookup found stands while the owner
// names the same GUID and nothing joined or left the list (so the actor it found is alive). Only
// being marked for destruction can change the answer then, and that sends the read to the list.
Talmor_ServerEntity_Actor* Vesk_Project_Brain::GetServerActor() const
{
    static Kelto_HashedList<Talmor_ServerEntity_Actor>& s_rxActors = Talmor_ServerEntity_Actor::GetList();
    u32 uGuid = uNONE;
    // Starts as no entity, so an owner that writes no GUID is looked up, and remembered, under
    // uNONE rather than under a stray value.
    GetOwner()->GetGUID(uGuid);
    const u32 uVersion = s_rxActors.GetMembershipVersion();
    if (uGuid == m_uServerActorFoundGuid && uVersion == m_uServerActorListVersion) [[likely]]
    {
        // A null result is remembered too: while the owner's actor is not in the list, reads
        // answer null without a search until the membership changes. The pointer may be followed
        // here only because the unchanged version shows that nothing has left the list.
        if (!m_pxServerActorFound || !m_pxServerActorFound->IsMarkedForDestruction()) [[likely]]
            return m_pxServerActorFound;
        // The remembered result is not replaced here, so reads keep coming this way, each with its
        // own search, until the marked actor leaves the list and the version moves on.
        return s_rxActors.FindEntity(uGuid);
    }
    // The actor, the GUID and the version are stored together, because the test above trusts the
    // pointer only when both of the others match. Updating one without the rest would let an old
    // actor pass for the present one.
    m_pxServerActorFound = s_rxActors.FindEntity(uGuid);
    m_uServerActorFoundGuid = uGuid;
    m_uServerActorListVersion = uVersion;
    return m_pxServerActorFound;
}

// ---------------------------------------------------------------------------
// Knowledge services

Vesk_Knowledge* Vesk_Project_Brain::FindKnowledge(u32 uEntityGuid) const
{
    // The brain may have no knowledge system. The lookups here then answer null and the reports
    // below are dropped, so callers need no test of their own.
    return m_pxKnowledge ? m_pxKnowledge->FindKnowledge(uEntityGuid) : nullptr;
}

Vesk_Knowledge* Vesk_Project_Brain::GetCurrentThreatKnowledge() const
{
    return m_pxKnowledge ? m_pxKnowledge->GetCurrentThreat() : nullptr;
}

// Turns the threat's entry into a GUID, with uNONE for no threat, for callers that have no use for
// the rest of the entry.
u32 Vesk_Project_Brain::GetCurrentThreatGUID() const
{
    const Vesk_Knowledge* pxThreat = GetCurrentThreatKnowledge();
    return pxThreat ? pxThreat->m_uGUID : uNONE;
}

// The flag reported is whether the squad's targets expire. A brain without a squad answers false.
bool Vesk_Project_Brain::QuerySquadFlag() const
{
    const Talmor_ServerEntity_Squad* pxSquad = GetSquad();
    return pxSquad && pxSquad->TargetsExpire();
}

void Vesk_Project_Brain::ShareKnowledge(const Vesk_Knowledge& xEntry)
{
    if (m_pxKnowledge)
        m_pxKnowledge->ShareKnowledge(xEntry);
}

// Takes two positions: where the entity was seen to be and where it really was. They go on in the
// same order, and since both are vectors the compiler would not notice if they were swapped.
void Vesk_Project_Brain::AddVisionKnowledge(u32 uEntityGuid, const Kelto_Vector_3& xPerceived, const Kelto_Vector_3& xActual)
{
    if (m_pxKnowledge)
        m_pxKnowledge->AddSharedVisionKnowledge(uEntityGuid, xPerceived, xActual);
}

void Vesk_Project_Brain::AddHearingKnowledge(u32 uEntityGuid, const Kelto_Vector_3& xPosition, u32 uSoundType, u32 uExtra)
{
    if (m_pxKnowledge)
        m_pxKnowledge->AddSharedHearingKnowledge(uEntityGuid, xPosition, uSoundType, uExtra);
}

// Records that something hit the soldier, after working out who is behind it: a player's GUID
// becomes that of the player's puppet, and a turret becomes whoever occupies it. Nothing is
// recorded when no attacker is named, when no physical object is found for it, or when the brain's
// own actor is not in the list.
void Vesk_Project_Brain::ReportTouch(u32 uAttackerGuid, f32 fStrength, u32 uKind)
{
    if (uAttackerGuid == uNONE || !m_pxKnowledge)
        return;
    // A player's own claim of a hit names the player: what hit the soldier is the player's actor.
    if (uAttackerGuid <= uHIGHEST_PLAYER_GUID)
        if (const Talmor_ServerEntity_PlayerInfo* pxPlayer = Talmor_ServerEntity_PlayerInfo::FindByGUID(uAttackerGuid))
            uAttackerGuid = pxPlayer->GetPuppetGUID();
    // Looked up only after the player's GUID has been swapped for the puppet's, since the position
    // and the classification must be those of the body that made the hit.
    const Kelto_ServerEntity_PhysicalObject* pxAttacker = Kelto_ServerEntity_PhysicalObject::FindByGUID(uAttackerGuid);
    // The soldier should know of the gunner, not of the gun. If the turret cannot be found, or no
    // object answers to its occupier's GUID, pxAttacker becomes null and the touch is dropped
    // below.
    if (pxAttacker && pxAttacker->GetClassification() == TALMOR_ENTITYCLASS_TURRET)
    {
        const Talmor_ServerEntity_Turret* pxTurret = Talmor_ServerEntity_Turret::FindByGUID(uAttackerGuid);
        pxAttacker = pxTurret ? Kelto_ServerEntity_PhysicalObject::FindByGUID(pxTurret->GetOccupierGuid()) : nullptr;
    }
    const Talmor_ServerEntity_Actor* pxOwner = GetServerActor();
    if (!pxAttacker || !pxOwner)
        return;
    const Kelto_Vector_3 xAt = pxAttacker->GetPosition();
    Kelto_Vector_3 xDirection = xAt - pxOwner->GetPosition();
    // Normalise shortens the vector to unit length in place and its result serves as the distance,
    // so this must come after the subtraction and before the direction is passed on. The direction
    // points from the soldier to the attacker.
    const f32 fDistance = xDirection.Normalise();
    // The GUID is read from pxAttacker and not from uAttackerGuid, which still names the turret
    // when the hit came from one.
    m_pxKnowledge->NewTouchData(pxAttacker->GetGuid(), pxAttacker->GetClassification(), fStrength, xAt, xDirection, uKind,
                                fDistance);
}

u32 Vesk_Project_Brain::NewKnowledgeID() { return Talmor_Knowledge_System::NewKnowledgeID(); }

// Sight knowledge is judged first, by its state and age; whatever that does not settle goes to the
// base class. So an old sighting does not mean false by itself: it only leaves the answer to
// Vesk_Brain.
bool Vesk_Project_Brain::HasKnowledgeOf(u32 uGuid, f32 fTime)
{
    if (uGuid <= uHIGHEST_PLAYER_GUID)
    {
        if (Talmor_ServerEntity_PlayerInfo* pxPlayer = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid))
            uGuid = pxPlayer->GetPuppetGUID();
    }
    const Vesk_Knowledge* pxEntry = m_pxKnowledge ? m_pxKnowledge->FindVisionKnowledge(uGuid) : nullptr;
    if (pxEntry && pxEntry->m_eSenseType == VESK_SENSE_TYPE_VISION)
    {
        // In state 1 the entry counts whatever fTime is.
        if (pxEntry->m_eState == 1)
            return true;
        // In state 2 the entry counts only while it is no older than fTime. An entry 3 seconds old
        // passes for an fTime of 5, and for 2 it falls through to the base class.
        if (pxEntry->m_eState == 2)
        {
            // An entry with a reporter is aged from when the entity was perceived, not from when
            // the entry was last updated, so a report that arrives late does not make an old
            // sighting look fresh.
            const f32 fSince = pxEntry->m_uReporterGUID != uNONE ? pxEntry->m_fTimeSincePerceived : pxEntry->m_fTimeSinceUpdate;
            if (fTime >= fSince)
                return true;
        }
    }
    return Vesk_Brain::HasKnowledgeOf(uGuid, fTime);
}

// ---------------------------------------------------------------------------
// Variables

// One reader a variable, or one a kind for variables that copy a member: each writes the kind its
// variable always gives, so that a read into a value of that kind overwrites it in place.
struct Vesk_Project_Brain::VariableReaders
{
    // The readers share one signature: the brain, the value to fill, the key, and a number from
    // the variable's slot that only Member uses. Each of them returns true, giving a default when
    // an actor, turret or knowledge system is lacking, so a tree sees a plain value and not a
    // failed read.
    typedef Vesk_Project_Brain Brain;
    typedef VariableRead Read;
    typedef VariableSlot Entry;

    // A missing threat gets the invalid sense, so callers can compare senses without testing for
    // null first.
    static s32 ThreatSense(const Vesk_Knowledge* pxThreat)
    {
        return pxThreat ? pxThreat->m_eSenseType : VESK_SENSE_TYPE_INVALID;
    }
    // The threat's sub-type when it was sensed by the given sense, else 0.
    static s32 ThreatSubType(const Brain& rxBrain, s32 iSense)
    {
        const Vesk_Knowledge* pxThreat = rxBrain.GetCurrentThreatKnowledge();
        // A null threat has the invalid sense, and the callers ask for hearing, vision or touch,
        // so the pointer is followed only when there is a threat.
        return ThreatSense(pxThreat) == iSense ? static_cast<s32>(pxThreat->m_uSenseSubType) : 0;
    }
    static const Vesk_Knowledge* Ricochet(const Brain& rxBrain)
    {
        // The hearing system's answers are the knowledge system's, none without one: asked at once.
        return rxBrain.m_pxKnowledge ? rxBrain.m_pxKnowledge->FindRicochet() : nullptr;
    }
    // The owner actor's main item group ("Item"); null without an actor, inventory or group.
    static const Talmor_Inventory_Group* MainItemGroup(const Brain& rxBrain)
    {
        // The name is hashed on the first call and the hash is kept, which spares the many reads
        // that pass through here from hashing it again.
        static const u32 s_uMAIN_GROUP = Kelto_GetHashID("Item");
        // Each step may come back empty: the brain may have no actor in the list and the actor no
        // inventory. Null is passed down the chain, so callers test only the final result.
        const Talmor_ServerEntity_Actor* pxActor = rxBrain.GetServerActor();
        const Talmor_Inventory_System* pxInventory = pxActor ? pxActor->GetInventory() : nullptr;
        return pxInventory ? pxInventory->GetGroup(s_uMAIN_GROUP) : nullptr;
    }
    // The main group's grenade item when it reports itself usable; null otherwise.
    static const Talmor_Inventory_Item* UsableGrenadeItem(const Brain& rxBrain)
    {
        const Talmor_Inventory_Group* pxGroup = MainItemGroup(rxBrain);
        const Talmor_Inventory_Item* pxGrenade = pxGroup ? pxGroup->GetItem(uGRENADE_ITEM_KEY) : nullptr;
        return pxGrenade && pxGrenade->CanUse() ? pxGrenade : nullptr;
    }
    static bool UsableGrenade(const Brain& rxBrain) { return UsableGrenadeItem(rxBrain) != nullptr; }
    static const Talmor_ServerEntity_Turret* RequestedTurret(const Brain& rxBrain)
    {
        // The GUID can outlast the turret it names. The lookup then gives null, and the position
        // readers treat that just as if no turret had been requested.
        return rxBrain.m_uRequestedTurretGuid != uNONE ? Talmor_ServerEntity_Turret::FindByGUID(rxBrain.m_uRequestedTurretGuid)
                                                       : nullptr;
    }

    static bool CurrentThreat(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        const Vesk_Knowledge* pxThreat = rxBrain.GetCurrentThreatKnowledge();
        // The class written is the actor's with or without a threat, so the value keeps the same
        // kind on each read and the entry's own class is not consulted.
        rxValue = Kelto_Any_Object(pxThreat ? pxThreat->m_uGUID : uNONE, TALMOR_ENTITYCLASS_ACTOR);
        return true;
    }
    static bool CTKPosition(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        const Vesk_Knowledge* pxThreat = rxBrain.GetCurrentThreatKnowledge();
        // Zero stands for no threat here, so a tree that must tell that from a threat at the
        // origin has to read Current Threat as well.
        rxValue = pxThreat ? pxThreat->m_xPosition : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return true;
    }
    static bool CTKSenseType(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        rxValue = Kelto_Any_Enumeration(ThreatSense(rxBrain.GetCurrentThreatKnowledge()), uENUM_SENSE_TYPE);
        return true;
    }
    static bool CTKID(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        const Vesk_Knowledge* pxThreat = rxBrain.GetCurrentThreatKnowledge();
        // The ID goes out signed and is cast back to u32 when it is used as the key of Knowledge
        // State. The two casts undo each other: 0xFFFFFFFF goes out as -1 and comes back as
        // 0xFFFFFFFF. Without a threat the answer is 0.
        rxValue = pxThreat ? static_cast<s32>(pxThreat->m_uID) : 0;
        return true;
    }
    static bool CTKSoundType(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // A threat that was seen or touched gives 0 here, just as no threat does; CTK Sense Type
        // tells these cases apart.
        rxValue = Kelto_Any_Enumeration(ThreatSubType(rxBrain, VESK_SENSE_TYPE_HEARING), uENUM_SOUND_TYPE);
        return true;
    }
    static bool CTKVisionType(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        rxValue = Kelto_Any_Enumeration(ThreatSubType(rxBrain, VESK_SENSE_TYPE_VISION), uENUM_VISION_TYPE);
        return true;
    }
    static bool CTKTouchType(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // Unlike the sound and vision types, the sub-type is not passed through: it is reduced to
        // 1 for any touch with a sub-type and 0 otherwise. A sub-type of 5 reads as 1.
        rxValue = Kelto_Any_Enumeration(ThreatSubType(rxBrain, VESK_SENSE_TYPE_TOUCH) != 0 ? 1 : 0, uENUM_TOUCH_TYPE);
        return true;
    }
    static bool KnowledgeState(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type& xKey, u32)
    {
        // The key is the ID that CTK ID gives out. It starts at 0 in case the key holds no whole
        // number.
        s32 iID = 0;
        xKey.GetValue(iID);
        const Vesk_Knowledge* pxEntry =
            rxBrain.m_pxKnowledge ? rxBrain.m_pxKnowledge->FindKnowledgeByID(static_cast<u32>(iID)) : nullptr;
        // An ID that no entry carries reads as state 0, the same default that EnumerateProperties
        // lists.
        rxValue = Kelto_Any_Enumeration(pxEntry ? static_cast<s32>(pxEntry->m_eState) : 0, uENUM_KNOWLEDGE_STATE);
        return true;
    }
    static bool HeardRicochet(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        rxValue = Ricochet(rxBrain) != nullptr;
        return true;
    }
    static bool RicochetAge(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        const Vesk_Knowledge* pxRicochet = Ricochet(rxBrain);
        // An age of 0 also stands for no ricochet, where it would look like one heard just now, so
        // Has Heard Ricochet should be read along with it.
        rxValue = pxRicochet ? pxRicochet->m_fTimeSinceUpdate : 0.0f;
        return true;
    }
    static bool RicochetPosition(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        const Vesk_Knowledge* pxRicochet = Ricochet(rxBrain);
        rxValue = pxRicochet ? pxRicochet->m_xPosition : Kelto_Vector_3(fFAR, fFAR, fFAR);
        return true;
    }
    // The readers that look the actor up, or work out the turret's aim, take their helpers and the
    // list's search in line (flatten): trees read them all the time, and each call left in them is
    // two jumps more on every read.
    [[gnu::flatten]] static bool CTKInAnchor(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // Starts true and turns false only when there is a threat, the actor names an anchor that
        // can be found, and the threat's position lies outside it. A soldier without an anchor is
        // thus not held back from any threat.
        bool bIn = true;
        if (const Vesk_Knowledge* pxThreat = rxBrain.GetCurrentThreatKnowledge())
        {
            const Talmor_ServerEntity_Actor* pxActor = rxBrain.GetServerActor();
            Talmor_ServerNode_AnchorPoint* pxAnchor = pxActor && pxActor->GetAnchorPointGuid() != uNONE
                                                          ? Talmor_ServerNode_AnchorPoint::FindByGUID(pxActor->GetAnchorPointGuid())
                                                          : nullptr;
            if (pxAnchor)
                bIn = pxAnchor->ContainsPosition(pxThreat->m_xPosition);
        }
        rxValue = bIn;
        return true;
    }
    static bool LastInterestingSoundPosition(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        const Vesk_Knowledge* pxSound = rxBrain.m_pxKnowledge ? rxBrain.m_pxKnowledge->GetLastInterestingSound() : nullptr;
        rxValue = pxSound ? pxSound->m_xPosition : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return true;
    }
    [[gnu::flatten]] static bool HasGrenade(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        rxValue = UsableGrenade(rxBrain);
        return true;
    }
    static bool GrenadeImpactPosition(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // The zero answer covers three cases: no usable grenade, since a dynamic_cast of null
        // gives null; an item of another class; and a prediction that leaves the point unwritten.
        Kelto_Vector_3 xPoint(0.0f, 0.0f, 0.0f);
        // Only a thrown item can say where it lands; another item at the grenade's key answers zero.
        if (const auto* pxGrenade = dynamic_cast<const Talmor_InventoryItem_Projectile*>(UsableGrenadeItem(rxBrain)))
            pxGrenade->PredictImpactPoint(xPoint);
        rxValue = xPoint;
        return true;
    }
    static bool RescuePosition(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        rxValue = rxBrain.GetRescuePosition();
        return true;
    }
    static bool RescueApproachPosition(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        rxValue = rxBrain.GetRescueApproachPosition();
        return true;
    }
    static bool UseRescueBehaviour(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // Worked out from the rescue target and not stored, so naming or clearing that actor
        // switches the behaviour with no second flag to keep in step.
        rxValue = rxBrain.m_uRescueActorGuid != uNONE;
        return true;
    }
    static bool TurretToMountPosition(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
        if (const Talmor_ServerEntity_Turret* pxTurret = RequestedTurret(rxBrain))
            pxTurret->GetMountPosition(xPosition);
        rxValue = xPosition;
        return true;
    }
    static bool TurretToMountApproachPosition(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // The approach point lies 1.5 units behind the turret, against the third axis of its
        // orientation, which is also the axis GetTurretIdleAimPosition treats as forward. A turret
        // at (10, 0, 4) facing along (0, 0, 1) gives (10, 0, 2.5). With no turret the answer is
        // zero.
        Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
        if (const Talmor_ServerEntity_Turret* pxTurret = RequestedTurret(rxBrain))
            xPosition = pxTurret->GetPosition() + pxTurret->GetOrientation().GetColumn2() * -1.5f;
        rxValue = xPosition;
        return true;
    }
    static bool ShouldDismountTurret(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // True both while a turret request is waiting for its answer and once it has been
        // accepted, so the value does not change when one becomes the other.
        rxValue = rxBrain.m_bTurretRequestAccepted || rxBrain.m_bTurretRequestPending;
        return true;
    }
    static bool TurretToUse(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        rxValue = Kelto_Any_Object(rxBrain.m_uRequestedTurretGuid, TALMOR_ENTITYCLASS_TURRET);
        return true;
    }
    [[gnu::flatten]] static bool TurretIdleAimPosition(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // While a turret is requested, a new random point is drawn on each read, so two reads in
        // the same frame may differ. A node that needs a steady aim should read once and keep the
        // result.
        rxValue = rxBrain.GetTurretIdleAimPosition();
        return true;
    }
    static bool CurrentTacticalNode(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // The route's increment step may leave the index one past the last node.
        const Talmor_TacticalRoute& rxRoute = rxBrain.m_xTacticalRoute;
        // A brain without a route has no node array, so that is tested before the index, and both
        // cases answer with no entity.
        rxValue = Kelto_Any_Object(rxRoute.m_puNodes && rxRoute.m_uCurrentIndex < rxRoute.m_uNumNodes
                                       ? rxRoute.m_puNodes[rxRoute.m_uCurrentIndex]
                                       : uNONE,
                                   TALMOR_ENTITYCLASS_TACTICALNODE);
        return true;
    }
    static bool CurrentRole(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        rxValue = Kelto_Any_Enumeration(rxBrain.m_xCurrentAssignment.m_iRole, uENUM_SQUAD_ROLE);
        return true;
    }
    static bool CurrentSquadTarget(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        rxValue = Kelto_Any_Guid(rxBrain.m_xCurrentAssignment.m_uTargetGuid);
        return true;
    }
    static bool DesiredRole(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // A forced target overrides the squad's wish and reads as role 1. What the squad asked for
        // stays stored underneath, so it shows again once the forced target is cleared, and a role
        // written in the meantime is kept but not seen.
        rxValue = Kelto_Any_Enumeration(rxBrain.m_xForcedTarget.m_uGuid != uNONE ? 1 : rxBrain.m_xDesiredAssignment.m_iRole,
                                        uENUM_SQUAD_ROLE);
        return true;
    }
    static bool DesiredSquadTarget(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // Uses the same test as DesiredRole. The two must stay in step, or a tree could get the
        // forced role with the squad's target.
        rxValue = Kelto_Any_Guid(rxBrain.m_xForcedTarget.m_uGuid != uNONE ? rxBrain.m_xForcedTarget.m_uGuid
                                                                          : rxBrain.m_xDesiredAssignment.m_uTargetGuid);
        return true;
    }
    static bool ReturnToCoverAnimation(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        rxValue = Kelto_Any_HashID(rxBrain.m_uReturnToCoverAnimation);
        return true;
    }
    static bool IsAtSniperPoint(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // Both have to hold: a sniper point is in use and a current one is set. Either alone can
        // be true while the soldier is moving on or off a point.
        rxValue = rxBrain.m_uSniperPointInUse != uNONE && rxBrain.m_xCurrentSniperPoint.m_uGuid != uNONE;
        return true;
    }
    static bool AlertState(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        rxValue = Kelto_Any_Enumeration(rxBrain.m_iAlertState, uENUM_ALERT_STATE);
        return true;
    }
    static bool NumRecentShotsHeard(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type& xKey, u32)
    {
        // Stays 0 when the brain has no knowledge system, so a soldier that cannot hear counts no
        // shots.
        s32 iCount = 0;
        Vesk_Project_BrainKnowledge* pxKnowledge = rxBrain.m_pxKnowledge;
        if (pxKnowledge)
        {
            f32 fWindow = 0.0f;
            // A caller may give its own time window as the key; without one the knowledge system's
            // recent window is used.
            if (!xKey.GetValue(fWindow))
                fWindow = pxKnowledge->GetRecentShotWindow();
            iCount = static_cast<s32>(pxKnowledge->CountSoundsHeard(uSNIPER_SOUND_MASK, fWindow));
        }
        rxValue = iCount;
        return true;
    }
    static bool ChanceToExitInitialAlert(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // Without a knowledge system the chance is 1, so such a brain is never kept in the initial
        // alert for want of shots to count.
        f32 fChance = 1.0f;
        if (Vesk_Project_BrainKnowledge* pxKnowledge = rxBrain.m_pxKnowledge)
        {
            // Counts over the knowledge system's own window and ignores the key. The count behind
            // this chance can therefore differ from a Num Recent Shots Heard that was read with a
            // window of the caller's.
            const u32 uCount = pxKnowledge->CountSoundsHeard(uSNIPER_SOUND_MASK, pxKnowledge->GetRecentShotWindow());
            fChance = pxKnowledge->GetInitialAlertExitProbability(uCount);
        }
        rxValue = fChance;
        return true;
    }
    static bool MaxNumInitialAlertShots(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        rxValue = rxBrain.m_pxKnowledge ? rxBrain.m_pxKnowledge->GetMaxInitialAlertShots() : 0;
        return true;
    }
    static bool InitialAlertExitDistance(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // The fallback repeats the default listed in EnumerateProperties; the two should be
        // changed together.
        rxValue = rxBrain.m_pxKnowledge ? rxBrain.m_pxKnowledge->GetInitialAlertExitDistance() : 20.0f;
        return true;
    }
    static bool IsIndoors(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // The actor's indoors flag: set each frame from the markup volume that holds it.
        const Talmor_ServerEntity_Actor* pxActor = rxBrain.GetServerActor();
        rxValue = pxActor != nullptr && (pxActor->GetFlagsB() & Talmor_ServerEntity_Actor::FLAGB_INSIDE_MARKUP) != 0;
        return true;
    }
    [[gnu::flatten]] static bool WeaponType(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // With no item in hand the item type is -1, which WeaponTypeOfItem turns into 3, the
        // default listed for this variable.
        rxValue = Kelto_Any_Enumeration(WeaponTypeOfItem(rxBrain.CurrentItemType()), uENUM_WEAPON_TYPE);
        return true;
    }
    static bool PathLengthRemaining(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // The tree's movement behaviour, searched from the top behaviour.
        Vesk_Behaviour* pxTop = rxBrain.GetTopBehaviour();
        // A top behaviour that is itself a movement is used as it is; otherwise its children are
        // searched. A null top is passed on as null and ends up as 0 below.
        Vesk_Behaviour* pxMovement = !pxTop || pxTop->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_MOVEMENT)
                                         ? pxTop
                                         : pxTop->FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, true);
        // The type is tested again before the static_cast, which makes no check of its own. This
        // covers both a null result and a behaviour that is not a movement.
        rxValue = pxMovement && pxMovement->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_MOVEMENT)
                      ? static_cast<Vesk_Behaviour_Movement*>(pxMovement)->GetDistanceToPathEnd()
                      : 0.0f;
        return true;
    }
    static bool IsPlayingFlinch(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // The server's own client side plays the soldier's flinches.
        const Talmor_ClientEntity_Actor* pxClient = rxBrain.GetClientActor();
        // The brain may have no client actor, and the client actor no frame services; either way
        // the answer is that no flinch is playing.
        Talmor_ClientActor_FrameServices* pxServices = pxClient ? pxClient->GetFrameServices() : nullptr;
        rxValue = pxServices != nullptr && pxServices->IsPlayingFlinch();
        return true;
    }
    static bool SquadSearchedNode(Brain&, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32)
    {
        // This variable exists to be written: SetProperty adds the node to the squad's list, while
        // a read gives no node and does not ask the squad.
        rxValue = Kelto_Any_Object(uNONE, KeltoEntityClass_Node);
        return true;
    }

    // Variables that copy one of the brain's members share a reader of the member's kind, given the
    // member's place in the brain by the slot: a tree's reads then jump to fewer places, which the
    // processor foresees better than one reader each.
    template <class T>
    static bool Member(Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type&, u32 uWhich)
    {
        // Finds the member by its distance in bytes from the start of the brain. The bool mark
        // shares the word with that distance and must be masked off first. T has to be the
        // member's exact type, which the macro below ensures by taking it from the member's
        // declaration.
        rxValue = *reinterpret_cast<const T*>(reinterpret_cast<const char*>(&rxBrain) + (uWhich & ~uBOOL_MEMBER));
        return true;
    }

// The brain is not of standard layout (it has virtual functions), where the offset of a member is
// the compiler's to give: this one gives it, as the fixed place of the member in the brain.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The reader's kind is the member's own, so that the two cannot disagree; a bool's place is marked
// for GetProperty, which copies it itself.
#define VESK_BRAIN_MEMBER_VARIABLE(ID, MEMBER)                                                               \
    {                                                                                                        \
        ID,                                                                                                  \
            static_cast<u32>(offsetof(Brain, MEMBER)) |                                                      \
                (std::is_same_v<decltype(std::declval<Brain&>().MEMBER), bool> ? uBOOL_MEMBER : 0u),         \
            &Member<decltype(std::declval<Brain&>().MEMBER)>                                                 \
    }
    // One entry for each variable, with its ID, the number passed to its reader and the reader
    // itself. The number is 0 for readers that work their value out and the member's place for the
    // shared ones. The order does not matter to lookups, since the table below goes by slot. A
    // variable that belongs in the tools' list also needs an entry in EnumerateProperties.
    static constexpr Entry s_axENTRIES[] = {
        {TALMOR_ENT_PROP_AI_CURRENT_THREAT, 0, &CurrentThreat},
        {TALMOR_ENT_PROP_AI_CTK_POSITION, 0, &CTKPosition},
        {TALMOR_ENT_PROP_AI_CTK_SENSE_TYPE, 0, &CTKSenseType},
        {TALMOR_ENT_PROP_AI_CTK_ID, 0, &CTKID},
        {TALMOR_ENT_PROP_AI_CTK_SOUND_TYPE, 0, &CTKSoundType},
        {TALMOR_ENT_PROP_AI_CTK_VISION_TYPE, 0, &CTKVisionType},
        {TALMOR_ENT_PROP_AI_CTK_TOUCH_TYPE, 0, &CTKTouchType},
        {TALMOR_ENT_PROP_AI_KNOWLEDGE_STATE, 0, &KnowledgeState},
        {TALMOR_ENT_PROP_AI_KNOWLEDGE_HEARD_RICOCHET, 0, &HeardRicochet},
        {TALMOR_ENT_PROP_AI_KNOWLEDGE_RICOCHET_AGE, 0, &RicochetAge},
        {TALMOR_ENT_PROP_AI_KNOWLEDGE_RICOCHET_POSITION, 0, &RicochetPosition},
        {TALMOR_ENT_PROP_AI_CTK_IN_ANCHOR, 0, &CTKInAnchor},
        {TALMOR_ENT_PROP_AI_LAST_INTERESTING_SOUND_POS, 0, &LastInterestingSoundPosition},
        {TALMOR_ENT_PROP_AI_HAS_GRENADE, 0, &HasGrenade},
        {TALMOR_ENT_PROP_AI_GRENADE_IMPACT_POS, 0, &GrenadeImpactPosition},
        VESK_BRAIN_MEMBER_VARIABLE(TALMOR_ENT_PROP_AI_REACTING_TO_GRENADE, m_bReactingToGrenade),
        {TALMOR_ENT_PROP_AI_RESCUE_POSITION, 0, &RescuePosition},
        {TALMOR_ENT_PROP_AI_RESCUE_APPROACH_POSITION, 0, &RescueApproachPosition},
        {TALMOR_ENT_PROP_AI_USE_RESCUE_BEHAVIOUR, 0, &UseRescueBehaviour},
        VESK_BRAIN_MEMBER_VARIABLE(TALMOR_ENT_PROP_AI_RESUSCITATE_ON_THE_SPOT, m_bResuscitateOnTheSpot),
        {TALMOR_ENT_PROP_AI_TURRET_TO_MOUNT_POS, 0, &TurretToMountPosition},
        {TALMOR_ENT_PROP_AI_TURRET_TO_MOUNT_APPROACH_POS, 0, &TurretToMountApproachPosition},
        {TALMOR_ENT_PROP_AI_SHOULD_DISMOUNT_TURRET, 0, &ShouldDismountTurret},
        VESK_BRAIN_MEMBER_VARIABLE(TALMOR_ENT_PROP_AI_USE_TURRET_BEHAVIOUR, m_bUseTurretBehaviour),
        VESK_BRAIN_MEMBER_VARIABLE(TALMOR_ENT_PROP_AI_FORCED_TO_MOUNT_TURRET, m_bForcedTurretUse),
        {TALMOR_ENT_PROP_AI_TURRET_TO_USE, 0, &TurretToUse},
        {TALMOR_ENT_PROP_AI_TURRET_IDLE_AIM_POS, 0, &TurretIdleAimPosition},
        {TALMOR_ENT_PROP_AI_CURRENT_TACTICAL_NODE, 0, &CurrentTacticalNode},
        {TALMOR_ENT_PROP_AI_CURRENT_ROLE, 0, &CurrentRole},
        {TALMOR_ENT_PROP_AI_CURRENT_SQUAD_TARGET, 0, &CurrentSquadTarget},
        VESK_BRAIN_MEMBER_VARIABLE(TALMOR_ENT_PROP_AI_CURRENT_SQUAD_TARGET_POS, m_xCurrentAssignment.m_xTargetPosition),
        {TALMOR_ENT_PROP_AI_DESIRED_ROLE, 0, &DesiredRole},
        {TALMOR_ENT_PROP_AI_DESIRED_SQUAD_TARGET, 0, &DesiredSquadTarget},
        VESK_BRAIN_MEMBER_VARIABLE(TALMOR_ENT_PROP_AI_DESIRED_SQUAD_TARGET_POS, m_xDesiredAssignment.m_xTargetPosition),
        VESK_BRAIN_MEMBER_VARIABLE(TALMOR_ENT_PROP_AI_FORCED_TARGET, m_xForcedTarget),
        VESK_BRAIN_MEMBER_VARIABLE(TALMOR_ENT_PROP_AI_DESIRED_COVERPOINT, m_xDesiredCoverpoint),
        VESK_BRAIN_MEMBER_VARIABLE(TALMOR_ENT_PROP_AI_CURRENT_COVERPOINT, m_xCurrentCoverpoint),
        {TALMOR_ENT_PROP_AI_RETURN_TO_COVER_ANIM, 0, &ReturnToCoverAnimation},
        VESK_BRAIN_MEMBER_VARIABLE(TALMOR_ENT_PROP_AI_DESIRED_SNIPERPOINT, m_xDesiredSniperPoint),
        VESK_BRAIN_MEMBER_VARIABLE(TALMOR_ENT_PROP_AI_CURRENT_SNIPERPOINT, m_xCurrentSniperPoint),
        {TALMOR_ENT_PROP_AI_IS_AT_SNIPERPOINT, 0, &IsAtSniperPoint},
        {TALMOR_ENT_PROP_AI_ALERT_STATE, 0, &AlertState},
        VESK_BRAIN_MEMBER_VARIABLE(TALMOR_ENT_PROP_AI_IS_INITIALLY_ALERTED, m_bInitiallyAlerted),
        {TALMOR_ENT_PROP_AI_NUM_RECENT_SHOTS_HEARD, 0, &NumRecentShotsHeard},
        VESK_BRAIN_MEMBER_VARIABLE(TALMOR_ENT_PROP_AI_CONTENT_WITH_ROLE, m_bContentWithRole),
        {TALMOR_ENT_PROP_AI_CHANCE_TO_EXIT_INITIALALERT, 0, &ChanceToExitInitialAlert},
        {TALMOR_ENT_PROP_AI_MAX_NUM_INITIALALERT_SHOTS, 0, &MaxNumInitialAlertShots},
        {TALMOR_ENT_PROP_AI_INITIALALERT_EXIT_DISTANCE, 0, &InitialAlertExitDistance},
        {TALMOR_ENT_PROP_AI_IS_INDOORS, 0, &IsIndoors},
        {TALMOR_ENT_PROP_AI_WEAPON_TYPE, 0, &WeaponType},
        VESK_BRAIN_MEMBER_VARIABLE(TALMOR_ENT_PROP_AI_ACTIVELY_AVOIDING, m_bActivelyAvoiding),
        {TALMOR_ENT_PROP_AI_PATH_LENGTH_REMAINING, 0, &PathLengthRemaining},
        {TALMOR_ENT_PROP_AI_IS_PLAYING_FLINCH, 0, &IsPlayingFlinch},
        {TALMOR_ENT_PROP_SQUAD_SEARCHED_NODE, 0, &SquadSearchedNode},
    };
    // An empty slot holds the ID of a variable, which lives in a slot of its own: no ID reaching
    // the empty slot matches it, so its reader is never called.
    static constexpr Entry s_xEMPTY = {s_axENTRIES[0].m_uID, 0, nullptr};
    // Built by the compiler, so a lookup costs no set-up at run time. The number of entries is
    // deduced from the array, so adding a variable needs no count changed.
    static constexpr VariableSlotTable s_xSLOTS = MakeVariableSlots<VariableSlotTable>(s_axENTRIES, s_xEMPTY);
#undef VESK_BRAIN_MEMBER_VARIABLE
#pragma GCC diagnostic pop
    // Adding a variable or changing an ID can trip this, because the slot depends on the ID's
    // value. Without it a colliding table would still build, as a default one holding no readers.
    static_assert(s_xSLOTS.m_bCollisionFree, "two variables share a slot: choose another odd multiplier");
};

// Made when the program is loaded, so that reads in other objects' static set-up find it filled.
constinit const Vesk_Project_Brain::VariableSlotTable Vesk_Project_Brain::s_xVariableSlots = VariableReaders::s_xSLOTS;

// The type of the item in hand from the actor's main group, or -1 when the actor, inventory, group
// or item is lacking. WeaponTypeOfItem has no case for -1, so it falls to that method's default.
s32 Vesk_Project_Brain::CurrentItemType() const
{
    const Talmor_Inventory_Group* pxGroup = VariableReaders::MainItemGroup(*this);
    const Talmor_Inventory_Item* pxItem = pxGroup ? pxGroup->GetCurrentItem() : nullptr;
    return pxItem ? pxItem->GetItemType() : -1;
}

// Maps an inventory item type to a value of the weapon type enumeration. Types 3 and 4 count as
// the same weapon, and whatever is not listed, -1 for empty hands included, becomes 3.
s32 Vesk_Project_Brain::WeaponTypeOfItem(s32 iItemType)
{
    switch (iItemType)
    {
    case 1: return 2;
    case 2: return 0;
    case 3:
    case 4: return 1;
    default: return 3;
    }
}

// Picks a point for a gunner with no target to look at. With a turret requested it is a random
// point ahead of the turret and within its arc; otherwise it is a point 25 units ahead of the
// soldier along his current facing.
Kelto_Vector_3 Vesk_Project_Brain::GetTurretIdleAimPosition()
{
    if (const Talmor_ServerEntity_Turret* pxTurret = VariableReaders::RequestedTurret(*this))
    {
        // The aim starts 1.2 units below the turret's position on the vertical axis, and this drop
        // is made in the world's axes, before the turret's orientation comes into it.
        const Kelto_Vector_3 xBase = pxTurret->GetPosition() - Kelto_Vector_3(0.0f, 1.2f, 0.0f);
        // Half the yaw range lies on each side of straight ahead.
        f32 fHalfArc = pxTurret->GetYawRange() * 0.5f;
        // Held between 0 and a quarter of pi, or 45 degrees. A range of 1.0 gives 0.5 to each
        // side, a range of 3.0 would give 1.5 and is cut to 0.785, and a negative range gives 0,
        // so the gun looks straight ahead.
        fHalfArc = fHalfArc < 0.0f ? 0.0f : (fHalfArc > 0.785398163f ? 0.785398163f : fHalfArc);
        const f32 fAngle = Kelto_Random::GetFloatInRange(-fHalfArc, fHalfArc);
        const Kelto_Vector_3 xLocal = Kelto_Vector_3(std::sin(fAngle), 0.0f, 1.0f) * 25.0f;
        // The offset was made in the turret's own axes, so it is turned by the turret's
        // orientation before it is added to the world position.
        return xBase + pxTurret->GetOrientation() * xLocal;
    }
    // Starts at zero, so that without an owner the aim is measured from the world's origin.
    Kelto_Vector_3 xAim(0.0f, 0.0f, 0.0f);
    if (Vesk_BrainOwner* pxOwner = GetOwner())
        pxOwner->GetPosition(xAim, uMARKER_AIM);
    return xAim + m_xCurrentFacing * 25.0f;
}

// Writes one of the brain's variables and says whether the write was taken. Each case checks the
// kind of the value before it changes anything, so a false leaves the variable as it was.
// Variables that can only be read have no case here and fall to the base class with the unknown
// IDs.
bool Vesk_Project_Brain::SetProperty(u32 uID, const Kelto_Any_Type& xValue, const Kelto_Any_Type& xKey)
{
    switch (uID)
    {
    case TALMOR_ENT_PROP_AI_KNOWLEDGE_STATE:
    {
        s32 iID = 0;
        s32 iState = 0;
        xKey.GetValue(iID);
        Vesk_Knowledge* pxEntry = m_pxKnowledge ? m_pxKnowledge->FindKnowledgeByID(static_cast<u32>(iID)) : nullptr;
        // Both the entry and the new state are checked before the entry is touched: an unknown ID,
        // or a value that is not a knowledge state, changes nothing.
        if (!pxEntry || !ReadEnumeration(xValue, uENUM_KNOWLEDGE_STATE, iState))
            return false;
        pxEntry->m_eState = static_cast<u32>(iState);
        // Only this state is passed on to the squad, and it is passed on at each write, even when
        // the entry was already in it.
        if (iState == Talmor_SquadKnowledge::STATE_DONT_CARE)
        {
            if (Talmor_ServerEntity_Squad* pxSquad = GetSquad())
            {
                // Made after the state has been stored, so the report carries the new state. The
                // squad is given the address of this local copy, which is gone once the block
                // ends.
                const Talmor_SquadKnowledge xReport = ToSquadKnowledge(*pxEntry);
                pxSquad->OnKnowledgeDontCare(&xReport);
            }
        }
        return true;
    }
    case TALMOR_ENT_PROP_AI_TURRET_TO_USE:
    {
        Kelto_Any_Object xTurret;
        if (!ReadObject(xValue, xTurret))
            return false;
        // The write makes a request and does not store the GUID here. Turret To Use reads the
        // requested turret's GUID, so what a later read gives depends on what RequestTurret did
        // with this one.
        RequestTurret(xTurret.m_uGuid, false);
        return true;
    }
    case TALMOR_ENT_PROP_AI_CURRENT_ROLE:
    {
        Kelto_Any_Enumeration xRole;
        if (!xValue.GetValue(xRole) || xRole.m_uEnumerationType != uENUM_SQUAD_ROLE)
            return false;
        // A change of role makes the soldier content again, since any complaint was about the old
        // one. The comparison has to come before the new role is stored. Writing role 2 over role
        // 2 leaves a discontented soldier as he is; writing 3 over 2 clears it.
        if (xRole.m_iValue != m_xCurrentAssignment.m_iRole)
            m_bContentWithRole = true;
        m_xCurrentAssignment.m_iRole = xRole.m_iValue;
        return true;
    }
    // This case and the similar ones below pass the member itself to the read helper, which writes
    // it only when the value is of the right kind; the helper's answer becomes the result of the
    // write.
    case TALMOR_ENT_PROP_AI_CURRENT_SQUAD_TARGET: return ReadGuid(xValue, m_xCurrentAssignment.m_uTargetGuid);
    case TALMOR_ENT_PROP_AI_CURRENT_SQUAD_TARGET_POS: return ReadValue(xValue, m_xCurrentAssignment.m_xTargetPosition);
    // Stored even while a forced target is set, though DesiredRole goes on answering 1 until that
    // target is cleared.
    case TALMOR_ENT_PROP_AI_DESIRED_ROLE: return ReadEnumeration(xValue, uENUM_SQUAD_ROLE, m_xDesiredAssignment.m_iRole);
    case TALMOR_ENT_PROP_AI_DESIRED_SQUAD_TARGET: return ReadGuid(xValue, m_xDesiredAssignment.m_uTargetGuid);
    case TALMOR_ENT_PROP_AI_DESIRED_SQUAD_TARGET_POS: return ReadValue(xValue, m_xDesiredAssignment.m_xTargetPosition);
    case TALMOR_ENT_PROP_AI_FORCED_TARGET: return ReadObject(xValue, m_xForcedTarget);
    case TALMOR_ENT_PROP_AI_DESIRED_COVERPOINT: return ReadObject(xValue, m_xDesiredCoverpoint);
    case TALMOR_ENT_PROP_AI_CURRENT_COVERPOINT: return ReadObject(xValue, m_xCurrentCoverpoint);
    case TALMOR_ENT_PROP_AI_RETURN_TO_COVER_ANIM:
    {
        Kelto_Any_HashID xAnimation;
        if (!xValue.GetValue(xAnimation))
            return false;
        m_uReturnToCoverAnimation = xAnimation.m_uHashID;
        return true;
    }
    case TALMOR_ENT_PROP_AI_DESIRED_SNIPERPOINT: return ReadObject(xValue, m_xDesiredSniperPoint);
    case TALMOR_ENT_PROP_AI_CURRENT_SNIPERPOINT: return ReadObject(xValue, m_xCurrentSniperPoint);
    case TALMOR_ENT_PROP_AI_ALERT_STATE:
    {
        Kelto_Any_Enumeration xState;
        if (!xValue.GetValue(xState))
            return false;
        // Handed to SetAlertState instead of being written to the member, so that a tree or
        // message goes through the same change of state as the brain's own code.
        SetAlertState(xState.m_iValue);
        return true;
    }
    case TALMOR_ENT_PROP_AI_IS_INITIALLY_ALERTED:
    {
        bool bNew = false;
        if (!xValue.GetValue(bNew))
            return false;
        // The key says the squad itself made the change, so it is not told back.
        bool bFromSquad = false;
        xKey.GetValue(bFromSquad);
        // The old value is kept because the squad is told only of a change from true to false,
        // which cannot be seen once the member has been overwritten.
        const bool bWas = m_bInitiallyAlerted;
        // Stored before the squad is called. If the squad answers by clearing the flag on this
        // brain again, the old value is already false and the message is not sent a second time.
        m_bInitiallyAlerted = bNew;
        // Becoming alerted is not reported from here, nor is writing false over false.
        if (bWas && !bNew && !bFromSquad)
        {
            if (Talmor_ServerEntity_Squad* pxSquad = GetSquad())
                pxSquad->ClearInitiallyAlerted();
        }
        return true;
    }
    case TALMOR_ENT_PROP_AI_CONTENT_WITH_ROLE: return ReadValue(xValue, m_bContentWithRole);
    case TALMOR_ENT_PROP_SQUAD_SEARCHED_NODE:
    {
        Kelto_Any_Object xNode;
        Talmor_ServerEntity_Squad* pxSquad = GetSquad();
        // The searched nodes belong to the squad, so a soldier without one has nowhere to put the
        // node and the write is refused.
        if (!pxSquad || !ReadObject(xValue, xNode))
            return false;
        pxSquad->AddSearchedNode(xNode.m_uGuid);
        return true;
    }
    default: return Vesk_Brain::SetProperty(uID, xValue, xKey);
    }
}

// Lists the variables for the tools, each with a default, who sees it, how it may be used, and a
// name and description. Nothing here reads the brain's state: the defaults are fixed values,
// chosen to match what the readers answer when there is nothing to report.
void Vesk_Project_Brain::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    // The base class goes first, so its properties come before the ones added here.
    Vesk_Brain::EnumerateProperties(rxSink);
    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    const Kelto_Any_Object xNoNode(uNONE, KeltoEntityClass_Node);
    const Kelto_Any_Enumeration xNoRole(uROLE_NONE, uENUM_SQUAD_ROLE);
    struct Entry
    {
        u32 m_uID;
        // Should be of the same kind as the value the variable's reader gives, since it shows what
        // a user of the variable will get.
        Kelto_Any_Type m_xDefault;
        // Where access differs by audience the variable has two entries, one for audience 1 with
        // access 3 and one for audience 2 with access 1. Current Role is such a case. An entry
        // with audience 3 serves both at once.
        u32 m_uAudience;
        // Access 3 goes with the variables that SetProperty has a case for, and 1 with those that
        // can only be read. Giving a variable a case there means changing this as well.
        u32 m_uAccess;
        const char* m_szName;
        const char* m_szDescription;
    };
    // Empty references still carry a class, so that a default shows what sort of entity the
    // variable points to even when it names none.
    const Kelto_Any_Object xNoCoverpoint(uNONE, TALMOR_ENTITYCLASS_COVERPOINTNODE);
    const Kelto_Any_Object xNoSniperPoint(uNONE, TALMOR_ENTITYCLASS_SNIPERPOINT);
    const Kelto_Any_Object xNoTurret(uNONE, TALMOR_ENTITYCLASS_TURRET);
    // The list is split in two because Knowledge State takes a key and needs a different call.
    // Registering it between the halves keeps it next to the other knowledge variables.
    const Entry axBefore[] = {
        {TALMOR_ENT_PROP_AI_CURRENT_THREAT, Kelto_Any_Object(uNONE, TALMOR_ENTITYCLASS_ACTOR), 3, 1, "Current Threat",
         "The AI's current threat."},
        {TALMOR_ENT_PROP_AI_CTK_POSITION, xZero, 3, 1, "CTK Position", "Current Threat Knowledge Position."},
        {TALMOR_ENT_PROP_AI_CTK_SENSE_TYPE, Kelto_Any_Enumeration(-1, uENUM_SENSE_TYPE), 1, 1, "CTK Sense Type",
         "Current Threat Sense Type."},
        {TALMOR_ENT_PROP_AI_CTK_ID, 0, 3, 1, "CTK ID", "The unique ID of the current threat knowledge."},
        {TALMOR_ENT_PROP_AI_CTK_SOUND_TYPE, Kelto_Any_Enumeration(0, uENUM_SOUND_TYPE), 3, 1, "CTK Sound Type",
         "Current Threat Sound Type (hearing knowledge only)."},
        {TALMOR_ENT_PROP_AI_CTK_VISION_TYPE, Kelto_Any_Enumeration(0, uENUM_VISION_TYPE), 3, 1, "CTK Vision Type",
         "Current Threat Vision Type (sight knowledge only)."},
        {TALMOR_ENT_PROP_AI_CTK_TOUCH_TYPE, Kelto_Any_Enumeration(0, uENUM_TOUCH_TYPE), 3, 1, "CTK Touch Type",
         "Current Threat Touch Type (touch knowledge only)."},
    };
    for (const Entry& x : axBefore)
        rxSink.AddProperty(x.m_uID, x.m_xDefault, x.m_uAudience, x.m_uAccess, x.m_szName, x.m_szDescription);
    // The key defaults to ID 0 and the value to state 0, which is what the reader gives for an ID
    // that no entry carries.
    rxSink.AddKeyedProperty(TALMOR_ENT_PROP_AI_KNOWLEDGE_STATE, Kelto_Any_Type(0),
                            Kelto_Any_Enumeration(0, uENUM_KNOWLEDGE_STATE), 1, 3, "Knowledge State",
                            "The state of the knowledge about the specified object", "Knowledge ID",
                            "The unique ID of the knowledge.");
    // An ID may appear twice here, once for each audience. The reader table is stricter: a second
    // entry with the same ID there would count as a collision and stop the build.
    const Entry axAfter[] = {
        {TALMOR_ENT_PROP_AI_KNOWLEDGE_HEARD_RICOCHET, false, 3, 1, "Has Heard Ricochet",
         "Whether the AI has any ricochet knowledge."},
        {TALMOR_ENT_PROP_AI_KNOWLEDGE_RICOCHET_AGE, 0.0f, 3, 1, "Last Ricochet Age",
         "How long ago the ricochet was heard by the AI."},
        {TALMOR_ENT_PROP_AI_KNOWLEDGE_RICOCHET_POSITION, Kelto_Vector_3(fFAR, fFAR, fFAR), 3, 1,
         "Last Ricochet Position", "The position at which they last heard a ricochet."},
        {TALMOR_ENT_PROP_AI_CTK_IN_ANCHOR, true, 3, 1, "CTK In Anchor",
         "Whether the current threat knowledge position is in the current anchor volume."},
        {TALMOR_ENT_PROP_AI_LAST_INTERESTING_SOUND_POS, xZero, 3, 1, "Last Interesting Sound Position",
         "The position of the last sound heard that might be of interest."},
        {TALMOR_ENT_PROP_AI_HAS_GRENADE, false, 3, 1, "Has Grenade", "Has this AI a grenade to throw?"},
        {TALMOR_ENT_PROP_AI_GRENADE_IMPACT_POS, xZero, 3, 1, "Predicted Grenade Impact Pos",
         "Predicted Impact Pos for a Grenade thrown by this AI"},
        {TALMOR_ENT_PROP_AI_REACTING_TO_GRENADE, false, 3, 1, "Reacting To Grenade",
         "Is this AI currently responding to a nearby grenade impact?"},
        {TALMOR_ENT_PROP_AI_RESCUE_POSITION, xZero, 3, 1, "Rescue Position",
         "Position from which an Incapacitated AI can be rescued"},
        {TALMOR_ENT_PROP_AI_RESCUE_APPROACH_POSITION, xZero, 3, 1, "Rescue Approach Position",
         "Position slightly back from Rescue Position"},
        {TALMOR_ENT_PROP_AI_USE_RESCUE_BEHAVIOUR, false, 3, 1, "Use Rescue Behaviour", "Use Rescue Behaviour"},
        {TALMOR_ENT_PROP_AI_RESUSCITATE_ON_THE_SPOT, false, 3, 1, "Should Resuscitate on the spot",
         "Should Resuscitate on the spot"},
        {TALMOR_ENT_PROP_AI_TURRET_TO_MOUNT_POS, xZero, 3, 1, "Turret To Mount Pos",
         "Mount Position of Turret we have been asked to mount"},
        {TALMOR_ENT_PROP_AI_TURRET_TO_MOUNT_APPROACH_POS, xZero, 3, 1, "Turret To Mount Approach Pos",
         "Mount Approach Position of Turret we have been asked to mount"},
        {TALMOR_ENT_PROP_AI_SHOULD_DISMOUNT_TURRET, false, 3, 1, "Should Dismount Turret", "Should Dismount Turret"},
        {TALMOR_ENT_PROP_AI_USE_TURRET_BEHAVIOUR, false, 3, 1, "Use Turret Behaviour", "Use Turret Behaviour"},
        {TALMOR_ENT_PROP_AI_FORCED_TO_MOUNT_TURRET, false, 3, 1, "Is Forced Turret Use",
         "Turret use requested by message."},
        {TALMOR_ENT_PROP_AI_TURRET_TO_USE, xNoTurret, 1, 3, "Requested Turret To Use",
         "The turret the AI has been requested to use (by squad or message)."},
        {TALMOR_ENT_PROP_AI_TURRET_TO_USE, xNoTurret, 2, 1, "Requested Turret To Use",
         "The turret the AI has been requested to use (by squad or message)."},
        {TALMOR_ENT_PROP_AI_TURRET_IDLE_AIM_POS, xZero, 1, 1, "Turret Idle Aim Pos",
         "A random generated aim position vector in the turrets field of fire"},
        {TALMOR_ENT_PROP_AI_CURRENT_TACTICAL_NODE, Kelto_Any_Object(uNONE, TALMOR_ENTITYCLASS_TACTICALNODE), 3, 1,
         "Current Tactical Node", "The AI's current Tactical Node."},
        {TALMOR_ENT_PROP_AI_CURRENT_ROLE, xNoRole, 1, 3, "Current Role",
         "The role in the squad the AI is currently performing."},
        {TALMOR_ENT_PROP_AI_CURRENT_ROLE, xNoRole, 2, 1, "Current Role",
         "The role in the squad the AI is currently performing."},
        {TALMOR_ENT_PROP_AI_CURRENT_SQUAD_TARGET, Kelto_Any_Guid(uNONE), 1, 3, "Current Target",
         "The current target assigned by the squad."},
        {TALMOR_ENT_PROP_AI_CURRENT_SQUAD_TARGET, Kelto_Any_Guid(uNONE), 2, 1, "Current Target",
         "The current target assigned by the squad."},
        {TALMOR_ENT_PROP_AI_CURRENT_SQUAD_TARGET_POS, xZero, 1, 3, "Current Target Position",
         "The position of the current target assigned by the squad."},
        {TALMOR_ENT_PROP_AI_DESIRED_ROLE, xNoRole, 1, 3, "Desired Role",
         "The role the squad would like the AI to perform."},
        {TALMOR_ENT_PROP_AI_DESIRED_SQUAD_TARGET, Kelto_Any_Guid(uNONE), 1, 3, "Desired Target",
         "The target the squad would like the AI to use."},
        {TALMOR_ENT_PROP_AI_DESIRED_SQUAD_TARGET_POS, xZero, 1, 3, "Desired Target Position",
         "The position of the newly desired target."},
        {TALMOR_ENT_PROP_AI_FORCED_TARGET, Kelto_Any_Object(uNONE, 0), 3, 3, "Forced Target",
         "A forced or specific target set by message usually"},
        {TALMOR_ENT_PROP_AI_DESIRED_COVERPOINT, xNoCoverpoint, 1, 3, "Desired Coverpoint",
         "The coverpoint we would like to be using."},
        {TALMOR_ENT_PROP_AI_CURRENT_COVERPOINT, xNoCoverpoint, 1, 3, "Current Coverpoint",
         "The coverpoint we are currently using."},
        {TALMOR_ENT_PROP_AI_CURRENT_COVERPOINT, xNoCoverpoint, 2, 1, "Current Coverpoint",
         "The coverpoint we are currently using."},
        {TALMOR_ENT_PROP_AI_RETURN_TO_COVER_ANIM, Kelto_Any_HashID(), 1, 3, "Return To Cover Anim",
         "The animation used to return to cover."},
        {TALMOR_ENT_PROP_AI_DESIRED_SNIPERPOINT, xNoSniperPoint, 1, 3, "Desired Sniper Point",
         "The Sniper Point we would like to be using."},
        {TALMOR_ENT_PROP_AI_CURRENT_SNIPERPOINT, xNoSniperPoint, 1, 3, "Current Sniper Point",
         "The Sniper Point we are currently using."},
        {TALMOR_ENT_PROP_AI_CURRENT_SNIPERPOINT, xNoSniperPoint, 2, 1, "Current Sniper Point",
         "The Sniper Point we are currently using."},
        {TALMOR_ENT_PROP_AI_IS_AT_SNIPERPOINT, false, 3, 1, "Is at Sniper Point", "Is at Sniper Point"},
        {TALMOR_ENT_PROP_AI_ALERT_STATE, Kelto_Any_Enumeration(0, uENUM_ALERT_STATE), 3, 3, "Alert State",
         "The AI's current state of alertness."},
        {TALMOR_ENT_PROP_AI_IS_INITIALLY_ALERTED, false, 3, 3, "Is Initially Alerted",
         "Whether the AI has just been increased to alert or aggressive state."},
        {TALMOR_ENT_PROP_AI_NUM_RECENT_SHOTS_HEARD, 0, 3, 1, "Num Recent Shots Heard",
         "The number of sniper rifle shots this AI has heard in the recent past ('recent' being a blueprinted value)"},
        {TALMOR_ENT_PROP_AI_CONTENT_WITH_ROLE, true, 1, 3, "Is Content With Role",
         "Whether the AI is happy to continue performing the currently assigned role or would like the squad to "
         "change it."},
        {TALMOR_ENT_PROP_AI_CHANCE_TO_EXIT_INITIALALERT, 1.0f, 3, 1, "InitialAlert Exit Probability",
         "Probability of exiting initially alert based on current number of recent shots heard."},
        {TALMOR_ENT_PROP_AI_MAX_NUM_INITIALALERT_SHOTS, 0, 3, 1, "Max InitialAlert Shots",
         "The maximum number of shots that can be heard while still in the Initially Alerted state."},
        {TALMOR_ENT_PROP_AI_INITIALALERT_EXIT_DISTANCE, 20.0f, 3, 1, "Close Shot Distance",
         "Distance within which sniper rifle shots automatically end the Initially Alerted state."},
        {TALMOR_ENT_PROP_AI_IS_INDOORS, false, 3, 1, "Is Indoors", "Is Indoors"},
        {TALMOR_ENT_PROP_AI_WEAPON_TYPE, Kelto_Any_Enumeration(3, uENUM_WEAPON_TYPE), 3, 1, "Weapon Type",
         "The AI's current weapon."},
        {TALMOR_ENT_PROP_AI_ACTIVELY_AVOIDING, false, 3, 1, "Actively Avoiding",
         "Whether the AI is actively avoiding an object."},
        {TALMOR_ENT_PROP_AI_PATH_LENGTH_REMAINING, 0.0f, 3, 1, "Path Length Remaining",
         "Length of path to destination if moving (0 otherwise)."},
        {TALMOR_ENT_PROP_AI_IS_PLAYING_FLINCH, false, 3, 1, "Is Playing Flinch",
         "Whether a flinch animation is currently being played."},
        {TALMOR_ENT_PROP_SQUAD_SEARCHED_NODE, xNoNode, 1, 3, "Add Node To Searched List",
         "Add Node To Searched List used by Squad"},
    };
    // Entries reach the sink in the order written above, so for a variable listed twice the entry
    // for audience 1 comes before the one for audience 2.
    for (const Entry& x : axAfter)
        rxSink.AddProperty(x.m_uID, x.m_xDefault, x.m_uAudience, x.m_uAccess, x.m_szName, x.m_szDescription);
}
