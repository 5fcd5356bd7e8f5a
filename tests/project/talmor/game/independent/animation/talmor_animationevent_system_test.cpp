// Animation flags into events: the event type of each flag, the event the object's blueprint
// names for it, and what the event's blueprint plays; the debug record and its render.

#include <gtest/gtest.h>

#include "kelto/independent/shakes/kelto_shake_system.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/animation/kelto_moveanimation_animationinstance.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/animation/talmor_animationevent_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/physicalobject/moves/kelto_move_test_support.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace
{
// Triggers animation flags on an actor and checks what reaches a set of recording doubles. A flag,
// for some flags together with the actor's posture, gives an event type; the actor's blueprint
// maps that type to an event hash, and the blueprint of that hash names the shake, particle effect
// or collision effect to play. The fixture supplies both kinds of blueprint, the actor, its
// animation and the doubles. The blueprint system, the effects pointers, the debug text and the
// record of the last event are static, so set-up and tear-down must put back what a test changes.
const char* const EVT_SKIN = "animevent_skin";
const u32 EVT_ACTOR_TYPE = 0x0585A9F5;
const u32 EVT_ACTOR_BLUEPRINT = 0x5EED0001;
// The debug render prints this in decimal, and the expected text spells it out as 31600.
const u32 EVT_GUID = 31600;
const u32 EVT_POSTURE_STANDING = 0x3FF8B48C; // flag 0, variant 2
const u32 EVT_FLAG3_TYPE = 0x3E3C42F5;

struct EvtShake
{
    u32 uShake;
    Kelto_Vector_3 xPosition;
};

// Keeps the hash of a collision effect but not where it was placed. A shake keeps its position
// too, since a test compares that with the actor's.
class EvtEffectsDouble : public Talmor_AnimationEvent_Effects
{
public:
    void PlaceCollisionEffect(const Kelto_Vector_3&, const Kelto_Vector_3&, const Kelto_Vector_3&, u32 uEffect, u32,
                              bool, u32) override
    {
        m_auCollisionEffects.push_back(uEffect);
    }
    void StartShakeAt(u32 uShake, const Kelto_Vector_3& xPosition) override { m_axShakes.push_back({uShake, xPosition}); }
    std::vector<u32> m_auCollisionEffects;
    std::vector<EvtShake> m_axShakes;
};

// Only PlayOneShotPFX records anything. The speech and sound calls answer as if nothing existed or
// played: false, hash 0 or handle -1.
class EvtParticlesDouble : public Kelto_PhysicalObject_Effects
{
public:
    void PlayOneShotPFX(u32 uTemplate, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32 uCreator) override
    {
        m_auTemplates.push_back(uTemplate);
        m_auCreators.push_back(uCreator);
    }
    bool HasDialogueEvent(u32) override { return false; }
    bool IsLinePlaying(s32) override { return false; }
    u32 GetPlayingLineHash(s32) override { return 0; }
    bool HasLineOfSpeaker(u32) override { return false; }
    s32 PlayDialogue(u32, u32) override { return -1; }
    void StopLinesOfSpeaker(u32) override {}
    void ReleaseDialogueHandle(s32&) override {}
    void SetLinePosition(s32, const Kelto_Vector_3&) override {}
    bool HasSoundEvent(u32) override { return false; }
    bool IsSoundLooping(s32) override { return false; }
    bool IsSoundActive(s32) override { return false; }
    u32 GetSoundEventHash(s32) override { return 0; }
    s32 PlaySound(u32, const Kelto_Vector_3&, f32, u32, f32) override { return -1; }
    void StopSound(s32, f32, u32) override {}
    void FinishSound(s32&) override {}
    void SetSoundPosition(s32, const Kelto_Vector_3&) override {}
    std::vector<u32> m_auTemplates;
    std::vector<u32> m_auCreators;
};

// Lets a test choose the aiming mode that the posture is worked out from; it starts at 0.
class EvtServicesDouble : public Talmor_ClientActor_FrameServices
{
public:
    u32 GetAimingMode() override { return m_uAimingType; }
    u32 m_uAimingType = 0;
};

// One blueprint parameter. bBool decides how uValue is stored: {hash, true, 1} becomes the bool
// true, while {hash, false, 0x5A000003} becomes a hash value.
struct EvtParam
{
    u32 uHash;
    bool bBool;
    u32 uValue;
};

// Types made for the current test (making a type again would empty it).
std::map<u32, Kelto_Blueprint_Type*>& EvtTypes()
{
    // The map outlives a single test, so SetUp empties it together with the blueprint system. A
    // pointer left over from an earlier test would keep EvtAddBlueprint from creating the type
    // again.
    static std::map<u32, Kelto_Blueprint_Type*> s_xTypes;
    return s_xTypes;
}

void EvtAddBlueprint(u32 uType, u32 uHash, const std::vector<EvtParam>& axParams)
{
    // A reference to the map's own slot: an unknown type gets a null entry, and the type created
    // below is written straight into it. The next blueprint of that type then finds it and leaves
    // the earlier ones in place.
    Kelto_Blueprint_Type*& rpxType = EvtTypes()[uType];
    if (!rpxType)
        rpxType = Kelto_Blueprint_System::CreateType(uType, 16);
    Kelto_Blueprint_Type* pxType = rpxType;
    Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
    pxBlueprint->SetHashes(uHash, 0);
    // One more than the parameters given, so an empty list, as in MakeActor({}), still asks for
    // room for one.
    pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(axParams.size()) + 1);
    for (const EvtParam& p : axParams)
    {
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = p.uHash;
        if (p.bBool)
            xRecord.m_xValue.SetBool(p.uValue != 0);
        else
            xRecord.m_xValue.SetHash(p.uValue);
        pxBlueprint->GetParameterTable().Add(xRecord);
    }
    // The key has to be the hash set on the blueprint above, because events and actors name
    // blueprints by that hash.
    pxType->GetBlueprints().Insert(uHash, pxBlueprint);
}

