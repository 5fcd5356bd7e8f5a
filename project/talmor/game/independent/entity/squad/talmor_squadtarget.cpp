// The squad target records: what they hold, how they are handed on to the members that do not
// know of them yet, and when they are to be dropped.

#include "project/talmor/game/independent/entity/squad/talmor_squadtarget.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"
#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"

// ---------------------------------------------------------------------------
// Target records

Talmor_SquadTarget::Talmor_SquadTarget(Talmor_ServerEntity_Squad* pxSquad)
    : m_pxSquad(pxSquad), m_uEntityGuid(KELTO_GUID_UNREGISTERED), m_fTimeObserved(0.0f),
      m_xLastKnownTargetPoint(0.0f, 0.0f, 0.0f), m_xLastKnownPosition(0.0f, 0.0f, 0.0f), m_iSense(-1),
      m_uReporterGuid(KELTO_GUID_UNREGISTERED), m_uSenseDetail(0), m_bRemove(false)
{
}

// Decides whether the record is to be dropped and, if not, passes it on to the members. It only
// sets m_bRemove, which nothing here clears again; UpdateTargets does the erasing.
void Talmor_SquadTarget::Update()
{
    if (m_uEntityGuid != KELTO_GUID_UNREGISTERED)
    {
        const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_uEntityGuid);
        // Vehicles and other entities are not followed.
        if (!pxActor)
            m_bRemove = true;
        // A fallen ally stays until it is forgotten.
        else if (pxActor->GetAllegiance() != m_pxSquad->GetAllegiance() &&
                 (pxActor->IsDead() || !pxActor->IsActive() || pxActor->IsFrozen()))
            m_bRemove = true;
    }
    Talmor_Squad_Services& rxServices = Talmor_Squad_Services::Get();
    if (m_pxSquad->CountLivingMembers() == 0)
        m_bRemove = true;
    else
    {
        // The time limit has three levels: practically endless if the squad keeps its targets, the
        // default if they expire, and the reporter's own memory time if its brain and knowledge
        // system can still be asked.
        f32 fMemoryTime = 1e30f;
        if (m_pxSquad->TargetsExpire())
        {
            fMemoryTime = fDEFAULT_MEMORY_TIME;
            if (Talmor_ServerEntity_Actor::FindByGUID(m_uReporterGuid) && rxServices.HasBrain(m_uReporterGuid) &&
                rxServices.HasKnowledgeSystem(m_uReporterGuid))
                fMemoryTime = m_iSense != 0 ? rxServices.GetHearingMemoryTime(m_uReporterGuid)
                                            : rxServices.GetVisionMemoryTime(m_uReporterGuid);
        }
        // With a memory time of 30, a target observed at 100 is kept at 130 and marked just after.
        // A new report moves m_fTimeObserved forward and so restarts the count.
        if (rxServices.GetGameTime() - m_fTimeObserved > fMemoryTime)
            m_bRemove = true;
    }
    // Leaving here keeps a target that is about to be dropped from being planted in the members'
    // knowledge.
    if (m_bRemove)
        return;
    const Kelto_Collection_Vector<Talmor_SquadMember*>& rxMembers = m_pxSquad->GetMembers();
    for (u32 u = 0; u < rxMembers.GetSize(); ++u)
        if (rxMembers[u])
            ShareWithMember(*rxMembers[u]);
}

