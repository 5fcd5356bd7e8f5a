#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animationattachment_containerinstance.h"
#include "kelto/independent/animation/kelto_animationattachment_effects.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor_hierarchy.h"
#include "kelto/independent/cutscene/kelto_cutscene_attachment.h"
#include "kelto/independent/cutscene/kelto_cutscene_event_actor.h"
#include "kelto/independent/specialfx/kelto_corona_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"

namespace cutscene_attachment_test
{
// The same name serves three purposes: it creates the skin, its hash builds the carrier's model,
// and the cutscene record lists it as entry 0. All three must agree.
const char* const SKIN = "testlevel60_carrier";
// Sine and cosine of 45 degrees. A quaternion holds half the angle, so (0, 0, S45, S45) is a turn
// of 90 degrees about z.
const f32 S45 = 0.70710678f;
// Services answers for these three: LIGHT_GUID has class 71 and can be placed, ODD_GUID has class
// 5 and is refused on placing, and ABSENT_GUID gets 0, which stands for no such entity.
const u32 LIGHT_GUID = 12000;
const u32 ODD_GUID = 12001;
const u32 ABSENT_GUID = 12002;

// The skin "testlevel60_carrier": one bone, marker "hand" at (0, 0, 1) off any bone.
void CarrierSkin()
{
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin(SKIN, 1);
    ASSERT_NE(pxSkin, nullptr);
    std::vector<Kelto_Hierarchy_MarkerPoint>& axMarkers = pxSkin->GetSkeleton().m_axMarkerPoints;
    // SetUp calls this before each test, so a skin that already has its marker is left alone.
    // Without this check a second "hand" could pile up on a skin kept from an earlier test.
    if (!axMarkers.empty())
        return;
    Kelto_Hierarchy_MarkerPoint xMarker;
    xMarker.m_afPosition[0] = 0.0f;
    xMarker.m_afPosition[1] = 0.0f;
    xMarker.m_afPosition[2] = 1.0f;
    const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        xMarker.m_afOrientation[k] = afIdentity[k];
    // The marker follows the actor's own placing: with the carrier at (0.5, 0, 0) the tests expect
    // it at (0.5, 0, 1).
    xMarker.m_iBoneIndex = -1;
    xMarker.m_uNameHash = Kelto_GetHashID("hand");
    axMarkers.push_back(xMarker);
}

// A hierarchy actor whose model is the carrier skin.
class Carrier : public Kelto_Cutscene_Actor_Hierarchy
{
public:
    explicit Carrier(Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Actor_Hierarchy(pxCutscene)
    {
        Name = "Carrier";
        // An index into the record's skin names, where SetUp puts SKIN first. The model below is
        // built straight from the hash and does not go through this index.
        SkinIDs[0] = 0;
        m_pxModel = std::make_unique<Kelto_Animation>(Kelto_GetHashID(SKIN));
    }
    // Lends the model without giving it away. Tests compare this pointer with the parent animation
    // of containers, models and coronas to prove they hang on the carrier.
    Kelto_Animation* GetAnimation() override { return m_pxModel.get(); }
    // The playing, stopping and texture calls do nothing, and the playing ones return 0, so no
    // request made through the actor can set the carrier's model moving.
    u32 PlayAnimation(u32, f32, u32, f32) override { return 0; }
    u32 PlayAnimationByIndex(s32, f32, u32, f32, f32) override { return 0; }
    u32 PlayPartialAnimation(s32, f32, f32, f32, u32, f32, f32) override { return 0; }
    u32 PlayLayeredAnimation(s32, f32, u32, f32, f32, f32, bool, f32) override { return 0; }
    u32 PlayLayeredPartialAnimation(s32, f32, f32, f32, u32, f32, f32, f32, bool, f32) override { return 0; }
    void StopAnimation(u32) override {}
    void FadeOutAnimation(u32) override {}
    void SetTextureAnimation(s32, f32, u32) override {}
    const char* GetActorName() const override { return Name.GetString(); }
    std::unique_ptr<Kelto_Animation> m_pxModel;
};

// Entities, sounds and effects as the test sets and sees them.
class Services : public Kelto_Cutscene_AttachmentServices
{
public:
    // Installs itself for its own lifetime and leaves nothing installed afterwards, so no later
    // test can reach a destroyed object.
    Services() { Install(this); }
    ~Services() override { Install(nullptr); }
    u16 FindEntityClassification(u32 uGuid) override
    {
        return uGuid == LIGHT_GUID ? 71 : uGuid == ODD_GUID ? 5 : 0;
    }
    void SwitchEntity(u32 uGuid, u16, bool bOn) override { Log("switch " + std::to_string(uGuid) + (bOn ? " on" : " off")); }
    // The position and the log line are recorded before the answer is given, so refused placements
    // show up in both as well. Any class but 71 is refused.
    bool PlaceEntity(u32 uGuid, u16 usClass, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3&, bool bFirst) override
    {
        m_axPlaced.push_back(xPosition);
        Log("place " + std::to_string(uGuid) + (bFirst ? " first" : ""));
        return usClass == 71;
    }
    // A camera position can be had at any time here; tests steer range checks by setting
    // m_xCamera.
    bool GetCameraPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_xCamera;
        return true;
    }
    s32 PlaySound(u32 uHash, const Kelto_Vector_3&) override
    {
        Log("play " + std::to_string(uHash));
        m_bSoundPlaying = true;
        // Handles count up from 1, so the first sound is later logged as "stop sound 1" and the
        // second as "stop sound 2".
        return ++m_iNextHandle;
    }
    // One flag answers for all handles, which is enough while a test has a single sound.
    bool IsSoundPlaying(s32) override { return m_bSoundPlaying; }
    // Left out of the log on purpose of the range test's exact lists, which hold plays and stops
    // and would otherwise fill up with moves.
    void MoveSound(s32, const Kelto_Vector_3&) override {}
    void StopSound(s32& riHandle) override
    {
        Log("stop sound " + std::to_string(riHandle));
        // The handle belongs to the caller and is cleared through the reference, so the caller no
        // longer holds a sound after this.
        riHandle = -1;
    }
    u32 CreateEffect(u32 uHash) override
    {
        Log("create " + std::to_string(uHash));
        return ++m_uNextEffect;
    }
    void StopEffect(u32 uEffect, bool bNow) override { Log("stop " + std::to_string(uEffect) + (bNow ? " now" : " emitting")); }
    void MoveEffect(u32& ruEffect, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, bool bFirst) override
    {
        Log("move " + std::to_string(ruEffect) + (bFirst ? " first" : ""));
    }
    void Log(const std::string& s) { m_asLog.push_back(s); }
    // Swapping hands over the lines and leaves the log empty. m_axPlaced is not touched and keeps
    // growing through the whole test.
    std::vector<std::string> Take()
    {
        std::vector<std::string> as;
        as.swap(m_asLog);
        return as;
    }
    std::vector<std::string> m_asLog;
    std::vector<Kelto_Vector_3> m_axPlaced;
    Kelto_Vector_3 m_xCamera = Kelto_Vector_3(0, 0, 0);
    bool m_bSoundPlaying = false;
    s32 m_iNextHandle = 0;
    // Raised before it is returned, so the first effect is 5 and the next 6. Those numbers appear
    // in the expected logs.
    u32 m_uNextEffect = 4;
};

// Fixture with a carrier at the origin, a shape actor named "Prop" and the recording services. Its
// helpers add attachments to the carrier, start and stop them in index order, and fire events at
// the carrier.
class CutsceneAttachmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skin has to be there before the Carrier below, whose constructor builds its model
        // from the skin's hash.
        CarrierSkin();
        m_pxCutscene = std::make_unique<Kelto_Cutscene>(Kelto_String("TestLevel60_Scene"));
        std::unique_ptr<Kelto_Cutscene_Record> pxRecord = std::make_unique<Kelto_Cutscene_Record>();
        // The first name added takes index 0, which the carrier and the model attachments in the
        // tests use as their skin ID.
        pxRecord->m_xSkinNames.Add(SKIN);
        m_pxCutscene->SetFromRecord(std::move(pxRecord));
        m_pxCarrier = new Carrier(m_pxCutscene.get());
        m_pxProp = new Kelto_Cutscene_Actor_Shape(m_pxCutscene.get());
        m_pxProp->Name = "Prop";
        std::vector<std::unique_ptr<Kelto_Cutscene_Actor>> apx;
        // The unique pointers take over both actors and pass them to the cutscene. m_pxCarrier and
        // m_pxProp stay behind as plain pointers, good only while m_pxCutscene lives.
        apx.emplace_back(m_pxCarrier);
        apx.emplace_back(m_pxProp);
        m_pxCutscene->SetActors(std::move(apx));
        m_pxCarrier->SetPositionAndOrientation(Kelto_Vector_3(0, 0, 0), Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    }
    // Makes an attachment of the given type for the carrier and appends it. The defaults hang it
    // on the "hand" marker with flag bit 0 set, which attaches it at the start; flags of 0 leave
    // it detached until an event or SetAttachmentAttached switches it on.
    template <class T> T* Add(u32 uID, u32 uFlags = 1, const char* szMarker = "hand")
    {
        T* px = new T(m_pxCarrier);
        px->m_uID = uID;
        px->m_uFlags = uFlags;
        px->m_xMarkerName = szMarker;
        // The current count is the next free index, so attachments keep the order in which a test
        // adds them.
        m_pxCarrier->SetAttachment(m_pxCarrier->GetNumberOfAttachments(), px);
        return px;
    }
    Kelto_Cutscene_Attachment_Entity* Entity(u32 uID, u32 uGuid, u32 uFlags = 1, const char* szMarker = "hand")
    {
        Kelto_Cutscene_Attachment_Entity* px = Add<Kelto_Cutscene_Attachment_Entity>(uID, uFlags, szMarker);
        px->m_uEntityGuid = uGuid;
        return px;
    }
    void StartAll()
    {
        for (s32 i = 0; i < m_pxCarrier->GetNumberOfAttachments(); ++i)
            m_pxCarrier->GetAttachment(i)->Start();
    }
    void StopAll()
    {
        for (s32 i = 0; i < m_pxCarrier->GetNumberOfAttachments(); ++i)
            m_pxCarrier->GetAttachment(i)->Stop();
    }
    // Puts the carrier at an absolute position with no rotation, so the marker ends up at (x, y, z
    // + 1). Calls do not add up.
    void MoveCarrier(f32 x, f32 y, f32 z)
    {
        m_pxCarrier->SetPositionAndOrientation(Kelto_Vector_3(x, y, z), Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    }
    void Fire(Kelto_Cutscene_Event& rxEvent)
    {
        rxEvent.m_pxTargetActor = m_pxCarrier;
        // The target is set first, then the reset and a single update follow, and tests check the
        // outcome straight after. Code that needs another target has to take these steps itself.
        rxEvent.Reset();
        rxEvent.Update(m_pxCutscene.get());
    }
    // Declared first so that it is installed before the cutscene exists and, as members are
    // destroyed in reverse order, outlives it. Calls made while the actors are torn down still
    // find it.
    Services m_xServices;
    std::unique_ptr<Kelto_Cutscene> m_pxCutscene;
    Carrier* m_pxCarrier;
    Kelto_Cutscene_Actor* m_pxProp;
};

TEST_F(CutsceneAttachmentTest, StartAttachesOnlyFlaggedAttachmentsAndEventsSwitchTheOthersByID)
{
    Kelto_Cutscene_Attachment_Entity* pxLater = Entity(1, LIGHT_GUID, 0);
    Kelto_Cutscene_Attachment_Entity* pxAtStart = Entity(2, LIGHT_GUID, 1);
    StartAll();
    EXPECT_FALSE(pxLater->IsAttached());
    EXPECT_TRUE(pxAtStart->IsAttached());
    // Both attachments name the same entity, yet there is one switch and one placing, so the
    // attachment without flag bit 0 made no call at all.
    EXPECT_EQ(m_xServices.Take(), (std::vector<std::string>{"switch 12000 on", "place 12000 first"}));

    Kelto_Cutscene_Event_Attachment xAttach(KCET_ActivateAttachment, m_pxCutscene.get());
    xAttach.m_uAttachmentID = 1;
    Fire(xAttach);
    EXPECT_TRUE(pxLater->IsAttached());
    // Drops the lines logged by the activation so that the next comparison sees the restart alone.
    m_xServices.Take();
    // A restart detaches and attaches in the one firing; ID 0 names no attachment.
    Kelto_Cutscene_Event_Attachment xRestart(KCET_RestartAttachment, m_pxCutscene.get());
    xRestart.m_uAttachmentID = 2;
    Fire(xRestart);
    EXPECT_TRUE(pxAtStart->IsAttached());
    EXPECT_EQ(m_xServices.Take(), (std::vector<std::string>{"switch 12000 off", "switch 12000 on", "place 12000 first"}));
    Kelto_Cutscene_Event_Attachment xNone(KCET_DeactivateAttachment, m_pxCutscene.get());
    Fire(xNone);
    EXPECT_TRUE(pxLater->IsAttached() && pxAtStart->IsAttached());
    EXPECT_TRUE(m_xServices.Take().empty());

    // A bad control entry is reported and the entries after it still run.
    Kelto_TestAssertCapture xAsserts;
    Kelto_Cutscene_Event_AttachmentControl xControl(m_pxCutscene.get());
    // The first number is an attachment ID and the second what to do with it: 2 detaches, and 7 is
    // no type the event knows. Attachment 2 meets the bad entry first and is detached by the one
    // after it, which shows that the event carried on.
    xControl.m_axAttachments = {{1, 2}, {2, 7}, {2, 2}};
    Fire(xControl);
    EXPECT_TRUE(xAsserts.Has("Unexpeceted type")) << xAsserts.Text();
    EXPECT_FALSE(pxLater->IsAttached());
    EXPECT_FALSE(pxAtStart->IsAttached());
    StopAll();
}

TEST_F(CutsceneAttachmentTest, AnEntityIsPlacedOnlyWhenItsMarkerMovesAndAnAbsentOneNeverAttaches)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_Cutscene_Attachment_Entity* pxAbsent = Entity(1, ABSENT_GUID);
    Kelto_Cutscene_Attachment_Entity* pxLight = Entity(2, LIGHT_GUID);
    StartAll();
    EXPECT_FALSE(pxAbsent->IsAttached());
    // Starting has already placed the light, and the marker stands still through these updates, so
    // none of them places it again. The absent entity is updated too and must stay silent.
    for (int i = 0; i < 3; ++i)
        m_pxCarrier->GetAttachment(0)->UpdateAnimation(), pxLight->UpdateAnimation();
    EXPECT_EQ(m_xServices.Take(), (std::vector<std::string>{"switch 12000 on", "place 12000 first"}));
    // A move of 0.0005 has a squared distance of 0.00000025, a quarter of the 0.000001 threshold,
    // so the entity stays where it is.
    MoveCarrier(0.0005f, 0.0f, 0.0f);
    pxLight->UpdateAnimation();
    EXPECT_TRUE(m_xServices.Take().empty()) << "squared distance below 1e-6";
    // Measured from the last placing, the squared distance is now 0.25, well past the threshold.
    // The log line lacks "first", which marks the placing made on attaching.
    MoveCarrier(0.5f, 0.0f, 0.0f);
    pxLight->UpdateAnimation();
    EXPECT_EQ(m_xServices.Take(), (std::vector<std::string>{"place 12000"}));
    ASSERT_FALSE(m_xServices.m_axPlaced.empty());
    EXPECT_NEAR(m_xServices.m_axPlaced.back().x, 0.5f, 1e-6f);
    EXPECT_NEAR(m_xServices.m_axPlaced.back().z, 1.0f, 1e-6f);
    StopAll();
    // One line for two stopped attachments: the absent one was never attached, so it has nothing
    // to switch off. Its absence is not reported either.
    EXPECT_EQ(m_xServices.Take(), (std::vector<std::string>{"switch 12000 off"}));
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}