// Copies the text of each debug block in index order, so a test can compare whole lines and their
// sequence.
std::vector<std::string> EvtDebugLines()
{
    std::vector<std::string> as;
    for (u32 u = 0; u < Kelto_DebugText_GetNumBlocks(); ++u)
        as.push_back(Kelto_DebugText_GetBlock(u)->szText);
    return as;
}

// An actor animated by its own handler while its skin plays nothing, as on a dedicated server.
class EvtSelfAnimatedActor : public Talmor_ClientEntity_Actor
{
public:
    // The entity and physical object bases are virtual, so this most derived class must construct
    // them itself; the arguments Talmor_ClientEntity_Actor would pass them are ignored here.
    explicit EvtSelfAnimatedActor(Kelto_Animation* pxAnimation)
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID),
          Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID), m_pxOwnAnimation(pxAnimation)
    {
    }
    Kelto_Animation* GetAnimation() override { return m_pxOwnAnimation; }

private:
    // Not owned: it points to the fixture's animation, which outlives the actor because TearDown
    // deletes the actor first.
    Kelto_Animation* m_pxOwnAnimation;
};

// Holds one actor per test. MakeActor may run once only, since m_pxActor keeps just the last actor
// and TearDown deletes that one.
class AnimationEventTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // The reset and the clearing of the map belong together: the map must not keep types from
        // before the reset.
        Kelto_Blueprint_System::Reset();
        EvtTypes().clear();
        Kelto_DebugText_Reset();
        Kelto_TestAnimationSkin(EVT_SKIN, 2);
        m_pxAnimation = std::make_unique<Kelto_Animation>(Kelto_GetHashID(EVT_SKIN));
        m_pxAdapter = std::make_unique<Kelto_MoveAnimation_AnimationInstance>(*m_pxAnimation);
        // The static systems now point at members of this fixture, so TearDown has to take the
        // pointers back before the fixture is destroyed.
        Talmor_AnimationEvent_System::SetEffects(&m_xEffects);
        Kelto_ClientEntity_PhysicalObject::SetEffects(&m_xParticles);
    }
    void TearDown() override
    {
        // The actor goes first, while its blueprints, effects and network fixture are still there,
        // and is shut down before it is deleted. A test that made no actor skips this.
        if (m_pxActor)
        {
            m_pxActor->PreDestructionShutdown();
            delete m_pxActor;
        }
        Talmor_AnimationEvent_System::SetEffects(nullptr);
        // The switch is static. Left on, it would break the test that expects the debug render to
        // start off.
        Talmor_AnimationEvent_System::SetDebugRenderEnabled(false);
        Kelto_ClientEntity_PhysicalObject::SetEffects(nullptr);
        Kelto_DebugText_Reset();
        Kelto_Blueprint_System::Reset();
        NetworkFixture::TearDown();
    }
    // An actor whose blueprint names an event for each event type given.
    void MakeActor(const std::vector<EvtParam>& axEventsByType, bool bSelfAnimated = false)
    {
        EvtAddBlueprint(EVT_ACTOR_TYPE, EVT_ACTOR_BLUEPRINT, axEventsByType);
        // Set before the constructor runs, so that the new actor takes this guid; the posture
        // tests look the actor up by it.
        Kelto_Entity_System::SetPendingCreationGuid(EVT_GUID);
        m_pxActor = bSelfAnimated ? new EvtSelfAnimatedActor(m_pxAnimation.get())
                                  : new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        m_pxActor->SetHealth(100.0f, 0.0f);
        // Type and hash together select the blueprint added at the top of this method, the one
        // that maps event types to event hashes.
        m_pxActor->SetBlueprintTypeHash(EVT_ACTOR_TYPE);
        m_pxActor->SetBlueprintHash(EVT_ACTOR_BLUEPRINT);
        m_pxActor->SetFrameServices(&m_xServices);
        m_pxAnimation->SetEntityGuid(EVT_GUID);
        // The skin supplies the animation through the adapter. Tests about a missing animation
        // clear it again, so they must do so after MakeActor.
        m_xSkin.m_pxRealAnimation = m_pxAdapter.get();
        m_pxActor->SetSkin(&m_xSkin);
    }
    static EvtParam Shake(u32 uShake) { return {Talmor_AnimationEvent_System::PARAM_SHAKE, false, uShake}; }

    EvtEffectsDouble m_xEffects;
    EvtParticlesDouble m_xParticles;
    EvtServicesDouble m_xServices;
    kelto_move_test::MoveSkinDouble m_xSkin;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    // Declared after the animation it wraps, so it is destroyed before it.
    std::unique_ptr<Kelto_MoveAnimation_AnimationInstance> m_pxAdapter;
    Talmor_ClientEntity_Actor* m_pxActor = nullptr;
};

