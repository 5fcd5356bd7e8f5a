/*
 * Runs an AI's vision, hearing and touch senses as one unit and holds the rule that says which
 * targets it prefers or excludes. Updates, messages, lookups and saving go through ForEachSense,
 * which skips a sense that does not exist, so such calls reach no sense before CreateSenses or
 * after DestroySenses. Knowledge records come from one shared pool and carry IDs from one static
 * counter. Saved data has no marker per sense, so a stream must be read with the same senses
 * present as when it was written.
 */
#include "project/talmor/vesk/knowledge/talmor_knowledge_system.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_enumerationnames.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_touch.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision.h"

namespace
{
const u32 uSOUND_TYPE_ENUMERATION = 0xE30ED2C5;

// Answers null both for a GUID that names no actor and for a dead actor, so callers need one test
// for the two.
Talmor_ServerEntity_Actor* FindLiveActor(u32 uGuid)
{
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    return pxActor && !pxActor->IsDead() ? pxActor : nullptr;
}

bool IsPlayerInSlot(u32 uGuid, s32 iSlot)
{
    const Talmor_ServerEntity_Actor* pxActor = FindLiveActor(uGuid);
    if (!pxActor || !pxActor->IsPlayer())
        return false;
    const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(pxActor->GetPlayerInfoGuid());
    return pxInfo && pxInfo->GetPlayerSlot() == iSlot;
}
} // namespace

// The senses stay null here because the factories are virtual: called from this constructor they
// would make the base senses even for a derived system. CreateSenses makes them once the object is
// complete.
Talmor_Knowledge_System::Talmor_Knowledge_System(Vesk_Project_Brain* pxBrain)
    : m_pxBrain(pxBrain),
      m_xSettings(pxBrain),
      m_pxVisionSense(nullptr),
      m_pxHearingSense(nullptr),
      m_pxTouchSense(nullptr)
{
}

// The brain's shutdown destroys the senses; a system deleted without one must not leak their records.
Talmor_Knowledge_System::~Talmor_Knowledge_System()
{
    // DestroySenses leaves these pointers null, and deleting null does nothing, so a normal
    // shutdown is not followed by a second delete. A derived class's destroy overrides are out of
    // reach by now.
    delete m_pxVisionSense;
    delete m_pxHearingSense;
    delete m_pxTouchSense;
}

// The visiting order is also the order of the sense blocks in the saved stream and decides which
// sense answers first in FindKnowledgeByID, so changing it affects both.
template <typename F> void Talmor_Knowledge_System::ForEachSense(F fnVisit) const
{
    if (m_pxVisionSense)
        fnVisit(*static_cast<Talmor_Sense*>(m_pxVisionSense));
    if (m_pxHearingSense)
        fnVisit(*static_cast<Talmor_Sense*>(m_pxHearingSense));
    if (m_pxTouchSense)
        fnVisit(*static_cast<Talmor_Sense*>(m_pxTouchSense));
}

void Talmor_Knowledge_System::Initialise(Kelto_Blueprint* pxBlueprint)
{
    ForEachSense([pxBlueprint](Talmor_Sense& rxSense) { rxSense.Initialise(pxBlueprint); });
}

void Talmor_Knowledge_System::CreateSenses()
{
    if (!m_pxVisionSense)
        m_pxVisionSense = CreateVisionSense();
    if (!m_pxHearingSense)
        m_pxHearingSense = CreateHearingSense();
    if (!m_pxTouchSense)
        m_pxTouchSense = CreateTouchSense();
}

void Talmor_Knowledge_System::DestroySenses()
{
    DestroyVisionSense(m_pxVisionSense);
    DestroyHearingSense(m_pxHearingSense);
    DestroyTouchSense(m_pxTouchSense);
}

Talmor_Sense_Vision* Talmor_Knowledge_System::CreateVisionSense() { return new Talmor_Sense_Vision(this); }
Talmor_Sense_Hearing* Talmor_Knowledge_System::CreateHearingSense() { return new Talmor_Sense_Hearing(this); }
Talmor_Sense_Touch* Talmor_Knowledge_System::CreateTouchSense() { return new Talmor_Sense_Touch(this); }

void Talmor_Knowledge_System::DestroyVisionSense(Talmor_Sense_Vision*& rpxSense)
{
    delete rpxSense;
    rpxSense = nullptr;
}