TEST_F(CutsceneAttachmentTest, AnEntityOfAnotherKindWarnsOnceAndIsNotPlaced)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_Cutscene_Attachment_Entity* pxOdd = Entity(1, ODD_GUID);
    pxOdd->m_xName = "Lamp";
    StartAll();
    // The carrier moves a whole unit before each update, so a marker that stands still cannot be
    // what holds the reports down to one. m_bWarned has to do that.
    for (f32 x : {1.0f, 2.0f, 3.0f})
    {
        MoveCarrier(x, 0, 0);
        pxOdd->UpdateAnimation();
    }
    EXPECT_TRUE(pxOdd->m_bWarned);
    EXPECT_TRUE(xAsserts.Has("Unexpected entity type for attachment.\nCutscene TestLevel60_Scene.\nAttachment Lamp"))
        << xAsserts.Text();
    EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
    StopAll();
}

TEST_F(CutsceneAttachmentTest, ARangedSoundPlaysAgainEachTimeItComesBackInRangeAfterItEnded)
{
    Kelto_Cutscene_Attachment_Sound* pxSound = Add<Kelto_Cutscene_Attachment_Sound>(1);
    pxSound->m_uSoundHash = 0x51A7B140;
    pxSound->m_fRange = 10.0f;
    // The first flag ties playing to the camera's distance. The second lets a sound that has ended
    // play again, once the camera has left the range and come back.
    pxSound->m_uSoundFlags = Kelto_Cutscene_Attachment_Sound::SOUND_FLAG_IN_CAMERA_RANGE |
                             Kelto_Cutscene_Attachment_Sound::SOUND_FLAG_RESTART_IN_RANGE;
    StartAll();
    const std::string PLAY = "play " + std::to_string(0x51A7B140u);
    const struct
    {
        f32 fCamera;
        bool bPlaying; // whether the last sound still plays in this update
        std::vector<std::string> asExpected;
    } axSteps[] = {
        {50.0f, false, {}},                    // out of range: nothing
        {5.0f, true, {PLAY}},                  // in range: plays
        {5.0f, true, {}},                      // still playing
        {5.0f, false, {"stop sound 1"}},       // ended: let go
        {5.0f, false, {}},                     // in range but played already
        {50.0f, false, {}},                    // out of range: armed again
        {50.0f, false, {}},                    // never while out of range
        {4.0f, false, {PLAY}},                 // back in range: plays again
    };
    int iStep = 0;
    for (const auto& s : axSteps)
    {
        // The camera shares y and z with the marker at (0, 0, 1), so its distance is fCamera
        // itself: 50 lies outside the range of 10, while 5 and 4 lie inside.
        m_xServices.m_xCamera = Kelto_Vector_3(s.fCamera, 0.0f, 1.0f);
        // Set before each update because PlaySound turns the flag on by itself. Without this the
        // sound from step 1 would never count as ended in step 3.
        m_xServices.m_bSoundPlaying = s.bPlaying;
        pxSound->Update(0.1f);
        EXPECT_EQ(m_xServices.Take(), s.asExpected) << "step " << iStep;
        ++iStep;
    }
    m_xServices.m_bSoundPlaying = true;
    StopAll();
    // Handle 2 comes from the second play, in the last step. Stopping lets go of it although it is
    // still playing.
    EXPECT_EQ(m_xServices.Take(), (std::vector<std::string>{"stop sound 2"}));
}