TEST_F(AnimationEventTest, AMaskPlaysItsFlagsInAscendingOrderThePostureFlagFirst)
{
    // With no movement state and aiming mode 0 the posture variant is 2, so flag 0 resolves to the
    // standing type. Flag 3 has one type that needs no posture here.
    MakeActor({{EVT_POSTURE_STANDING, false, 0xE0000001}, {EVT_FLAG3_TYPE, false, 0xE0000003}});
    EvtAddBlueprint(Talmor_AnimationEvent_System::EVENT_BLUEPRINT_TYPE, 0xE0000001, {Shake(0x5A000001)});
    EvtAddBlueprint(Talmor_AnimationEvent_System::EVENT_BLUEPRINT_TYPE, 0xE0000003, {Shake(0x5A000003)});
    // Bits 0 and 3 make the mask 9. Each event has its own shake, so the order of the recorded
    // shakes shows the order of the flags.
    Talmor_AnimationEvent_System::TriggerFlags(m_pxActor, (1u << 0) | (1u << 3));
    ASSERT_EQ(m_xEffects.m_axShakes.size(), 2u);
    EXPECT_EQ(m_xEffects.m_axShakes[0].uShake, 0x5A000001u);
    EXPECT_EQ(m_xEffects.m_axShakes[1].uShake, 0x5A000003u);
    // The record holds a single event, and each flag overwrites it; after the mask it describes
    // flag 3, the last one played.
    EXPECT_EQ(Talmor_AnimationEvent_System::GetLastFlag(), 3u);
    EXPECT_EQ(Talmor_AnimationEvent_System::GetLastEventType(), EVT_FLAG3_TYPE);
    EXPECT_EQ(Talmor_AnimationEvent_System::GetLastEventHash(), 0xE0000003u);
    EXPECT_EQ(Talmor_AnimationEvent_System::GetLastEntityGuid(), EVT_GUID);
}