void Talmor_Knowledge_System::DestroyHearingSense(Talmor_Sense_Hearing*& rpxSense)
{
    delete rpxSense;
    rpxSense = nullptr;
}

void Talmor_Knowledge_System::DestroyTouchSense(Talmor_Sense_Touch*& rpxSense)
{
    delete rpxSense;
    rpxSense = nullptr;
}

void Talmor_Knowledge_System::Update(f32 fSeconds)
{
    // Settings go first, so that the senses work with the values of the current alert level in
    // this same update.
    m_xSettings.Update();
    ForEachSense([fSeconds](Talmor_Sense& rxSense) { rxSense.Update(fSeconds); });
}

void Talmor_Knowledge_System::UpdateCurrentKnowledge(f32 fSeconds)
{
    ForEachSense([fSeconds](Talmor_Sense& rxSense) { rxSense.UpdateCurrentKnowledge(fSeconds); });
}

void Talmor_Knowledge_System::DebugRender()
{
    ForEachSense([](Talmor_Sense& rxSense) { rxSense.DebugRender(); });
}

bool Talmor_Knowledge_System::HandleMessage(const Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    bool bHandled = false;
    // The sense is called on the left of the ||, so each one gets the message even after another
    // has handled it; with the operands swapped, the first success would keep it from the rest.
    ForEachSense([pxMessage, &bHandled](Talmor_Sense& rxSense) { bHandled = rxSense.HandleMessage(pxMessage) || bHandled; });
    if (pxMessage->GetID() != TALMOR_MSGID_SET_TARGETING_PRIORITY)
        return bHandled;
    // A payload too short for the four fields counts as none: the rule stays, the senses still refresh.
    u32 auFields[4] = {0, 0, 0, 0};
    // The four fields are u32 values at offsets 0, 4, 8 and 12, hence 16 bytes. They are gathered
    // locally first, so a read that fails at the third field leaves the old rule whole instead of
    // half replaced.
    bool bPayload = pxMessage->GetDataSize() >= Talmor_TargetingPriority::uSAVED_BYTES;
    for (u32 u = 0; bPayload && u < 4; ++u)
        bPayload = pxMessage->ReadU32(u * 4, auFields[u]);
    if (bPayload)
    {
        m_xTargetingPriority.m_eMode = static_cast<s32>(auFields[0]);
        m_xTargetingPriority.m_eType = static_cast<s32>(auFields[1]);
        m_xTargetingPriority.m_uAllegiance = auFields[2];
        m_xTargetingPriority.m_uGUID = auFields[3];
    }
    // Has to follow the assignment above, or the senses would refresh against the old rule.
    ForEachSense([](Talmor_Sense& rxSense) { rxSense.RefreshTargetingPriority(); });
    return true;
}

Vesk_Knowledge* Talmor_Knowledge_System::FindKnowledgeByID(u32 uID)
{
    Vesk_Knowledge* pxFound = nullptr;
    ForEachSense([uID, &pxFound](Talmor_Sense& rxSense) {
        if (!pxFound)
            pxFound = rxSense.FindKnowledgeByID(uID);
    });
    return pxFound;
}

// ---------------------------------------------------------------------------
// Targeting priority

bool Talmor_Knowledge_System::Matches(u32 uGuid) const
{
    const Talmor_TargetingPriority& r = m_xTargetingPriority;
    switch (r.m_eType)
    {
    case Talmor_TargetingPriority::TYPE_ALLEGIANCE:
    {
        const Talmor_ServerEntity_Actor* pxActor = FindLiveActor(uGuid);
        return pxActor && pxActor->GetAllegiance() == r.m_uAllegiance;
    }
    case Talmor_TargetingPriority::TYPE_GUID:
    {
        // One GUID can stand for three things, tried in turn: the entity itself, a player's info
        // entity, which matches that player's puppet, or a squad, which matches its members.
        if (uGuid == r.m_uGUID)
            return true;
        if (const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(r.m_uGUID))
            if (pxInfo->GetPuppetGUID() == uGuid)
                return true;
        const Talmor_ServerEntity_Squad* pxSquad = Talmor_ServerEntity_Squad::FindByGUID(r.m_uGUID);
        return pxSquad && pxSquad->IsMember(uGuid);
    }
    case Talmor_TargetingPriority::TYPE_NON_PLAYER:
    {
        const Talmor_ServerEntity_Actor* pxActor = FindLiveActor(uGuid);
        // An unknown or dead actor, or something that is no actor, counts as a non-player here,
        // whereas the allegiance type needs a live actor to match.
        return !pxActor || !pxActor->IsPlayer();
    }
    case Talmor_TargetingPriority::TYPE_PLAYER_SLOT_0: return IsPlayerInSlot(uGuid, 0);
    case Talmor_TargetingPriority::TYPE_PLAYER_SLOT_1: return IsPlayerInSlot(uGuid, 1);
    default: return false;
    }
}