TEST_F(CutsceneAttachmentTest, ADetachedEffectPlaysOutAndAttachingAgainKillsItForANewOne)
{
    Kelto_Cutscene_Attachment_PFX* pxEffect = Add<Kelto_Cutscene_Attachment_PFX>(3);
    pxEffect->m_uTemplateHash = 0x51A7B141;
    const std::string CREATE = "create " + std::to_string(0x51A7B141u);
    StartAll();
    pxEffect->Update(0.1f);
    // Attaching creates the effect and makes its first move; the second move comes from the
    // update.
    EXPECT_EQ(m_xServices.Take(), (std::vector<std::string>{CREATE, "move 5 first", "move 5"}));
    m_pxCarrier->SetAttachmentAttached(3, false);
    pxEffect->Update(0.1f);
    // Detaching lets the effect's particles run out, and the update that follows no longer moves
    // it.
    EXPECT_EQ(m_xServices.Take(), (std::vector<std::string>{"stop 5 emitting"}));
    m_pxCarrier->SetAttachmentAttached(3, true);
    // The attachment still remembers effect 5 after detaching, which is how it can end it at once
    // before making effect 6. No update is needed for the new effect's first move.
    EXPECT_EQ(m_xServices.Take(), (std::vector<std::string>{"stop 5 now", CREATE, "move 6 first"}));
    StopAll();
    EXPECT_EQ(m_xServices.Take(), (std::vector<std::string>{"stop 6 now"}));
}

