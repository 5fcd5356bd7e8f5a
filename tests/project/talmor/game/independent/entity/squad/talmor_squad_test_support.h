/*
 * Lets squad code run in a test without real brains or a real clock. The squad's questions go to a
 * services double that answers from per-actor scripts and records the knowledge pushed to members,
 * while member actors keep their role and target properties in a map. A test makes a squad and
 * actors, adjusts scripts, properties or the clock, runs a frame, and then reads the recorded
 * lists and maps. The fixture puts the double in place before a test can make a squad and
 * withdraws it as the last step of its teardown.
 */
#ifndef TALMOR_SQUAD_TEST_SUPPORT_H
#define TALMOR_SQUAD_TEST_SUPPORT_H

// Doubles for the squads: services with a clock, a frame count and scripted brains and
// knowledge; member actors whose blackboard properties are a recorded map; and a fixture with
// a running server, the squads' record pools and a german infantry squad.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_frame_test_support.h"
#include "tests/support/kelto_test_asserts.h"

namespace squad_test
{
using namespace serveractor_test;
using Squad = Talmor_ServerEntity_Squad;
using Infantry = Talmor_ServerEntity_Squad_Infantry;

const u32 GERMAN = Infantry::uALLEGIANCE_GERMAN;
const u32 RUSSIAN = Infantry::uALLEGIANCE_RUSSIAN;
const u32 SQUAD = 7400;
const u32 OTHER_SQUAD = 7401;

// Scripted answers for one actor. The mere presence of an entry in m_xBrains is what gives the
// actor a brain.
struct BrainScript
{
    // False leaves a brain without a knowledge system: HasKnowledgeSystem and IsPriorityTarget
    // then answer false, while the ignored and known sets and the memory times still answer from
    // the script.
    bool bKnowledge = true;
    std::set<u32> xPriority;
    std::set<u32> xIgnored;
    std::set<u32> xKnown;
    // Long enough that a sighting does not expire unless a test lowers it; hearing has a limit of
    // 30 s from the start.
    f32 fVisionMemory = 1e30f;
    f32 fHearingMemory = 30.0f;
    bool bInitiallyAlerted = false;
    u32 uAlertState = 0;
};

// One record for each call that hands knowledge to a member, in call order. The last two fields
// are 0 unless sHow is "heard".
struct SharedKnowledge
{
    u32 uActor;
    u32 uEntity;
    std::string sHow; // "seen", "heard" or "updated"
    u32 uSoundType;
    u32 uExtraWord;
};

class ServicesDouble : public Talmor_Squad_Services
{
public:
    f32 GetGameTime() override { return m_fNow; }
    f32 GetGameFrameTime() override { return m_fFrameTime; }
    u32 GetFrameCount() override { return m_uFrame; }
    bool HasBrain(u32 uActor) override { return m_xBrains.count(uActor) != 0; }
    // HasBrain has to come first: indexing the map for an unknown actor would add an entry and so
    // give it a brain.
    bool HasKnowledgeSystem(u32 uActor) override { return HasBrain(uActor) && m_xBrains[uActor].bKnowledge; }
    bool IsPriorityTarget(u32 uActor, u32 uTarget) override
    {
        return HasKnowledgeSystem(uActor) && Has(uActor, &BrainScript::xPriority, uTarget);
    }
    bool IsIgnoredTarget(u32 uActor, u32 uTarget) override { return Has(uActor, &BrainScript::xIgnored, uTarget); }
    // Indexing adds a default script for an actor that has none, after which HasBrain is true for
    // it. The hearing and alert getters behave alike.
    f32 GetVisionMemoryTime(u32 uActor) override { return m_xBrains[uActor].fVisionMemory; }
    f32 GetHearingMemoryTime(u32 uActor) override { return m_xBrains[uActor].fHearingMemory; }
    bool FindKnowledge(u32 uActor, u32 uEntity) override { return Has(uActor, &BrainScript::xKnown, uEntity); }
    void UpdateKnowledgeFromSquadTarget(u32 uActor, const Talmor_SquadTarget& xTarget) override
    {
        m_axShared.push_back({uActor, xTarget.m_uEntityGuid, "updated", 0, 0});
    }
    void AddHeardKnowledge(u32 uActor, u32 uEntity, const Kelto_Vector_3&, u32 uSoundType, u32 uExtraWord) override
    {
        m_axShared.push_back({uActor, uEntity, "heard", uSoundType, uExtraWord});
    }
    void AddSeenKnowledge(u32 uActor, u32 uEntity, const Kelto_Vector_3&, const Kelto_Vector_3&) override
    {
        m_axShared.push_back({uActor, uEntity, "seen", 0, 0});
    }
    void SetContentWithRole(u32 uActor) override { m_auMadeContent.push_back(uActor); }
    bool IsInitiallyAlerted(u32 uActor) override { return m_xBrains[uActor].bInitiallyAlerted; }
    u32 GetAlertState(u32 uActor) override { return m_xBrains[uActor].uAlertState; }