bool Talmor_Knowledge_System::MatchesTargetingPriority(u32 uGuid) const
{
    return uGuid != Vesk_Knowledge::uNO_GUID && m_xTargetingPriority.m_eMode == Talmor_TargetingPriority::MODE_PREFER &&
           Matches(uGuid);
}

bool Talmor_Knowledge_System::IsExcludedByTargetingPriority(u32 uGuid) const
{
    return m_xTargetingPriority.m_eMode == Talmor_TargetingPriority::MODE_EXCLUDE && Matches(uGuid);
}

bool Talmor_Knowledge_System::IsExcludedByTargetingPriority(const Vesk_Knowledge* pxEntry) const
{
    return !pxEntry || IsExcludedByTargetingPriority(pxEntry->m_uGUID);
}

bool Talmor_Knowledge_System::CanForgetKnowledge() const
{
    const Talmor_ServerEntity_Squad* pxSquad = m_pxBrain ? m_pxBrain->GetSquad() : nullptr;
    return pxSquad && pxSquad->TargetsExpire();
}

// ---------------------------------------------------------------------------
// Records

Vesk_Knowledge* Talmor_Knowledge_System::AllocateKnowledge()
{
    Kelto_MemPool* pxPool = GetStorage();
    // A pool made for a smaller record would be overrun.
    if (!pxPool || pxPool->GetElementSize() < sizeof(Vesk_Knowledge) || IsStorageFull())
        return nullptr;
    void* pMemory = pxPool->Allocate();
    // Placement new runs the constructor in pool memory, so the record must be ended through
    // ReleaseKnowledge, which calls the destructor by hand and returns the slot; a plain delete
    // would hand pool memory to the wrong allocator.
    return pMemory ? ::new (pMemory) Vesk_Knowledge() : nullptr;
}

void Talmor_Knowledge_System::ReleaseKnowledge(Vesk_Knowledge*& rpxEntry)
{
    if (!rpxEntry)
        return;
    rpxEntry->~Vesk_Knowledge();
    if (Kelto_MemPool* pxPool = GetStorage())
        pxPool->Deallocate(rpxEntry);
    rpxEntry = nullptr;
}

bool Talmor_Knowledge_System::ReadKnowledge(Vesk_Knowledge& rxEntry, Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uKNOWLEDGE_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_Knowledge_System::ReadKnowledge - unhandled chunk version (%u)", uVersion);
        return false;
    }
    // These fields are common to the supported versions. With the version word they take 60 bytes:
    // eight words, two vectors of 12 and the distance. Version 0 adds one dropped word, 64 in all;
    // version 9 adds 41 bytes, 101 in all.
    xStream >> rxEntry.m_uID >> rxEntry.m_uGUID >> rxEntry.m_uClassification >> rxEntry.m_eSenseType >>
        rxEntry.m_uSenseSubType >> rxEntry.m_fTimeSinceUpdate >> rxEntry.m_fScore >> rxEntry.m_xPosition >>
        rxEntry.m_xDirection >> rxEntry.m_fDistance;
    // Version 1 holds the notice timer at the place of this dropped word; for version 0 the timer
    // keeps the value the entry came with.
    if (uVersion == 0)
    {
        u32 uDiscarded = 0;
        xStream >> uDiscarded;
    }
    if (uVersion >= 1)
        xStream >> rxEntry.m_fNoticeTimer;
    // From here on each field gets its default first and is overwritten if the stream is new
    // enough, so older saves load with defined values. Before version 2 the sub-type stands in for
    // the state.
    rxEntry.m_eState = rxEntry.m_uSenseSubType;
    if (uVersion >= 2)
        xStream >> rxEntry.m_eState;
    rxEntry.m_bMatchesTargetingPriority = false;
    if (uVersion >= 3)
    {
        u8 ucFlag = 0;
        xStream >> ucFlag;
        rxEntry.m_bMatchesTargetingPriority = ucFlag != 0;
    }
    rxEntry.m_fTimeSinceAcquired = 0.0f;
    if (uVersion >= 4)
        xStream >> rxEntry.m_fTimeSinceAcquired;
    rxEntry.m_uReporterGUID = Vesk_Knowledge::uNO_GUID;
    if (uVersion >= 5)
        xStream >> rxEntry.m_uReporterGUID;
    rxEntry.m_xEntityPosition = rxEntry.m_xPosition;
    if (uVersion >= 6)
        xStream >> rxEntry.m_xEntityPosition;
    rxEntry.m_uSoundSerial = 0;
    if (uVersion >= 7)
        xStream >> rxEntry.m_uSoundSerial;
    rxEntry.m_uOriginGUID = rxEntry.m_uGUID;
    if (uVersion >= 8)
        xStream >> rxEntry.m_uOriginGUID;
    rxEntry.m_fTimeSincePerceived = 0.0f;
    if (uVersion >= 9)
        xStream >> rxEntry.m_fTimeSincePerceived;
    // IDs handed out later must never repeat a restored one.
    if (rxEntry.m_uID > s_uKnowledgeIDCounter)
        s_uKnowledgeIDCounter = rxEntry.m_uID;
    return true;
}