TEST_F(CutsceneAttachmentTest, ASecondActorAttachmentOnOneTargetIsRefusedAndTheFirstGoesOnCarryingIt)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_Cutscene_Attachment_Actor* pxFirst = Add<Kelto_Cutscene_Attachment_Actor>(1);
    Kelto_Cutscene_Attachment_Actor* pxSecond = Add<Kelto_Cutscene_Attachment_Actor>(2);
    // Neither spelling matches "Prop" exactly, yet both attachments find the actor, so the name
    // lookup ignores case.
    pxFirst->m_xTargetActorName = "prop";
    pxSecond->m_xTargetActorName = "PROP";
    StartAll();
    EXPECT_EQ(pxFirst->m_pxTargetActor, m_pxProp);
    EXPECT_TRUE(pxFirst->IsAttached());
    EXPECT_FALSE(pxSecond->IsAttached());
    EXPECT_TRUE(xAsserts.Has("Actor is being used by 2 attachments at once")) << xAsserts.Text();
    EXPECT_FALSE(m_pxProp->IsDrivenByAttachment()) << "the refused one clears the flag";
    // The driven flag is off by now, but the first attachment's update does not depend on it and
    // still moves the prop to the marker: (2, 0, 0) plus (0, 0, 1) gives (2, 0, 1).
    MoveCarrier(2.0f, 0.0f, 0.0f);
    pxFirst->Update(0.1f);
    pxSecond->Update(0.1f);
    EXPECT_NEAR(m_pxProp->GetTrackPosition().x, 2.0f, 1e-6f);
    EXPECT_NEAR(m_pxProp->GetTrackPosition().z, 1.0f, 1e-6f);
    StopAll();
}