TEST_F(AnimationEventTest, AnActorWhoseSkinPlaysNothingPlaysItsEventsOnItsOwnAnimation)
{
    MakeActor({{EVT_FLAG3_TYPE, false, 0xE0000003}}, true);
    EvtAddBlueprint(Talmor_AnimationEvent_System::EVENT_BLUEPRINT_TYPE, 0xE0000003, {Shake(0x5A000003)});
    // The skin is emptied after MakeActor has filled it. The only animation left is the one the
    // actor's own GetAnimation returns, so an event that asked the skin would report a missing
    // animation.
    m_xSkin.m_pxRealAnimation = nullptr;
    m_xSkin.m_bWithAnimation = false;
    Kelto_TestAssertCapture xCapture;
    Talmor_AnimationEvent_System::TriggerFlag(m_pxActor, 3);
    EXPECT_FALSE(xCapture.Has("has no animation"));
    ASSERT_EQ(m_xEffects.m_axShakes.size(), 1u);
    EXPECT_EQ(m_xEffects.m_axShakes[0].uShake, 0x5A000003u);
}

TEST_F(AnimationEventTest, ThePostureVariantFollowsStanceMovementAndAiming)
{
    MakeActor({});
    // No actor has this guid, and the variant falls back to 2, the same as for an actor standing
    // without aiming.
    EXPECT_EQ(Talmor_AnimationEvent_System::GetPostureVariant(EVT_GUID + 5), 2u) << "no such actor";
    struct Case
    {
        u32 uAimingType;
        u32 uVariant;
    };
    // Indexed by posture variant. Aiming mode 2, for example, gives variant 3 and so 0x87499891.
    // The loop reaches entries 2 to 4.
    const u32 auFlag1Types[] = {0xDB283DAA, 0x73B091F4, 0x61EB7483, 0x87499891, 0x8EE31E54};
    // Aiming modes 0 and 1 share variant 2; only modes 2 and 3 raise it, to 3 and 4.
    for (const Case& c : {Case{0, 2}, Case{1, 2}, Case{2, 3}, Case{3, 4}})
    {
        m_xServices.m_uAimingType = c.uAimingType;
        EXPECT_EQ(Talmor_AnimationEvent_System::GetPostureVariant(EVT_GUID), c.uVariant) << c.uAimingType;
        EXPECT_EQ(Talmor_AnimationEvent_System::GetEventType(m_pxActor, 1), auFlag1Types[c.uVariant]);
    }
    // Mode 3 alone gave variant 4 in the loop. With a movement state set as well the answer is 1,
    // so movement takes precedence over aiming.
    m_xServices.m_uAimingType = 3;
    m_pxActor->SetMovementState(TALMOR_MOVEMENTSTATE_IN_COVER);
    EXPECT_EQ(Talmor_AnimationEvent_System::GetPostureVariant(EVT_GUID), 1u) << "any movement state";
    EXPECT_EQ(Talmor_AnimationEvent_System::GetEventType(m_pxActor, 0), 0x036DF3BDu);
}