void Talmor_SquadTarget::ShareWithMember(const Talmor_SquadMember& xMember)
{
    // A member busy with another target, or the one that reported this, is left alone.
    if ((xMember.HasTarget() && xMember.m_uTargetGuid != m_uEntityGuid) || xMember.m_uActorGuid == m_uReporterGuid)
        return;
    Talmor_Squad_Services& rxServices = Talmor_Squad_Services::Get();
    if (!Talmor_ServerEntity_Actor::FindByGUID(xMember.m_uActorGuid) || !rxServices.HasBrain(xMember.m_uActorGuid))
        return;
    // An entity the member already knows is refreshed, not added twice. Otherwise sense 0 is
    // handed on as seen and everything else as heard, including the -1 a fresh record starts with.
    // For a sound, a nonzero detail makes it sniper fire and zero makes it gunfire.
    if (rxServices.FindKnowledge(xMember.m_uActorGuid, m_uEntityGuid))
        rxServices.UpdateKnowledgeFromSquadTarget(xMember.m_uActorGuid, *this);
    else if (m_iSense != 0)
        rxServices.AddHeardKnowledge(xMember.m_uActorGuid, m_uEntityGuid, m_xLastKnownTargetPoint,
                                     m_uSenseDetail != 0 ? Talmor_SquadKnowledge::SOUND_SNIPER_FIRE
                                                         : Talmor_SquadKnowledge::SOUND_GUNFIRE,
                                     m_uSenseDetail);
    else
        rxServices.AddSeenKnowledge(xMember.m_uActorGuid, m_uEntityGuid, m_xLastKnownTargetPoint, m_xLastKnownPosition);
}

void Talmor_SquadTarget::UpdateFromKnowledge(const Talmor_SquadKnowledge& xEntry, u32 uReporterGuid)
{
    // Turns the entry's age into a point in time, so reports of different ages can be compared:
    // age 5 at game time 100 gives 95.
    const f32 fObserved = Talmor_Squad_Services::Get().GetGameTime() - xEntry.m_fAge;
    // Only a strictly newer observation is taken, and then all fields are replaced together, so
    // reporter, sense and positions come from the same report. With 95 stored, a report from 95 or
    // 90 changes nothing. Written this way round, the test also refuses a time that is not a
    // number.
    if (!(m_fTimeObserved < fObserved))
        return;
    m_uReporterGuid = uReporterGuid;
    m_xLastKnownTargetPoint = xEntry.m_xSensedPoint;
    m_xLastKnownPosition = xEntry.m_xEntityPosition;
    m_iSense = xEntry.m_iSense;
    m_fTimeObserved = fObserved;
    m_uSenseDetail = xEntry.m_uExtraWord;
}

// Each test must consume just what its version stored, in the stored order, or later fields are
// read from the wrong place. A version 3 record holds the GUID, two discarded words, time, target
// point, position, sense and reporter, but no sense detail. Fields a version lacks keep the value
// they had.
void Talmor_SquadTarget::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // A newer record is reported and read as the current one.
    Kelto_Chunk_CheckVersion(uVersion, true, uCHUNK_VERSION);
    if (uVersion >= 1)
        xStream >> m_uEntityGuid;
    if (uVersion >= 1 && uVersion <= 3)
    {
        // Versions 1 to 3 carry two more words at this point. They are read only to move the
        // stream on to the time.
        u32 auDiscarded[2] = {0, 0};
        xStream >> auDiscarded[0] >> auDiscarded[1];
    }
    if (uVersion >= 1)
        xStream >> m_fTimeObserved >> m_xLastKnownTargetPoint;
    if (uVersion >= 3)
        xStream >> m_xLastKnownPosition;
    if (uVersion >= 1)
        xStream >> m_iSense;
    if (uVersion >= 2)
        xStream >> m_uReporterGuid;
    if (uVersion >= 5)
        xStream >> m_uSenseDetail;
}

void Talmor_SquadTarget::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order must match what ReadFromChunkStream expects of the newest version. It reads the
    // sense detail only from version 5 on, so uCHUNK_VERSION has to be at least 5. A new field
    // needs a higher version and its own test in the reader. The removal mark and the squad
    // pointer are not stored.
    xStream << uCHUNK_VERSION << m_uEntityGuid << m_fTimeObserved << m_xLastKnownTargetPoint << m_xLastKnownPosition
            << m_iSense << m_uReporterGuid << m_uSenseDetail;
}