TEST_F(CutsceneAttachmentTest, MarkersAreCheckedOnlyWhenNamedAndPlaceOnlyWhenFound)
{
    struct Case
    {
        const char* szMarker;
        const char* szName;
        const char* szReport;
    };
    // An empty marker name is accepted without a report. A name that the skin lacks is reported,
    // with '<unnamed>' in place of an empty attachment name.
    const Case axCases[] = {
        {"", "", nullptr},
        {"foot", "", "Cutscene attachment '<unnamed>' is attached to non-existent marker point 'foot' on skin "
                     "'testlevel60_carrier'."},
        {"foot", "Torch", "Cutscene attachment 'Torch' is attached to non-existent marker point 'foot'"},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        // Lives on the stack and is not in the carrier's list, so it is started and stopped
        // directly. Its flags keep their default, which attaches at the start.
        Kelto_Cutscene_Attachment_Entity xEntity(m_pxCarrier);
        xEntity.m_xMarkerName = c.szMarker;
        xEntity.m_xName = c.szName;
        xEntity.m_uEntityGuid = LIGHT_GUID;
        xEntity.Start();
        xEntity.UpdateAnimation();
        EXPECT_TRUE(xEntity.IsAttached()) << c.szMarker;
        Kelto_Vector_3 P;
        Kelto_Matrix_3x3 M;
        // Attaching does not need a marker but placing does: with no transform to be had, the
        // entity is switched on and left where it is.
        EXPECT_FALSE(xEntity.GetAttachmentTransform(P, M));
        EXPECT_TRUE(m_xServices.m_axPlaced.empty()) << c.szMarker;
        if (c.szReport)
            EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
        else
            EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        xEntity.Stop();
    }
}

TEST_F(CutsceneAttachmentTest, TheOffsetTurnsWithTheMarkerOnlyWithFlagBit1)
{
    Kelto_Matrix_3x3 xRz;
    Kelto_Quat(0.0f, 0.0f, S45, S45).ToMatrix(xRz);
    m_pxCarrier->SetPositionAndOrientation(Kelto_Vector_3(10.0f, 0.0f, 0.0f), xRz);
    // With 0x3 the offset (1, 0, 0) turns with the actor into (0, 1, 0), so the result is (10, 0,
    // 0) + (0, 0, 1) + (0, 1, 0) = (10, 1, 1). With 0x1 neither the offset position nor its
    // rotation takes part, and the result is the marker itself at (10, 0, 1).
    for (u32 uFlags : {0x1u, 0x3u})
    {
        Kelto_Cutscene_Attachment_Entity xEntity(m_pxCarrier);
        xEntity.m_xMarkerName = "hand";
        xEntity.m_uFlags = uFlags;
        xEntity.m_xOffsetPosition = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
        xEntity.m_xOffsetRotation = Kelto_Quat(S45, 0.0f, 0.0f, S45);
        Kelto_Vector_3 P;
        Kelto_Matrix_3x3 M;
        // The transform is worked out on demand from the actor and the offset; the attachment has
        // not been started here.
        ASSERT_TRUE(xEntity.GetAttachmentTransform(P, M));
        // The marker (0, 0, 1), offset one along its x, turned 90 degrees about z with the actor.
        const f32 fY = (uFlags & 0x2) ? 1.0f : 0.0f;
        EXPECT_NEAR(P.x, 10.0f, 1e-5f) << uFlags;
        EXPECT_NEAR(P.y, fY, 1e-5f) << uFlags;
        EXPECT_NEAR(P.z, 1.0f, 1e-5f) << uFlags;
        // The offset's turn about x carries the marker's y axis onto z.
        Kelto_Vector_3 xY = Kelto_Vector_3(0.0f, 1.0f, 0.0f) * M;
        EXPECT_NEAR(xY.z, (uFlags & 0x2) ? 1.0f : 0.0f, 1e-5f) << uFlags;
    }
}