TEST_F(AnimationEventTest, AFlagWithoutAnEventTypeRecordsItAndPlaysNothing)
{
    MakeActor({});
    // The flag is recorded even though it leads to no event, and the type is recorded as 0. That
    // is what lets the debug render explain why nothing played.
    Talmor_AnimationEvent_System::TriggerFlag(m_pxActor, 6);
    EXPECT_TRUE(m_xEffects.m_axShakes.empty());
    EXPECT_EQ(Talmor_AnimationEvent_System::GetLastFlag(), 6u);
    EXPECT_EQ(Talmor_AnimationEvent_System::GetLastEventType(), 0u);

    Talmor_AnimationEvent_System::DebugRender();
    EXPECT_TRUE(EvtDebugLines().empty()) << "the debug category starts off";
    Talmor_AnimationEvent_System::SetDebugRenderEnabled(true);
    Talmor_AnimationEvent_System::DebugRender();
    const std::vector<std::string> asLines = EvtDebugLines();
    // Three lines and no more: with type 0 the render ends before the lines about the event hash
    // and its blueprint, which a played event adds to make five.
    const std::vector<std::string> asExpected = {
        "The most recent animation event triggered was by entity 31600", "The animation flag hit was 0x6",
        "This flag is does not have an event type hash - no event was played"};
    EXPECT_EQ(asLines, asExpected);
}

TEST_F(AnimationEventTest, AnEventOfOnlyAShakeStartsOnlyTheShakeAtTheObject)
{
    MakeActor({{EVT_FLAG3_TYPE, false, 0xE0000003}});
    EvtAddBlueprint(Talmor_AnimationEvent_System::EVENT_BLUEPRINT_TYPE, 0xE0000003, {Shake(0x5A000003)});
    Talmor_AnimationEvent_System::TriggerFlag(m_pxActor, 3);
    ASSERT_EQ(m_xEffects.m_axShakes.size(), 1u);
    // The event gives no position of its own, so the shake is placed at the actor's.
    EXPECT_EQ(m_xEffects.m_axShakes[0].xPosition, m_pxActor->GetPosition());
    EXPECT_TRUE(m_xParticles.m_auTemplates.empty());
    EXPECT_TRUE(m_xEffects.m_auCollisionEffects.empty());

    Talmor_AnimationEvent_System::SetDebugRenderEnabled(true);
    Talmor_AnimationEvent_System::DebugRender();
    const std::vector<std::string> asLines = EvtDebugLines();
    ASSERT_EQ(asLines.size(), 5u);
    // The same hash is printed in capitals in this line and in small letters in the next, and both
    // are compared exactly.
    EXPECT_EQ(asLines[3], "The animation event hash 0xE0000003 was found from the entity's blueprint");
    EXPECT_EQ(asLines[4], "The animation event blueprint 0xe0000003 was played");
}

TEST_F(AnimationEventTest, AParticleEffectPlaysWithNoCreatorAndACollisionEffectNeedsTheWorldBelow)
{
    MakeActor({{EVT_FLAG3_TYPE, false, 0xE0000003}});
    EvtAddBlueprint(Talmor_AnimationEvent_System::EVENT_BLUEPRINT_TYPE, 0xE0000003,
                    {{Talmor_AnimationEvent_System::PARAM_PFX, false, 0x9F000001},
                     {Talmor_AnimationEvent_System::PARAM_COLLISION_EFFECT, false, 0xCE000001}});
    // Both effects stand in one blueprint, so the two results come from the same trigger: the
    // particle effect plays anyway, while the collision effect first needs something to hit.
    Talmor_AnimationEvent_System::TriggerFlag(m_pxActor, 3);
    ASSERT_EQ(m_xParticles.m_auTemplates.size(), 1u);
    EXPECT_EQ(m_xParticles.m_auTemplates[0], 0x9F000001u);
    // 999 means no entity here; the same value is recorded as the last entity when the object is
    // null.
    EXPECT_EQ(m_xParticles.m_auCreators[0], 999u);
    EXPECT_TRUE(m_xEffects.m_auCollisionEffects.empty()) << "no world to hit";
    EXPECT_TRUE(m_xEffects.m_axShakes.empty());
}