    // Moves the clock and the frame count on by one frame.
    void Step(f32 fSeconds)
    {
        // The frame time is the step just taken: Step(0.1) on a new double gives time 100.1, frame
        // time 0.1 and frame 2.
        m_fFrameTime = fSeconds;
        m_fNow += fSeconds;
        ++m_uFrame;
    }

    // Starting well above zero keeps observation times positive for aged knowledge: an age of 1 s
    // gives 99.
    f32 m_fNow = 100.0f;
    f32 m_fFrameTime = 0.0f;
    u32 m_uFrame = 1;
    std::map<u32, BrainScript> m_xBrains;
    std::vector<SharedKnowledge> m_axShared;
    std::vector<u32> m_auMadeContent;

private:
    // The member pointer picks which of the script's sets to search. The lookup uses find, so an
    // actor without a brain gets false and stays without one.
    bool Has(u32 uActor, std::set<u32> BrainScript::*pxSet, u32 uValue)
    {
        auto it = m_xBrains.find(uActor);
        return it != m_xBrains.end() && (it->second.*pxSet).count(uValue) != 0;
    }
};

// An actor whose behaviour-tree properties are a map the test reads and scripts.
class MemberActor : public Talmor_ServerEntity_Actor
{
public:
    // The two Kelto classes can be named here because they are virtual bases. The most derived
    // class constructs them, so the guid has to be passed to each constructor.
    explicit MemberActor(u32 uGuid)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_ACTOR, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_ACTOR, uGuid, true),
          Talmor_ServerEntity_Actor(TALMOR_ENTITYCLASS_ACTOR, uGuid)
    {
    }
    // These six ids are kept in the map; other ids go on to the real actor's properties.
    static bool IsBlackboard(u32 uID)
    {
        return uID == Squad::uPROPERTY_CURRENT_ROLE || uID == Squad::uPROPERTY_IS_CONTENT_WITH_ROLE ||
               uID == Squad::uPROPERTY_DESIRED_ROLE || uID == Squad::uPROPERTY_DESIRED_TARGET ||
               uID == Squad::uPROPERTY_DESIRED_TARGET_POSITION || uID == Squad::uPROPERTY_IS_INITIALLY_ALERTED;
    }
    bool GetProperty(u32 uID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override
    {
        if (!IsBlackboard(uID))
            return Talmor_ServerEntity_Actor::GetProperty(uID, rxOut, xArgument);
        // A blackboard property that was not written yet answers false and leaves rxOut as it was.
        auto it = m_xProperties.find(uID);
        if (it == m_xProperties.end())
            return false;
        rxOut = it->second;
        return true;
    }
    bool SetProperty(u32 uID, const Kelto_Any_Type& xValue) override
    {
        if (!IsBlackboard(uID))
            return Talmor_ServerEntity_Actor::SetProperty(uID, xValue);
        m_xProperties[uID] = xValue;
        // Counts writes of an unchanged value too. AcceptRole and SetCurrentRole change the map
        // directly and are not counted.
        ++m_uWrites;
        return true;
    }
    // Messages are recorded and reported as handled but not passed to the real actor, so they
    // change nothing on it.
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        m_auHandled.push_back(pxMessage->GetID());
        return true;
    }
    // The desired role the squad last wrote; -1 without one.
    s32 DesiredRole() const
    {
        Kelto_Any_Enumeration xRole(-1);
        auto it = m_xProperties.find(Squad::uPROPERTY_DESIRED_ROLE);
        if (it != m_xProperties.end())
            it->second.GetValue(xRole);
        return xRole.m_iValue;
    }
    // Gives 0 when no desired target was written.
    u32 DesiredTarget() const
    {
        Kelto_Any_Guid xGuid(0);
        auto it = m_xProperties.find(Squad::uPROPERTY_DESIRED_TARGET);
        if (it != m_xProperties.end())
            it->second.GetValue(xGuid);
        return xGuid.m_uGuid;
    }
    // The behaviour tree takes the desired role over.
    void AcceptRole(bool bContent = true)
    {
        // Needs a desired role written before: indexing an absent one would create an empty entry
        // and copy that.
        m_xProperties[Squad::uPROPERTY_CURRENT_ROLE] = m_xProperties[Squad::uPROPERTY_DESIRED_ROLE];
        m_xProperties[Squad::uPROPERTY_IS_CONTENT_WITH_ROLE] = Kelto_Any_Type(bContent);
    }
    // Puts a role in place whether or not the squad desired it.
    void SetCurrentRole(s32 iRole)
    {
        m_xProperties[Squad::uPROPERTY_CURRENT_ROLE] =
            Kelto_Any_Type(Kelto_Any_Enumeration(iRole, Squad::uROLE_ENUMERATION_TYPE));
    }
    std::map<u32, Kelto_Any_Type> m_xProperties;
    std::vector<u16> m_auHandled;
    u32 m_uWrites = 0;
};