TEST_F(CutsceneAttachmentTest, TheActorMakesItsAttachmentsFromItsRecordsAndUnknownTypesAreRefused)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_CutsceneActor_Record xRecord;
    xRecord.m_iType = KELTO_CUTSCENE_ACTOR_HIERARCHY;
    // Each record sits at the index equal to its type and has the ID 100 plus that type, so one
    // loop variable can check slot, type and ID below.
    for (s32 iType : {0, 1, 2, 3, 4, 5, 6, 7, 8})
    {
        xRecord.m_apxAttachments.emplace_back(std::make_unique<Kelto_CutsceneAttachment_Record>());
        xRecord.m_apxAttachments.back()->m_iType = iType;
        xRecord.m_apxAttachments.back()->m_uID = 100 + (u32)iType;
    }
    xRecord.m_apxAttachments[3]->m_uEntityGuid = LIGHT_GUID;
    // Adds an empty pointer as the tenth record, to show that a missing record is tolerated.
    xRecord.m_apxAttachments.emplace_back();
    Carrier xActor(m_pxCutscene.get());
    xActor.SetFromRecord(xRecord);
    // Refused types and the empty record keep their slots as null, so attachment indices still
    // match record indices. Types 1 and 8 and slot 9 come out null.
    ASSERT_EQ(xActor.GetNumberOfAttachments(), 10);
    for (s32 i = 0; i < 10; ++i)
    {
        Kelto_Cutscene_Attachment* px = xActor.GetAttachment(i);
        const bool bKnown = i == 0 || (i >= 2 && i <= 7);
        ASSERT_EQ(px != nullptr, bKnown) << i;
        if (!px)
            continue;
        EXPECT_EQ(px->GetType(), i);
        EXPECT_EQ(px->GetID(), 100u + (u32)i);
        EXPECT_EQ(xActor.FindAttachment(100u + (u32)i), px);
    }
    EXPECT_EQ(static_cast<Kelto_Cutscene_Attachment_Entity*>(xActor.GetAttachment(3))->m_uEntityGuid, LIGHT_GUID);
    EXPECT_TRUE(xAsserts.Has("Unknown attachment type"));
    // One past the last slot gives null instead of reading beyond the list, and ID 0 finds
    // nothing, empty slots included.
    EXPECT_EQ(xActor.GetAttachment(10), nullptr);
    EXPECT_EQ(xActor.FindAttachment(0), nullptr);
}
} // namespace cutscene_attachment_test

namespace cutscene_attachment_test
{
TEST_F(CutsceneAttachmentTest, AContainerHangsOnTheMarkerWhileAttachedAndNeverOnAServerCutscene)
{
    Kelto_Cutscene_Attachment_Container* pxContainer = Add<Kelto_Cutscene_Attachment_Container>(4);
    pxContainer->m_uContainerHash = 0x51A7B142;
    pxContainer->m_uNumInputs = 2;
    pxContainer->m_auInputs[1] = 0x51A7B143;
    StartAll();
    ASSERT_NE(pxContainer->m_pxContainerAttachment, nullptr);
    EXPECT_EQ(pxContainer->m_pxContainerAttachment->GetParentAnimation(), m_pxCarrier->m_pxModel.get());
    m_pxCarrier->SetAttachmentAttached(4, false);
    EXPECT_EQ(pxContainer->m_pxContainerAttachment, nullptr);

    Kelto_TestAssertCapture xAsserts;
    // Set while the container is detached, because attaching is the step that looks at it: the
    // next attach is reported and makes nothing.
    m_pxCutscene->ServerCutscene = true;
    m_pxCarrier->SetAttachmentAttached(4, true);
    EXPECT_EQ(pxContainer->m_pxContainerAttachment, nullptr);
    EXPECT_TRUE(xAsserts.Has("Container attachments not implemented for server cutscenes")) << xAsserts.Text();
    StopAll();
    m_pxCutscene->ServerCutscene = false;
}
} // namespace cutscene_attachment_test