TEST_F(AnimationEventTest, TheSteadyActorBoolStopsTheEventWhileTheActorFalls)
{
    MakeActor({{EVT_FLAG3_TYPE, false, 0xE0000003}});
    EvtAddBlueprint(Talmor_AnimationEvent_System::EVENT_BLUEPRINT_TYPE, 0xE0000003,
                    {Shake(0x5A000003), {Talmor_AnimationEvent_System::PARAM_NEEDS_STEADY_ACTOR, true, 1}});
    m_pxActor->SetFalling(true);
    Talmor_AnimationEvent_System::TriggerFlag(m_pxActor, 3);
    EXPECT_TRUE(m_xEffects.m_axShakes.empty());
    m_pxActor->SetFalling(false);
    // Nothing but the falling state has changed. A total of one shake shows that the first trigger
    // added none and that the event itself was able to play.
    Talmor_AnimationEvent_System::TriggerFlag(m_pxActor, 3);
    EXPECT_EQ(m_xEffects.m_axShakes.size(), 1u);
}

TEST_F(AnimationEventTest, MissingObjectsEndTheEventAfterTheirReport)
{
    // The capture stays in place for the whole test and keeps earlier reports, so each stage looks
    // for a message of its own.
    Kelto_TestAssertCapture xCapture;
    Talmor_AnimationEvent_System::TriggerFlag(nullptr, 3);
    EXPECT_TRUE(xCapture.Has("Trying to trigger animation event with a NULL physical object pointer!"));
    // A null object is still recorded, with the guid for no entity, so the record does not keep
    // the entity of an earlier event.
    EXPECT_EQ(Talmor_AnimationEvent_System::GetLastEntityGuid(), 999u);

    // The event the blueprint names does not exist.
    MakeActor({{EVT_FLAG3_TYPE, false, 0xE000BAD0}});
    Talmor_AnimationEvent_System::TriggerFlag(m_pxActor, 3);
    EXPECT_TRUE(xCapture.Has("Trying to trigger animation event with no blueprint"));
    Talmor_AnimationEvent_System::SetDebugRenderEnabled(true);
    Talmor_AnimationEvent_System::DebugRender();
    const std::vector<std::string> asLines = EvtDebugLines();
    ASSERT_FALSE(asLines.empty());
    // The render ends on the failed lookup, which names the hash found in the actor's blueprint.
    EXPECT_EQ(asLines.back(), "There is no animation event with hash 0xE000BAD0 - no event was played");

    // No animation on the object.
    EvtAddBlueprint(Talmor_AnimationEvent_System::EVENT_BLUEPRINT_TYPE, 0xE000BAD0, {Shake(1)});
    m_xSkin.m_pxRealAnimation = nullptr;
    m_xSkin.m_bWithAnimation = false;
    Talmor_AnimationEvent_System::TriggerFlag(m_pxActor, 3);
    EXPECT_TRUE(xCapture.Has("has no animation, and we are trying to trigger an animation event from it!"));
    EXPECT_TRUE(m_xEffects.m_axShakes.empty());
}
} // namespace

TEST_F(AnimationEventTest, TheGamesEffectsStartTheEventsShakeInTheShakeSystem)
{
    Kelto_Shake_System::Initialise();
    // Replaces the recording double from SetUp, so the shake goes on to the shake system, which
    // has to be initialised by then. TearDown clears this pointer like the other.
    Talmor_AnimationEvent_System::SetEffects(&Talmor_AnimationEvent_GameEffects::Get());
    MakeActor({{EVT_FLAG3_TYPE, false, 0xE0000003}});
    EvtAddBlueprint(Talmor_AnimationEvent_System::EVENT_BLUEPRINT_TYPE, 0xE0000003, {Shake(0x5A000003)});
    // The shake system has its own blueprint type. An entry with no parameters is enough for the
    // shake the event names to start.
    EvtAddBlueprint(Kelto_Shake_System::BLUEPRINT_TYPE, 0x5A000003, {});
    const u32 uBefore = Kelto_Shake_System::GetNumShakes();
    Talmor_AnimationEvent_System::TriggerFlag(m_pxActor, 3);
    // Compared with the count taken before the trigger, so the check does not depend on how many
    // shakes there were already.
    EXPECT_EQ(Kelto_Shake_System::GetNumShakes(), uBefore + 1) << "the shake plays at the object";
    Kelto_Shake_System::Shutdown();
}
