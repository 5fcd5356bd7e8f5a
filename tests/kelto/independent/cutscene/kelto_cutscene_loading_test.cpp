/*
 * Writes chunk files with the level data tools, loads them and compares the cutscenes they produce
 * with what was written. The fixture brings up file access, subtitles and the cutscene system, and
 * each load leaves its cutscenes to be found by name in that system. The tests then follow the
 * stored records to the actors, tracks and events made from them. Some input is bad on purpose, so
 * asserts are captured and checked by count or by text. One test needs no file and checks only how
 * texture numbers are converted.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/fsfx/kelto_fsfx_template.h"
#include "kelto/independent/cutscene/kelto_cutscene_event.h"
#include "kelto/independent/cutscene/kelto_cutscene_event_presentation.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor_camera.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor_hierarchy.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/cutscene/kelto_fmvsubtitles.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_cutscenechunks.h"
#include "tools/leveldata/talmor_leveldata_levels.h"

namespace
{
class CutsceneLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        Kelto_FMVSubtitles::Initialise();
        Kelto_Cutscene_System::Initialise();
    }
    void TearDown() override
    {
        // Shut down in the reverse of the order in SetUp, so file access goes last.
        Kelto_Cutscene_System::Shutdown();
        Kelto_FMVSubtitles::Shutdown();
        Kelto_FileAccess::Shutdown();
    }
    // Googletest builds a new fixture object for each test, so every test writes through a folder
    // object of its own.
    ScratchFolder m_xFolder;
};
} // namespace

TEST_F(CutsceneLoadingTest, StoredCutscenesBecomeCutscenesWithPreparedTracksAndTheSubtitlesFillTheTable)
{
    Kelto_TestAssertCapture xAsserts;
    // Written first, because the outer file has to name it in its reference.
    const std::string sNested = m_xFolder.Write("nested.klt", WrittenChunkFileBytes([](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteWholeCutscene(s, "Inner", 24, 27, 4, 16, 7);
    }));
    ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_Cutscene c;
        c.sName = "Outer";
        c.iActors = 1;
        Talmor_LevelData_WriteCutsceneChunk(s, c);
        // The reference stands between the outer cutscene and its actor on purpose. The nested
        // load starts a cutscene of its own, and the outer one must be current again when the
        // actor chunk is read.
        Talmor_LevelData_WriteDataFileReference(s, sNested);
        Talmor_LevelData_CutsceneActor a;
        a.iType = 1;
        a.iTracks = 1;
        Talmor_LevelData_WriteCutsceneActorChunk(s, a);
        Talmor_LevelData_WriteCutsceneTrackChunk(s, Talmor_LevelData_CutsceneTrack());
        Talmor_LevelData_WriteSubtitlesChunk(s, 1, {{7, 2, 1}});
        // A second definition of a stored name is refused; the first stays.
        Talmor_LevelData_WriteCutsceneChunk(s, c);
    }));
    EXPECT_TRUE(xAsserts.Has("This cutscene already exists")) << xAsserts.Text();

    Kelto_Cutscene* pxOuter = Kelto_Cutscene_System::FindCutscene("Outer");
    // Stored as "Inner": the lookup does not depend on case.
    Kelto_Cutscene* pxInner = Kelto_Cutscene_System::FindCutscene("INNER");
    ASSERT_NE(nullptr, pxOuter);
    ASSERT_NE(nullptr, pxInner);
    // The test set only the name and the number of actors, so these are the values the level data
    // struct carries by default.
    EXPECT_EQ(12.5f, pxOuter->EndTime);
    EXPECT_EQ(0x5u, pxOuter->Flags);
    EXPECT_EQ(1.5f, pxOuter->StartTime);
    EXPECT_EQ(2001u, pxOuter->EndMessageSender);
    EXPECT_TRUE(pxOuter->HasSoundtrack());
    // The outer cutscene's actor came after the nested load and is its own.
    ASSERT_EQ((size_t)1, pxOuter->GetRecord()->m_apxActors.size());
    // The record holds what the file stored, and the actor checked further down is made from it.
    // Both are looked at, as a track could reach one and not the other.
    const Kelto_CutsceneActor_Record* pxActor = pxOuter->GetRecord()->m_apxActors[0].get();
    ASSERT_NE(nullptr, pxActor);
    ASSERT_NE(nullptr, pxActor->m_apxTracks[0]);
    // The prepared track went to the actor made from the record.
    ASSERT_EQ(1, pxOuter->GetNumberOfActors());
    ASSERT_NE(nullptr, pxOuter->GetActor(0));
    EXPECT_TRUE(pxOuter->GetActor(0)->IsShape());
    const Kelto_Cutscene_Track* pxTrack = pxOuter->GetActor(0)->GetTrack(0);
    ASSERT_NE(nullptr, pxTrack);
    EXPECT_EQ(4, pxTrack->NumberOfPivots);
    EXPECT_EQ(2.5f, pxTrack->GetEndTime()) << "point 1 at time 1 with its hold of 1.5";
    Kelto_Vector_3 x;
    // Sampled at the very end of the track, hold included, where the last point's position must
    // still come out.
    pxTrack->GetPositionAtTime(pxTrack->GetEndTime(), x, nullptr);
    EXPECT_NEAR(1.0f, x.x, 1e-5f);
    EXPECT_NEAR(2.0f, x.y, 1e-5f);
    // A fourth record here would mean that the outer cutscene's actor had gone to the nested one.
    EXPECT_EQ(3u, pxInner->GetRecord()->m_apxActors.size());

    EXPECT_EQ(1u, Kelto_FMVSubtitles::GetNumberOfVideos());
    // Drops the stored cutscenes, so the pointers found above are not used after it.
    Kelto_Cutscene_System::Reset();
    EXPECT_EQ(nullptr, Kelto_Cutscene_System::FindCutscene("Outer"));
}

TEST_F(CutsceneLoadingTest, EveryStoredEventBecomesAnEventOfItsKindWithItsOwnBlock)
{
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteWholeCutscene(s, "TestLevel49_All", 24, 27, 4, 16, 7);
    }));
    Kelto_Cutscene* px = Kelto_Cutscene_System::FindCutscene("TestLevel49_All");
    ASSERT_NE(nullptr, px);
    // The game's kind 1000 reads its own chunk around the engine's base block, which it shares.
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    // The list comes from the same tools that wrote the file, so event i must be of kind i in the
    // list. The order matters beyond this loop, since a loop back names its target by index.
    const std::vector<u32> auTypes = Talmor_LevelData_CutsceneEventTypes();
    ASSERT_EQ(px->GetNumberOfEvents(), (s32)auTypes.size());
    for (s32 i = 0; i < px->GetNumberOfEvents(); ++i)
    {
        const Kelto_Cutscene_Event* pxEvent = px->GetEvent(i);
        ASSERT_NE(nullptr, pxEvent) << i;
        EXPECT_EQ(pxEvent->GetType(), (s32)auTypes[(size_t)i]);
        EXPECT_EQ(pxEvent->GetTriggerTime(), 1.0f);
        // Loading already sets the next trigger time to the authored one; nothing has been played
        // yet.
        EXPECT_EQ(pxEvent->GetNextTriggerTime(), 1.0f);
        EXPECT_EQ(pxEvent->m_uFlags, 0x8u);
        EXPECT_EQ(pxEvent->m_uVariant, 1u);
        EXPECT_EQ(pxEvent->m_iLegacyValue, 3);
        EXPECT_EQ(pxEvent->m_uTriggerMask, 2u);
        // The stored names are kept beside the pointers that were resolved from them.
        EXPECT_STREQ(pxEvent->m_xTargetActorName.GetString(), "Actor");
        EXPECT_STREQ(pxEvent->m_xTriggerActorName.GetString(), "Camera");
        // The names find the actors the cutscene made from its records.
        ASSERT_NE(pxEvent->m_pxTargetActor, nullptr) << i;
        EXPECT_STREQ(pxEvent->m_pxTargetActor->GetActorName(), "Actor");
        ASSERT_NE(pxEvent->m_pxTriggerActor, nullptr) << i;
        EXPECT_STREQ(pxEvent->m_pxTriggerActor->GetActorName(), "Camera");
    }
    // Finds the first event of a kind, or null if there is none. The cast on the null gives both
    // returns the same type, which the lambda needs to deduce its own.
    auto Kind = [&](s32 iType) {
        for (s32 i = 0; i < px->GetNumberOfEvents(); ++i)
            if (px->GetEvent(i)->GetType() == iType)
                return px->GetEvent(i);
        return (Kelto_Cutscene_Event*)nullptr;
    };
    EXPECT_EQ(Kind(KCET_TimeScale)->GetTimeScale(), 1.5f);
    const Kelto_Cutscene_Event_LoopBack* pxLoop = dynamic_cast<Kelto_Cutscene_Event_LoopBack*>(Kind(KCET_LoopBack));
    // The cast gives null both for a missing event and for one of another class, so each of these
    // checks has to stand before the fields are read.
    ASSERT_NE(nullptr, pxLoop);
    EXPECT_EQ(pxLoop->m_fLoopLength, 1.5f);
    EXPECT_EQ(pxLoop->m_iTargetEventIndex, 0);
    const Kelto_Cutscene_Event_Fade* pxFade = dynamic_cast<Kelto_Cutscene_Event_Fade*>(Kind(KCET_Fade));
    ASSERT_NE(nullptr, pxFade);
    // Neighbouring fields hold different values, 3.5 and then 4.5, so a read that slipped by one
    // field would show.
    EXPECT_EQ(pxFade->m_afColour[2], 3.5f);
    EXPECT_EQ(pxFade->m_fDuration, 4.5f);
    EXPECT_EQ(pxFade->m_uFadeFlags, 11u);
    const Kelto_Cutscene_Event_Caption* pxCaption = dynamic_cast<Kelto_Cutscene_Event_Caption*>(Kind(KCET_Caption));
    ASSERT_NE(nullptr, pxCaption);
    EXPECT_EQ(pxCaption->m_uTextID, 11u);
    EXPECT_EQ(pxCaption->m_fMaximumDuration, 1.5f);
    Kelto_Cutscene_Event_ConsoleVar* pxVar = dynamic_cast<Kelto_Cutscene_Event_ConsoleVar*>(Kind(KCET_ConsoleVar));
    ASSERT_NE(nullptr, pxVar);
    // The value stays text in the event, next to the variable it is meant for.
    EXPECT_STREQ(pxVar->m_xValueText.GetString(), "1");
    EXPECT_STREQ(pxVar->m_xConsoleVar.GetName().GetString(), "Cutscene.Value");
    const Kelto_Cutscene_Event_HDRSettings* pxHDR = dynamic_cast<Kelto_Cutscene_Event_HDRSettings*>(Kind(KCET_HDRSettings));
    ASSERT_NE(nullptr, pxHDR);
    EXPECT_EQ(pxHDR->m_fDuration, 1.5f);
    EXPECT_EQ(pxHDR->m_xSettings.iValue17, 11);
    const Kelto_Cutscene_Event_Dialogue* pxLine = dynamic_cast<Kelto_Cutscene_Event_Dialogue*>(Kind(KCET_Dialogue));
    ASSERT_NE(nullptr, pxLine);
    // 11 and 12 differ for the same reason as the colours above: swapped fields would be noticed.
    EXPECT_EQ(pxLine->m_uDialogueEventHash, 11u);
    EXPECT_EQ(pxLine->m_uGuid, 12u);
    const Kelto_Cutscene_Event_FSFX* pxEffect = dynamic_cast<Kelto_Cutscene_Event_FSFX*>(Kind(KCET_FSFX));
    ASSERT_NE(nullptr, pxEffect);
    EXPECT_EQ(pxEffect->m_fDuration, 1.5f);
    EXPECT_EQ(pxEffect->m_fStrength, 2.5f);
    ASSERT_NE(nullptr, pxEffect->GetTemplate());
    // The template read from the chunk moved into the event.
    EXPECT_EQ(pxEffect->GetTemplate()->m_uTemplateHash, Kelto_GetHashID("Blur"));
    EXPECT_EQ(pxEffect->GetTemplate()->m_iPriority, 3);
    EXPECT_EQ(dynamic_cast<Kelto_Cutscene_Event_NamedMarker*>(Kind(KCET_NamedMarker))->m_xName, Kelto_String("Marker"));
}

// A level's cutscenes become real actors of every kind at the load end, the hierarchy actor's
// skin and animation searched for then; the damaged cutscene keeps the one actor it can.
TEST_F(CutsceneLoadingTest, ACoronaAttachmentsTextureNumberIsTurnedIntoTheLoadedTexture)
{
    // The fixture does not bring up texture management, so this test starts it and shuts it down
    // itself.
    Kelto_Texture_Management::Initialise();
    // Room for the file's texture numbers 0 and 1, set before the loads that fill it.
    Kelto_Texture_Management::SetConversionListSize(2);
    // Loaded in the other order than the file numbers them.
    const s32 iSecond = Kelto_Texture_Management::LoadTextureWithConversion("flare_b.dds", 1, 3);
    // The second argument is the number the file uses. This texture is loaded last but is number
    // 0, so a conversion that went by load order would return the wrong one.
    const s32 iFirst = Kelto_Texture_Management::LoadTextureWithConversion("flare_a.dds", 0, 3);
    // With an index of 0, a conversion that merely handed the file's number back would pass the
    // comparison below.
    ASSERT_NE(iFirst, 0);
    Kelto_Chunk_CutsceneTarget* pxTarget = Kelto_Chunk_CutsceneTarget::GetInstance();
    ASSERT_NE(pxTarget, nullptr);
    EXPECT_EQ(pxTarget->ConvertOriginalTextureIndex(0), iFirst);
    EXPECT_EQ(pxTarget->ConvertOriginalTextureIndex(1), iSecond);
    Kelto_Texture_Management::Shutdown();
}

TEST_F(CutsceneLoadingTest, EveryActorKindOfALevelBecomesAnActor)
{
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteCutsceneChunks(s);
        Talmor_LevelData_WriteDamagedCutsceneChunks(s);
    }));
    // The number is checked as well as the three texts, so an assert nobody expects fails the test
    // too.
    EXPECT_EQ(xAsserts.Count(), 3u) << xAsserts.Text();
    EXPECT_TRUE(xAsserts.Has("CurrentActor"));
    EXPECT_TRUE(xAsserts.Has("NextActorIndex<CurrentCutscene->NumberOfActors"));
    EXPECT_TRUE(xAsserts.Has("Unknown event type 99"));
    // The skin's stored file, then the animation's stored file and its search, each failing once.
    const std::string sLoads = xAsserts.DebugOutput();
    // The line break at the end of each text matters: without it, a search for one path would also
    // match a longer path that begins the same way.
    for (const char* sz : {"failed to load Characters\\Hero\n", "failed to load Anims/Wave\n",
                           "failed to load Characters\\Hero\\Anims\\Wave.klt\n",
                           "failed to load Characters\\Hero\\Anims\\Wave.anim\n",
                           "failed to load Cutscenes\\Intro\\Wave.klt\n"})
        EXPECT_NE(sLoads.find(sz), std::string::npos) << sz << sLoads;
    size_t uFailedLoads = 0;
    // Each search starts one character after the last hit, so every occurrence is counted. Five
    // texts found and five failures in total mean that none of them was tried twice.
    for (size_t u = sLoads.find("failed to load"); u != std::string::npos; u = sLoads.find("failed to load", u + 1))
        ++uFailedLoads;
    EXPECT_EQ(uFailedLoads, 5u) << sLoads;

    Kelto_Cutscene* pxAll = Kelto_Cutscene_System::FindCutscene("Cutscene_All");
    ASSERT_NE(nullptr, pxAll);
    ASSERT_EQ(3, pxAll->GetNumberOfActors());
    for (s32 i = 0; i < 3; ++i)
    {
        ASSERT_NE(nullptr, pxAll->GetActor(i));
        // The actors are stored so that their index equals their type: 0 is the camera and 2 the
        // hierarchy, which the casts below rely on.
        EXPECT_EQ(i, pxAll->GetActor(i)->GetType());
        EXPECT_EQ(7u, pxAll->GetActor(i)->GetActorID());
        EXPECT_EQ(2001u, pxAll->GetActor(i)->EntityGuid);
        ASSERT_NE(nullptr, pxAll->GetActor(i)->GetTrack(0));
    }
    EXPECT_STREQ("Camera", pxAll->GetActor(0)->GetActorName());
    EXPECT_TRUE(pxAll->ControlsCamera());
    auto* pxCamera = dynamic_cast<Kelto_ClientCutscene_Actor_Camera*>(pxAll->GetActor(0));
    ASSERT_NE(nullptr, pxCamera);
    EXPECT_STREQ("Target", pxCamera->TargetName.GetString());
    EXPECT_EQ(1.0f, pxCamera->VerticalFOV);
    EXPECT_TRUE(pxCamera->AuthoredShake.IsEnabled());
    EXPECT_EQ(0.125f, pxCamera->AuthoredShake.m_fAmplitudeZ);
    EXPECT_EQ(0x1u, pxCamera->CameraFlags);
    EXPECT_EQ(30.0f, pxCamera->AuthoredYLimit);
    EXPECT_EQ(500.0f, pxCamera->FarPlane);
    EXPECT_EQ(0.25f, pxCamera->GetBlendInTime());
    // Its skin and animation failed to load above, yet the actor is made and keeps every stored
    // value.
    auto* pxHierarchy = dynamic_cast<Kelto_ClientCutscene_Actor_Hierarchy*>(pxAll->GetActor(2));
    ASSERT_NE(nullptr, pxHierarchy);
    EXPECT_STREQ("Hero", pxHierarchy->GetSkinName());
    EXPECT_EQ(1, pxHierarchy->AnimationID);
    EXPECT_EQ(0x40000000, pxHierarchy->AnimationFlags);
    EXPECT_EQ(7, pxHierarchy->AttachmentCount);
    // Both names are kept as hashes, like the template's name in the event test.
    EXPECT_EQ(Kelto_GetHashID("IK"), pxHierarchy->IKTemplateHash);
    EXPECT_EQ(Kelto_GetHashID("Face"), pxHierarchy->FaceSetupHash);
    EXPECT_TRUE(pxHierarchy->IsCollisionsEnabled());
    // 1 is the actor's AnimationID, used as an index into the record's table of file names. A
    // search that found a file would have left another name here.
    EXPECT_STREQ("Anims/Wave", pxAll->GetRecord()->m_xAnimationFileNames.GetName(1)) << "no search found it";

    Kelto_Cutscene* pxDamaged = Kelto_Cutscene_System::FindCutscene("Cutscene_Damaged");
    ASSERT_NE(nullptr, pxDamaged);
    // The refused chunks cost the cutscene neither its place in the system nor the actor that
    // could be made.
    ASSERT_EQ(1, pxDamaged->GetNumberOfActors());
    ASSERT_NE(nullptr, pxDamaged->GetActor(0));
    EXPECT_STREQ("Prop", pxDamaged->GetActor(0)->GetActorName());
}
