/*
 * Checks the points where the game hooks into the engine's cutscene code: its own cutscene class
 * with one extra stored word, and the factory functions the engine asks for cutscenes, actors,
 * attachments and events. Some tests write a chunk file and load it through the whole loader,
 * others call the class or a hook directly. Reports are captured throughout the hook checks,
 * because a null answer is sometimes silent and sometimes reported. The fixture brings up file
 * access, subtitles and the cutscene system in that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_event.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/cutscene/kelto_fmvsubtitles.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "project/talmor/game/independent/cutscene/kelto_project_cutscene.h"
#include "project/talmor/game/independent/cutscene/talmor_cutscene_event_stopreplacing.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_cutscenechunks.h"

namespace
{
class ProjectCutsceneTest : public ::testing::Test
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
        // Shut down in the reverse order of SetUp, so that the cutscene system goes while the
        // layers started before it are still up.
        Kelto_Cutscene_System::Shutdown();
        Kelto_FMVSubtitles::Shutdown();
        Kelto_FileAccess::Shutdown();
    }
    ScratchFolder m_xFolder;
};
} // namespace

// The chunk reports any word left unread or read past its end, so a clean load shows that the
// game's class read exactly its own word, or none.
TEST_F(ProjectCutsceneTest, TheGamesCutsceneReadsItsWordFromVersion22On)
{
    // The versions lie on both sides of two borders: the game's word arrives with 22, and the end
    // message sender is expected from 24 on.
    for (u32 uVersion : {14u, 21u, 22u, 24u})
    {
        SCOPED_TRACE(uVersion);
        // Each version gets a name of its own, since the cutscenes loaded earlier in the loop may
        // still be registered when this one is looked up.
        const std::string sName = "Word" + std::to_string(uVersion);
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_Cutscene c;
            c.uVersion = uVersion;
            c.sName = sName;
            Talmor_LevelData_WriteCutsceneChunk(s, c);
        }));
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        Kelto_Cutscene* px = Kelto_Cutscene_System::FindCutscene(sName.c_str());
        ASSERT_NE(px, nullptr);
        // The loader asked the project for the object, so the engine's plain class must not turn
        // up here.
        EXPECT_NE(dynamic_cast<Talmor_Cutscene*>(px), nullptr);
        // The fields behind the word's place were read in step.
        EXPECT_FLOAT_EQ(px->SoundtrackVolume, 0.75f);
        EXPECT_EQ(px->EndMessageSender, uVersion >= 24 ? 2001u : (u32)Kelto_Cutscene::NO_GUID);
    }
}

TEST_F(ProjectCutsceneTest, TheEngineClassReadsNoWordWhereTheGamesReadsOne)
{
    // Two words, 8 bytes, with one more than the game's class may take. The bytes left over
    // therefore tell the cases apart: 8 when nothing was read, 4 when one word was.
    const u32 auWords[] = {0xAAAAAAAAu, 0xBBBBBBBBu};
    struct Case
    {
        bool bGame;
        u32 uVersion;
        u32 uLeft;
    };
    // Version 21 with the game's class and version 24 with the engine's class show that both the
    // class and the version decide whether the word is read.
    for (const Case& c : {Case{true, 21, 8}, Case{true, 22, 4}, Case{false, 22, 8}, Case{false, 24, 8}})
    {
        SCOPED_TRACE(::testing::Message() << c.bGame << " " << c.uVersion);
        Kelto_Chunk_Memory_Stream xStream((u32)sizeof(auWords), static_cast<const void*>(auWords));
        std::unique_ptr<Kelto_Cutscene> px(c.bGame ? new Talmor_Cutscene("Game") : new Kelto_Cutscene("Engine"));
        EXPECT_TRUE(px->ReadFromChunkStream(xStream, c.uVersion));
        EXPECT_EQ(xStream.GetBytesLeft(), c.uLeft);
    }
}

TEST_F(ProjectCutsceneTest, TheGamesFixedAnswers)
{
    Kelto_TestAssertCapture xAsserts;
    // The angle is given in radians: 46.692 degrees times pi / 180 is about 0.8149. The second
    // check holds the result against a number worked out beforehand, so a slip in the formula
    // would show.
    EXPECT_FLOAT_EQ(Project_GetDefaultCameraFOV(), 46.692f * 3.14159265358979f / 180.0f);
    EXPECT_NEAR(Project_GetDefaultCameraFOV(), 0.814937f, 1e-5f);
    const Kelto_UnicodeChar wszLine[] = {'H', 'i', 0};
    EXPECT_TRUE(Project_ShowSubtitleCharacter(wszLine));
    EXPECT_EQ(Project_GetSubtitleColour(), 0xFFFFFFFFu);
    // No attachment is made for these types, and the count at the end shows that this happens
    // without a report.
    for (s32 iType : {0, 2, 3, 6, 7})
        EXPECT_EQ(Project_CreateCutsceneAttachment(nullptr, iType), nullptr) << iType;
    // The caller owns the returned cutscene, hence the unique_ptr. The name is passed on to the
    // object.
    std::unique_ptr<Kelto_Cutscene> pxMade(Project_CreateCutscene(5, Kelto_String("Any")));
    ASSERT_NE(dynamic_cast<Talmor_Cutscene*>(pxMade.get()), nullptr);
    EXPECT_STREQ(pxMade->Name.GetString(), "Any");
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}

TEST_F(ProjectCutsceneTest, OnlyAServerHierarchyIsReportedAndNoActorIsEverMade)
{
    struct Case
    {
        s32 iType;
        bool bServer;
        bool bReported;
    };
    // The report needs both type 2 and the server side; changing either one gives a silent null.
    for (const Case& c : {Case{2, true, true}, Case{2, false, false}, Case{0, true, false}, Case{1, true, false}})
    {
        SCOPED_TRACE(::testing::Message() << c.iType << " " << c.bServer);
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(Project_CreateCutsceneActorHierarchy(c.iType, c.bServer, nullptr), nullptr);
        EXPECT_EQ(xAsserts.Has("Talmor server cutscenes not supported. Kelto_ServerCutscene_Actor_Hierarchy unfinished at "
                               "time of implementation."),
                  c.bReported)
            << xAsserts.Text();
        // The count rules out a second, different report beside the expected one.
        EXPECT_EQ(xAsserts.Count(), c.bReported ? 1u : 0u);
    }
}

TEST_F(ProjectCutsceneTest, OnlyType1000IsTheGamesAndTheEngineMakesTheRest)
{
    Kelto_Cutscene xCutscene("Owner");
    // Null means that the type is not the game's. The neighbours 999 and 1001 show that 1000 is
    // matched exactly and not as the start of a range.
    for (s32 iType : {0, 1, 13, 33, 999, 1001, -1})
        EXPECT_EQ(Project_CreateCutsceneEvent(iType, &xCutscene), nullptr) << iType;
    std::unique_ptr<Kelto_Cutscene_Event> pxGame(Project_CreateCutsceneEvent(1000, &xCutscene));
    ASSERT_NE(dynamic_cast<Talmor_Cutscene_Event_StopReplacing*>(pxGame.get()), nullptr);
    EXPECT_EQ(pxGame->GetType(), 1000);
    // The event keeps a pointer to its cutscene, so xCutscene is declared first and outlives it.
    EXPECT_EQ(pxGame->m_pxCutscene, &xCutscene);
    // The engine's factory still makes its own kinds behind the game's.
    std::unique_ptr<Kelto_Cutscene_Event> pxMarker(Kelto_Cutscene_Event::Create(13, &xCutscene));
    EXPECT_NE(dynamic_cast<Kelto_Cutscene_Event_Marker*>(pxMarker.get()), nullptr);
}