namespace cutscene_attachment_test
{
TEST_F(CutsceneAttachmentTest, AModelAttachmentBuildsItsOwnModelAndHangsItOnTheMarkerWhileAttached)
{
    Kelto_Cutscene_Attachment_Animation* pxModel = Add<Kelto_Cutscene_Attachment_Animation>(5);
    pxModel->m_aiSkinIDs[0] = 0;
    StartAll();
    ASSERT_NE(pxModel->m_pxAnimation, nullptr);
    ASSERT_NE(pxModel->m_pxAnimAttachment, nullptr);
    EXPECT_EQ(pxModel->m_pxAnimAttachment->GetParentAnimation(), m_pxCarrier->m_pxModel.get());
    // Detaching removes the link to the marker and keeps the model, so the two have different
    // lifetimes: the link lasts until the detach, the model until the stop.
    m_pxCarrier->SetAttachmentAttached(5, false);
    EXPECT_EQ(pxModel->m_pxAnimAttachment, nullptr);
    EXPECT_NE(pxModel->m_pxAnimation, nullptr) << "the model lives until the stop";
    StopAll();
    EXPECT_EQ(pxModel->m_pxAnimation, nullptr);
    // Unloading gives the skin's list entry back.
    pxModel->Unload();
    EXPECT_EQ(pxModel->m_aiSkinIDs[0], -1);
    EXPECT_EQ(m_pxCutscene->GetRecord()->m_xSkinNames.GetName(0), nullptr);
}

// A corona with a texture is made with its look when its attachment attaches and hangs on the
// marker; detaching puts it out; one without a texture is never made.
TEST_F(CutsceneAttachmentTest, ACoronaWithATextureIsLitOnTheMarkerWhileAttachedAndPutOutOnDetaching)
{
    // Coronas live in a static system, not in the fixture. It has to be up before the first attach
    // and is shut down after the last check.
    Kelto_Corona_System::Initialise();
    struct Case
    {
        s32 iTexture;
        u32 uCoronaFlags;
    };
    const Case axCases[] = {{12, 1}, {13, 0}, {-1, 1}};
    std::vector<Kelto_Cutscene_Attachment_Corona*> apx;
    for (const Case& c : axCases)
    {
        // IDs start at 1, as 0 names no attachment, and run one ahead of the index in apx. Flags
        // of 0 leave all three detached after the start, so the loop below can attach them one by
        // one.
        Kelto_Cutscene_Attachment_Corona* px = Add<Kelto_Cutscene_Attachment_Corona>((u32)apx.size() + 1, 0);
        px->m_iTextureID = c.iTexture;
        px->m_uCoronaFlags = c.uCoronaFlags;
        px->m_fSize = 2.0f;
        px->m_afColour[1] = 0.75f;
        apx.push_back(px);
    }
    StartAll();
    for (size_t u = 0; u < apx.size(); ++u)
    {
        SCOPED_TRACE(u);
        EXPECT_EQ(apx[u]->m_iCorona, -1) << "detached at the start without flag bit 0";
        m_pxCarrier->SetAttachmentAttached((u32)u + 1, true);
        if (axCases[u].iTexture == -1)
        {
            EXPECT_EQ(apx[u]->m_iCorona, -1);
            EXPECT_EQ(apx[u]->m_pxCoronaAttachment, nullptr);
            continue;
        }
        const Kelto_Corona* pxCorona = Kelto_Corona_System::GetCoronaPointer(apx[u]->m_iCorona);
        ASSERT_NE(pxCorona, nullptr);
        EXPECT_EQ(pxCorona->m_iTexture, axCases[u].iTexture);
        EXPECT_FLOAT_EQ(pxCorona->m_fRadius, 2.0f);
        EXPECT_FLOAT_EQ(pxCorona->m_afColour[1], 0.75f);
        // The B option is set for both textured coronas, and A follows bit 0 of the attachment's
        // corona flags. The first case therefore expects both bits and the second B alone.
        const u32 uExpected = (1u << Kelto_Corona::OPTION_RENDER_B) |
                              (axCases[u].uCoronaFlags & 0x1 ? 1u << Kelto_Corona::OPTION_RENDER_A : 0u);
        EXPECT_EQ(pxCorona->m_uFlags, uExpected);
        ASSERT_NE(apx[u]->m_pxCoronaAttachment, nullptr);
        EXPECT_EQ(apx[u]->m_pxCoronaAttachment->GetParentAnimation(), m_pxCarrier->m_pxModel.get());
    }
    m_pxCarrier->SetAttachmentAttached(1, false);
    EXPECT_EQ(apx[0]->m_iCorona, -1);
    EXPECT_EQ(apx[0]->m_pxCoronaAttachment, nullptr);
    EXPECT_NE(apx[1]->m_iCorona, -1) << "the others stay lit";
    StopAll();
    EXPECT_EQ(apx[1]->m_iCorona, -1) << "the stop detaches";
    Kelto_Corona_System::Shutdown();
}

// The skin-element event switches the listed elements of its hierarchy actor's model, enables
// first; an element past the model's count is reported and changes nothing; on an actor without
// a model nothing happens.
TEST_F(CutsceneAttachmentTest, ASkinElementEventSwitchesTheElementsOfItsActorsModel)
{
    // Starting from 1, 1, 0, 0, enabling 2 and 3 gives 1, 1, 1, 1, and disabling 0 and 3 gives 0,
    // 1, 1, 0. Element 3 is in both lists to show the order: had disabling run first, it would end
    // up on. Element 7 does not exist and causes the single report.
    m_pxCarrier->m_pxModel->SetSkinElements(new u8[4]{1, 1, 0, 0}, 4);
    Kelto_Cutscene_Event_SkinElementVisibility xEvent(m_pxCutscene.get());
    xEvent.m_auEnable = {2, 3};
    xEvent.m_auDisable = {0, 3, 7};
    {
        Kelto_TestAssertCapture xAsserts;
        Fire(xEvent);
        EXPECT_EQ(xAsserts.Count("Skin element out of range!"), 1u) << xAsserts.Text();
        EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
    }
    EXPECT_TRUE(xEvent.IsTriggered());
    const bool abExpected[] = {false, true, true, false};
    for (s32 i = 0; i < 4; ++i)
        EXPECT_EQ(m_pxCarrier->m_pxModel->IsSkinElementEnabled(i), abExpected[i]) << i;

    // Aimed at the prop by hand, since Fire would point the event at the carrier. The event counts
    // as triggered even with no model to act on, and the carrier's element 0 stays off.
    Kelto_Cutscene_Event_SkinElementVisibility xOnProp(m_pxCutscene.get());
    xOnProp.m_auEnable = {0};
    xOnProp.m_pxTargetActor = m_pxProp;
    xOnProp.Reset();
    Kelto_TestAssertCapture xAsserts;
    xOnProp.Update(m_pxCutscene.get());
    EXPECT_TRUE(xOnProp.IsTriggered());
    EXPECT_FALSE(m_pxCarrier->m_pxModel->IsSkinElementEnabled(0));
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}

// A model attachment with an animation plays it on its own model from its start; one without
// leaves its model still, and the carrier's model is never touched.
TEST_F(CutsceneAttachmentTest, AModelAttachmentPlaysItsAnimationOnItsOwnModel)
{
    const char* const szWave = "testlevel68_wave";
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // The animation is looked up by name and filled in only while it has no bone tracks, so a
    // repeated run in the same process does not build it twice.
    if (Kelto_Animation_System::GetOrCreateHierarchyAnim(szWave, pxAnim) && pxAnim->BoneAnims.empty())
    {
        pxAnim->Initialise(1, 1.0f, true);
        for (s32 t = 0; t < 2; ++t)
        {
            // Room for two keys, matching the two set below: the origin at time 0 and (1, 0, 0) at
            // time 1. Both tracks must have their keys before MakeCompressedKeyFrames runs.
            pxAnim->GetBoneAnim(t)->Initialise(2, false);
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
            pxAnim->SetKeyFrame(Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
        }
        pxAnim->MakeCompressedKeyFrames();
    }
    const u32 uWave = Kelto_GetHashID(szWave);
    // The attachment refers to the animation by its index in the record's name list, while the
    // controllers are searched by the name's hash, so both are kept.
    const s32 iWave = m_pxCutscene->GetRecord()->m_xAnimationNames.Add(szWave);
    Kelto_Cutscene_Attachment_Animation* pxWaving = Add<Kelto_Cutscene_Attachment_Animation>(6);
    pxWaving->m_aiSkinIDs[0] = 0;
    pxWaving->m_iAnimationID = iWave;
    Kelto_Cutscene_Attachment_Animation* pxStill = Add<Kelto_Cutscene_Attachment_Animation>(7);
    pxStill->m_aiSkinIDs[0] = 0;
    StartAll();
    ASSERT_NE(pxWaving->m_pxAnimation, nullptr);
    ASSERT_NE(pxStill->m_pxAnimation, nullptr);
    // The cast gives null both when no controller plays this animation and when it is of another
    // kind, so the assertion below covers both.
    const auto* pxController = dynamic_cast<const Kelto_AnimationController_Animation*>(
        pxWaving->m_pxAnimation->GetControllerData().FindControllerAnimation(uWave));
    ASSERT_NE(pxController, nullptr);
    EXPECT_EQ(pxController->GetAnimHashID(), uWave);
    // Asked to play: the model's next update takes the request.
    EXPECT_EQ(pxController->GetRequestedState(), (u32)Kelto_AnimationController_Animation::PLAYING);
    EXPECT_EQ(pxStill->m_pxAnimation->GetControllerData().FindControllerAnimation(uWave), nullptr);
    EXPECT_EQ(m_pxCarrier->m_pxModel->GetControllerData().FindControllerAnimation(uWave), nullptr);
    StopAll();
    EXPECT_EQ(pxWaving->m_pxAnimation, nullptr);
}

TEST_F(CutsceneAttachmentTest, TheClientActorsStartAndStopPassesAttachAndDetachItsAttachments)
{
    // This actor stands outside the cutscene's actor list, so its own Start and Stop are called in
    // place of the fixture's helpers, and they must reach the attachment by themselves.
    Kelto_ClientCutscene_Actor_Hierarchy xActor(m_pxCutscene.get());
    Kelto_Cutscene_Attachment_Entity* pxLight = new Kelto_Cutscene_Attachment_Entity(&xActor);
    pxLight->m_uEntityGuid = LIGHT_GUID;
    xActor.SetAttachment(0, pxLight);
    xActor.Start();
    EXPECT_TRUE(pxLight->IsAttached());
    xActor.Stop();
    EXPECT_FALSE(pxLight->IsAttached());
    // The attachment names no marker, so the entity is switched on and off but not placed in
    // between.
    EXPECT_EQ(m_xServices.Take(), (std::vector<std::string>{"switch 12000 on", "switch 12000 off"}));
}
} // namespace cutscene_attachment_test