// The properties and messages of squads are read as their callers do.
inline bool AskProperty(Kelto_Entity& rxEntity, u32 uID, Kelto_Any_Type& rxOut, u32 uMember = 999)
{
    // 999 means no member, and the property is asked with an empty argument; a member with guid
    // 999 therefore cannot be asked about here.
    return rxEntity.GetProperty(uID, rxOut, uMember == 999 ? Kelto_Any_Type() : Kelto_Any_Type(Kelto_Any_Guid(uMember)));
}

// Eight bytes: the add flag in byte 0, three zero bytes, and the actor's guid at offset 4.
inline std::vector<u8> MemberPayload(bool bAdd, u32 uActor)
{
    std::vector<u8> auc(8, 0);
    auc[0] = bAdd ? 1 : 0;
    Put(auc, 4, uActor);
    return auc;
}

// The role is at offset 0 and the limit at offset 4. Negative values keep their bit pattern, so -1
// is sent as 0xFFFFFFFF.
inline std::vector<u8> RoleLimitPayload(s32 iRole, s32 iLimit)
{
    std::vector<u8> auc;
    Put(auc, 0, static_cast<u32>(iRole));
    Put(auc, 4, static_cast<u32>(iLimit));
    return auc;
}

class SquadFixture : public ServerActorFixture
{
protected:
    void SetUp() override
    {
        ServerActorFixture::SetUp();
        Talmor_Squad_Services::Set(&m_xServices);
        Infantry::InitialiseMempools();
        // Without the level's collision blueprints the soldiers' descriptor is reported missing once, by
        // whichever test first makes an actor: made here, outside every test's capture, a test's reports
        // do not depend on the tests run before it.
        Kelto_TestAssertCapture xFirstUse;
        Talmor_CollisionDescriptor::Get(Talmor_ServerEntity_Actor::uCOLLISION_DESCRIPTOR_AI);
    }
    void TearDown() override
    {
        ServerActorFixture::TearDown();
        Infantry::ShutdownMempools();
        // The services pointer refers to a member of this fixture, which is destroyed after
        // TearDown, so it must not stay set.
        Talmor_Squad_Services::Set(nullptr);
    }
    Infantry* MakeSquad(u32 uGuid = SQUAD, u32 uAllegiance = GERMAN)
    {
        Infantry* pxSquad = static_cast<Infantry*>(Infantry::Create(uGuid));
        pxSquad->SetAllegiance(uAllegiance);
        pxSquad->SetActive(true);
        return pxSquad;
    }
    // An active AI actor of an allegiance at a place; with a brain (scripted here) unless told not.
    MemberActor* MakeMember(u32 uGuid, const Kelto_Vector_3& xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                            u32 uAllegiance = GERMAN, bool bBrain = true)
    {
        MemberActor* pxActor = new MemberActor(uGuid);
        pxActor->SetActive(true);
        pxActor->SetDestructible(true);
        pxActor->SetAllegiance(uAllegiance);
        pxActor->SetPosition(xPosition);
        // Indexing alone creates the default script. A script already present for the guid is
        // kept, so a test may set it up before making the actor.
        if (bBrain)
            m_xServices.m_xBrains[uGuid];
        return pxActor;
    }
    // Hands the message straight to the entity instead of queueing it. The result is saved before
    // the message is freed, and the message is released here whether it was handled or not.
    static bool Send(Kelto_Entity_Server& rxTo, u16 usID, const std::vector<u8>& aucData = {})
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, static_cast<u32>(aucData.size()), 0,
                                                                  aucData.empty() ? nullptr : aucData.data());
        pxMessage->SetToGuid(rxTo.GetGuid());
        const bool bHandled = rxTo.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }
    // One frame of the squad after the clock moved on.
    void Frame(Squad& rxSquad, f32 fSeconds = 0.1f)
    {
        // The clock has to move before the update, so that the squad sees the new time and frame
        // count.
        m_xServices.Step(fSeconds);
        rxSquad.Update();
    }
    // Knowledge of an enemy as a member's senses report it.
    static Talmor_SquadKnowledge Seen(u32 uEntity, const Kelto_Vector_3& xPosition, f32 fAge = 0.0f)
    {
        Talmor_SquadKnowledge x;
        x.m_uEntityGuid = uEntity;
        x.m_iSense = Talmor_SquadKnowledge::SENSE_VISION;
        x.m_uSubType = Talmor_SquadKnowledge::VISION_ENEMY;
        x.m_fAge = fAge;
        // The sensed point lies 1.2 below the entity position, so a test can tell which of the two
        // was used: a position of (9, 0, 0) gives the point (9, -1.2, 0).
        x.m_xSensedPoint = xPosition + Kelto_Vector_3(0.0f, -1.2f, 0.0f);
        x.m_xEntityPosition = xPosition;
        x.m_iState = Talmor_SquadKnowledge::STATE_CURRENT;
        return x;
    }
    ServicesDouble m_xServices;
};
} // namespace squad_test

#endif