void Talmor_Knowledge_System::WriteKnowledge(const Vesk_Knowledge& xEntry, Kelto_Chunk_Stream& xStream)
{
    // The order must match ReadKnowledge field for field. A new field goes at the end, with a
    // higher version and a default in the reader.
    xStream << uKNOWLEDGE_VERSION << xEntry.m_uID << xEntry.m_uGUID << xEntry.m_uClassification << xEntry.m_eSenseType
            << xEntry.m_uSenseSubType << xEntry.m_fTimeSinceUpdate << xEntry.m_fScore << xEntry.m_xPosition
            << xEntry.m_xDirection << xEntry.m_fDistance << xEntry.m_fNoticeTimer << xEntry.m_eState
            << static_cast<u8>(xEntry.m_bMatchesTargetingPriority ? 1 : 0) << xEntry.m_fTimeSinceAcquired
            << xEntry.m_uReporterGUID << xEntry.m_xEntityPosition << xEntry.m_uSoundSerial << xEntry.m_uOriginGUID
            << xEntry.m_fTimeSincePerceived;
}

void Talmor_Knowledge_System::ReadTargetingPriority(Kelto_Chunk_Stream& xStream, Talmor_TargetingPriority& rxRule)
{
    xStream >> rxRule.m_eMode >> rxRule.m_eType >> rxRule.m_uAllegiance >> rxRule.m_uGUID;
}

void Talmor_Knowledge_System::WriteTargetingPriority(Kelto_Chunk_Stream& xStream, const Talmor_TargetingPriority& xRule)
{
    xStream << xRule.m_eMode << xRule.m_eType << xRule.m_uAllegiance << xRule.m_uGUID;
}

bool Talmor_Knowledge_System::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERTF(iVersion <= iCHUNK_VERSION, "Unsupported chunk version");
    // Version 0 has one more word here; it must be read past, or the first sense would start four
    // bytes early.
    if (iVersion == 0)
    {
        s32 iDiscarded = 0;
        xStream >> iDiscarded;
    }
    bool bOk = true;
    // After one sense fails the rest are not read, because the stream's position is then unknown.
    // In HandleMessage the sense call stands first and runs regardless.
    ForEachSense([&xStream, &bOk](Talmor_Sense& rxSense) { bOk = bOk && rxSense.ReadFromChunkStream(xStream); });
    return bOk;
}

void Talmor_Knowledge_System::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << iCHUNK_VERSION;
    ForEachSense([&xStream](Talmor_Sense& rxSense) { rxSense.WriteToChunkStream(xStream); });
}

void Talmor_Knowledge_System::GetSoundTypeName(u32 uSoundType, Kelto_String& rsName)
{
    for (u32 u = 0; u < GetNumSoundTypes(); ++u)
        if (Talmor_Sense::GetSoundType(u) == uSoundType)
        {
            Kelto_EnumerationNames::GetValueName({uSoundType, uSOUND_TYPE_ENUMERATION}, rsName);
            return;
        }
    rsName = "Unknown";
}
