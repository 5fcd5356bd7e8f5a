/*
 * Runs the FMV registry and the video element against a scripted player and checks how entries are
 * shared, how many players live and when they end. Register makes or shares an entry, Play creates
 * and opens its player, and Update starts an opened player and destroys one whose heartbeat is too
 * old. Stop and Release end it from the caller's side. The hooks are plain functions that reach
 * the running test through g_pxScriptedPlayers, so that pointer must be set for as long as a
 * player can exist. Time moves when a test steps the clock.
 */
#include "kelto/independent/guimenu/kelto_guimenu_fmv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/fmv/kelto_videototexture.h"
#include "kelto/independent/fmv/kelto_videototexture_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_fmvmanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_elementtestsupport.h"

namespace
{
typedef Kelto_GUIMenu_FMVManager Registry;

// A player whose states the test scripts: the state a new player starts in, and whether
// opening works (an opened player waits in state 3 until played).
struct ScriptedPlayers
{
    // With this default a new player can be opened within the same Play call; tests that need a
    // slower player change it before they call Play.
    s32 iCreatedState = Kelto_VideoToTexture::STATE_READY_TO_OPEN;
    bool bOpenWorks = true;
    u32 uCreated = 0;
    u32 uDestroyed = 0;
    std::vector<std::string> asOpened;
};
// The hooks use it without a null check. SetUp points it at the fixture's record before the hooks
// are put in place.
ScriptedPlayers* g_pxScriptedPlayers = nullptr;

bool ScriptedCreate(Kelto_VideoToTexture* p)
{
    ++g_pxScriptedPlayers->uCreated;
    // The state set here decides whether Play goes on to open the player at once or leaves it
    // waiting.
    p->SetState(g_pxScriptedPlayers->iCreatedState);
    return true;
}
void ScriptedDestroy(Kelto_VideoToTexture*)
{
    ++g_pxScriptedPlayers->uDestroyed;
}
bool ScriptedOpen(Kelto_VideoToTexture* p, const char* szName, const void*, u32, s32, s32)
{
    // Noted before the result is decided, so failed attempts count too; the test of a failed open
    // relies on that. A null name is stored as empty because a std::string cannot be built from
    // null.
    g_pxScriptedPlayers->asOpened.push_back(szName ? szName : "");
    if (!g_pxScriptedPlayers->bOpenWorks)
        return false;
    p->SetFileName(szName);
    // Opening does not start playback. The player waits in this state until the registry's Update
    // calls the play hook.
    p->SetState(Kelto_VideoToTexture::STATE_OPENED);
    return true;
}
bool ScriptedPlay(Kelto_VideoToTexture* p)
{
    p->SetState(Kelto_VideoToTexture::STATE_PLAYING);
    return true;
}
bool ScriptedTrue(Kelto_VideoToTexture*)
{
    return true;
}
bool ScriptedSeek(Kelto_VideoToTexture*, f32)
{
    return true;
}
void ScriptedNothing(Kelto_VideoToTexture*)
{
}
f32 ScriptedZero(Kelto_VideoToTexture*)
{
    return 0.0f;
}
void ScriptedLevels(Kelto_VideoToTexture*, f32* a, f32* b)
{
    *a = 0.0f;
    *b = 0.0f;
}
// Filled by position, so the order must follow the fields of the struct. Many hooks share a
// signature, and two of them swapped would still compile.
const Kelto_VideoToTexture_PlatformHooks g_xScriptedPlayerHooks = {
    &ScriptedCreate,  &ScriptedDestroy, &ScriptedOpen,    &ScriptedPlay,    &ScriptedTrue,
    &ScriptedSeek,    &ScriptedSeek,    &ScriptedNothing, &ScriptedNothing, &ScriptedNothing,
    &ScriptedZero,    &ScriptedNothing, &ScriptedNothing, &ScriptedZero,    &ScriptedLevels,
};

// False covers two situations, an entry without a player and no entry at all. Tests that need to
// tell them apart also ask Find.
bool FMVEntryHasPlayer(s32 iHandle)
{
    const Registry::Entry* px = Registry::Find(iHandle);
    return px && px->pxVideo;
}
} // namespace

class GUIMenuFMVTest : public GUIMenuConsoleTest
{
protected:
    void SetUp() override
    {
        GUIMenuConsoleTest::SetUp();
        m_pxClock = std::make_unique<Kelto_TestClock>();
        g_pxScriptedPlayers = &m_xPlayers;
        Kelto_VideoToTexture_System::SetPlatformHooks(&g_xScriptedPlayerHooks);
        // Entries are static and may remain from earlier code; cleared here, each test starts with
        // none.
        Registry::Clear();
    }
    void TearDown() override
    {
        // Comes first because clearing can destroy a live player, and ScriptedDestroy writes
        // through g_pxScriptedPlayers. With the pointer already null that write would crash.
        Registry::Clear();
        Kelto_VideoToTexture_System::SetPlatformHooks(nullptr);
        g_pxScriptedPlayers = nullptr;
        m_pxClock.reset();
        GUIMenuConsoleTest::TearDown();
    }

    // Ends a frame and services the registry, as the GUI update does.
    void Frame(u32 uFrames = 1)
    {
        for (u32 u = 0; u < uFrames; ++u)
        {
            // The clock moves before the registry is serviced, so Update sees the new frame number
            // when it works out the age of a heartbeat.
            m_pxClock->StepFrames(1);
            Registry::Update();
        }
    }

    ScriptedPlayers m_xPlayers;
    std::unique_ptr<Kelto_TestClock> m_pxClock;
};

TEST_F(GUIMenuFMVTest, EqualRequestsShareAnEntryUntilTheLastHolderReleasesIt)
{
    // All six arguments form the identity of a request. The second equal call adds no entry but
    // raises the registration count to 2.
    s32 iFirst = Registry::Register("Intro", 5, 0, true, false, false);
    s32 iSecond = Registry::Register("Intro", 5, 0, true, false, false);
    EXPECT_GT(iFirst, 0);
    EXPECT_EQ(iSecond, iFirst);
    ASSERT_NE(Registry::Find(iFirst), nullptr);
    EXPECT_EQ(Registry::Find(iFirst)->iRegistrationCount, 2);
    EXPECT_EQ(Registry::GetEntryCount(), 1u);

    // Any differing field is a request of its own; handles count up.
    struct Case
    {
        const char* szName;
        s32 iTexture;
        u32 uTrack;
        bool bAudio, bLooped, bThird;
        u32 uFlags;
    };
    // Each row differs from the first request in one argument. The audio flag works in reverse:
    // asking for audio gives 0, refusing it sets FLAG_AUDIO_OFF.
    const Case axCases[] = {
        {"Outro", 5, 0, true, false, false, 0},
        {"Intro", 6, 0, true, false, false, 0},
        {"Intro", 5, 1, true, false, false, 0},
        {"Intro", 5, 0, false, false, false, Registry::FLAG_AUDIO_OFF},
        {"Intro", 5, 0, true, true, false, Registry::FLAG_LOOPED},
        {"Intro", 5, 0, true, false, true, Registry::FLAG_THIRD_OPTION},
    };
    s32 iPrevious = iFirst;
    for (const Case& c : axCases)
    {
        const s32 i = Registry::Register(c.szName, c.iTexture, c.uTrack, c.bAudio, c.bLooped, c.bThird);
        EXPECT_EQ(i, iPrevious + 1) << c.szName;
        ASSERT_NE(Registry::Find(i), nullptr);
        EXPECT_EQ(Registry::Find(i)->uFlags, c.uFlags);
        iPrevious = i;
    }
    // The shared first entry and the six variants.
    EXPECT_EQ(Registry::GetEntryCount(), 7u);

    // Release takes its argument by reference and sets it to -1. The count falls from 2 to 1 and
    // iFirst, a variable of its own, still holds the valid handle.
    Registry::Release(iSecond);
    EXPECT_EQ(iSecond, -1);
    ASSERT_NE(Registry::Find(iFirst), nullptr);
    EXPECT_EQ(Registry::Find(iFirst)->iRegistrationCount, 1);
    // A copy of the number, since the next Release overwrites iFirst and the entry could no longer
    // be looked up.
    const s32 iKept = iFirst;
    Registry::Release(iFirst);
    EXPECT_EQ(Registry::Find(iKept), nullptr);

    // An unknown handle is left as it is by Release, while Validate sets it to -1. Callers that
    // want a stale handle reset must use Validate.
    s32 iUnknown = 9999;
    Registry::Release(iUnknown);
    EXPECT_EQ(iUnknown, 9999);
    EXPECT_FALSE(Registry::Validate(iUnknown));
    EXPECT_EQ(iUnknown, -1);
}

// Both requests name the same video but different textures, so they are two entries competing for
// the one player allowed to live.
TEST_F(GUIMenuFMVTest, OneVideoLivesAtATimeAndAReadyPlayerIsOpened)
{
    const s32 iFirst = Registry::Register("Intro", 5, 2, true, true, false);
    const s32 iOther = Registry::Register("Intro", 6, 2, true, true, false);
    EXPECT_TRUE(Registry::Play(iFirst));
    ASSERT_EQ(m_xPlayers.asOpened.size(), 1u);
    EXPECT_EQ(m_xPlayers.asOpened[0], "Intro");
    EXPECT_EQ(Registry::Find(iFirst)->pxVideo->GetOptionFlags(), Registry::FLAG_LOOPED);
    EXPECT_EQ(Registry::Find(iFirst)->pxVideo->GetAudioTrack(), 2);
    EXPECT_EQ(Registry::Find(iFirst)->iPlayCount, 1);
    EXPECT_EQ(Registry::GetLiveCount(), 1u);

    // Refused before a player is made: the entry stays without one and the create hook has still
    // run once in all.
    EXPECT_FALSE(Registry::Play(iOther));
    EXPECT_FALSE(FMVEntryHasPlayer(iOther));
    EXPECT_EQ(m_xPlayers.uCreated, 1u);

    // The registry plays an opened player; stopping the last start destroys it.
    EXPECT_FALSE(Registry::IsPlaying(iFirst));
    // Play left the player opened but not playing; this frame's Update moves it on, and from then
    // on IsPlaying answers true.
    Frame();
    EXPECT_TRUE(Registry::IsPlaying(iFirst));
    // One start was counted, so one Stop brings the count to 0 and the player goes, which frees
    // the place for iOther below.
    Registry::Stop(iFirst);
    EXPECT_FALSE(FMVEntryHasPlayer(iFirst));
    EXPECT_EQ(Registry::GetLiveCount(), 0u);
    EXPECT_TRUE(Registry::Play(iOther));
}

// A player that is not ready yet still takes the one live place. The first Play creates it but
// answers false and counts nothing; the second answers true and counts 1, although no open has
// been tried.
TEST_F(GUIMenuFMVTest, APlayerNotYetReadyCountsItsSecondStartWithoutOpening)
{
    m_xPlayers.iCreatedState = Kelto_VideoToTexture::STATE_CREATED;
    const s32 i = Registry::Register("Intro", 5, 0, true, false, false);
    EXPECT_FALSE(Registry::Play(i));
    EXPECT_TRUE(FMVEntryHasPlayer(i));
    EXPECT_EQ(Registry::GetLiveCount(), 1u);
    EXPECT_EQ(Registry::Find(i)->iPlayCount, 0);
    EXPECT_TRUE(Registry::Play(i));
    EXPECT_EQ(Registry::Find(i)->iPlayCount, 1);
    EXPECT_TRUE(m_xPlayers.asOpened.empty());
}

TEST_F(GUIMenuFMVTest, AFailedOpenMarksTheEntryAndIsNeverTriedAgain)
{
    m_xPlayers.bOpenWorks = false;
    const s32 i = Registry::Register("Broken", 5, 0, true, false, false);
    EXPECT_FALSE(Registry::Play(i));
    EXPECT_TRUE(Registry::Find(i)->bFailed);
    EXPECT_FALSE(FMVEntryHasPlayer(i));
    EXPECT_EQ(Registry::GetLiveCount(), 0u);
    // Opening would work from here on, so the second refusal must come from the mark on the entry:
    // neither a create nor an open is attempted again.
    m_xPlayers.bOpenWorks = true;
    EXPECT_FALSE(Registry::Play(i));
    EXPECT_EQ(m_xPlayers.uCreated, 1u);
    EXPECT_EQ(m_xPlayers.asOpened.size(), 1u);
}

// The limit is an age above four frames. After Play, four frames leave the player alive; the
// heartbeat then starts the count anew, four more frames are still within it, and the fifth
// destroys the player.
TEST_F(GUIMenuFMVTest, APlayerWithoutAHeartbeatForMoreThanFourFramesIsDestroyed)
{
    const s32 i = Registry::Register("Intro", 5, 0, true, false, false);
    ASSERT_TRUE(Registry::Play(i));
    Frame(4);
    EXPECT_TRUE(FMVEntryHasPlayer(i));
    Registry::Heartbeat(i);
    Frame(4);
    EXPECT_TRUE(FMVEntryHasPlayer(i));
    Frame();
    EXPECT_FALSE(FMVEntryHasPlayer(i));
    // The timeout also clears the play count, so a start that was never stopped does not linger in
    // the entry.
    EXPECT_EQ(Registry::Find(i)->iPlayCount, 0);
    EXPECT_EQ(Registry::GetLiveCount(), 0u);
    EXPECT_EQ(m_xPlayers.uDestroyed, 1u);
}

TEST_F(GUIMenuFMVTest, TheDebugTableListsEachEntryGreenWhileItHasAPlayer)
{
    // The debug text is shared, so it is emptied first; otherwise the block count and the indices
    // checked below would include older lines.
    Kelto_DebugText_Reset();
    const s32 iLive = Registry::Register("Intro", 5, 0, true, false, false);
    Registry::Register("Outro", 7, 0, true, false, false);
    ASSERT_TRUE(Registry::Play(iLive));
    // Read without a clock step since Play, so it equals both the heartbeat and the start frame
    // that the table prints.
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    // Column and row of the first line go in and the next free row comes back: three heading lines
    // and two entries from row 10 fill rows 10 to 14, giving 15.
    EXPECT_EQ(Registry::DebugRender(2, 10), 15);
    ASSERT_EQ(Kelto_DebugText_GetNumBlocks(), 5u);
    char acLive[128];
    std::snprintf(acLive, sizeof(acLive), "%-30s %-7d %-5d %-5d %-6d %-7d (Yes)", "Intro", 5, 1, 1, (s32)uFrame, (s32)uFrame);
    char acIdle[128];
    std::snprintf(acIdle, sizeof(acIdle), "%-30s %-7d %-5d %-5d %-6d %-7d", "Outro", 7, 1, 0, 0, 0);
    const struct
    {
        const char* szText;
        u32 uColour;
    } axLines[] = {
        {"FMV", 0xFFFFFFFFu},
        {"                               Texture Reg   Play  Heart  Frame", 0xFFFFFFFFu},
        {"FMV Name                       Index   Count Count Beat   Started Playing", 0xFFFFFFFFu},
        {acLive, 0xFF00FF00u},
        {acIdle, 0xFFFFFFFFu},
    };
    for (u32 u = 0; u < 5; ++u)
    {
        const Kelto_DebugText_Block* px = Kelto_DebugText_GetBlock(u);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->iColumn, 2);
        EXPECT_EQ(px->iRow, 10 + static_cast<int>(u));
        EXPECT_STREQ(px->szText, axLines[u].szText);
        EXPECT_EQ(px->uARGB, axLines[u].uColour) << u;
    }
    Kelto_DebugText_Reset();
}

TEST_F(GUIMenuFMVTest, AVideoElementPlaysWhileItsPageShowsItAndStopsWhenHidden)
{
    Kelto_GUIMenu_Element_FMV xElement;
    // The texture index is set before the video because the element registers under it. In the
    // other order there would be no index to register with, as xNoTexture shows at the end of this
    // test.
    xElement.SetTextureIndex(5);
    xElement.SetVideo("Intro", 0, true, true, false);
    const s32 iHandle = xElement.GetRegistryHandle();
    ASSERT_NE(iHandle, -1);

    // Not requested: nothing starts.
    xElement.Update(0.02f);
    EXPECT_FALSE(xElement.IsVideoPlaying());

    // The page's init message is what asks for playback. The request is taken up by the next
    // Update, so the message alone starts nothing that this test could see.
    Kelto_Message_GUIMenu_Notify xInit = {};
    xInit.uType = Kelto_GUIMenu_Element_Base::NOTIFY_MENU_PAGE_INIT;
    EXPECT_TRUE(xElement.HandleNotify(&xInit));
    xElement.Update(0.02f);
    EXPECT_TRUE(xElement.IsVideoPlaying());
    EXPECT_TRUE(FMVEntryHasPlayer(iHandle));

    // Drawn every frame, it keeps its player well past four frames.
    for (u32 u = 0; u < 8; ++u)
    {
        Frame();
        xElement.Update(0.02f);
        xElement.Render(0x2, xElement.GetScreenRect());
    }
    EXPECT_TRUE(FMVEntryHasPlayer(iHandle));

    // Hiding takes effect in Update too. The element held the one start of its entry, so stopping
    // it destroys the player as well.
    xElement.SetFlag(Kelto_GUIMenu_Root::FLAG_HIDDEN, true);
    xElement.Update(0.02f);
    EXPECT_FALSE(xElement.IsVideoPlaying());
    EXPECT_FALSE(FMVEntryHasPlayer(iHandle));

    // A copy takes the video request; without a texture of its own it stays unregistered.
    Kelto_GUIMenu_Element_FMV xCopy;
    xCopy.Copy(&xElement);
    EXPECT_STREQ(xCopy.GetVideoName().GetString(), "Intro");
    EXPECT_EQ(xCopy.GetRegistryHandle(), -1);
    // Still 1, so the copy neither registered the video nor shares the holder's claim on the
    // entry.
    EXPECT_EQ(Registry::Find(iHandle)->iRegistrationCount, 1);

    // Destroying a playing element releases its entry with its player.
    auto pxOther = std::make_unique<Kelto_GUIMenu_Element_FMV>();
    pxOther->SetTextureIndex(8);
    pxOther->SetVideo("Other", 0, true, false, false);
    const s32 iOther = pxOther->GetRegistryHandle();
    pxOther->OnMenuPageInit(nullptr);
    pxOther->Update(0.02f);
    EXPECT_TRUE(FMVEntryHasPlayer(iOther));
    // Taken just before the element goes, so the check below counts the destruction caused by that
    // alone.
    const u32 uDestroyed = m_xPlayers.uDestroyed;
    pxOther.reset();
    EXPECT_EQ(Registry::Find(iOther), nullptr);
    EXPECT_EQ(m_xPlayers.uDestroyed, uDestroyed + 1);

    // Without a texture index an element never registers.
    Kelto_GUIMenu_Element_FMV xNoTexture;
    xNoTexture.SetVideo("Intro", 0, true, true, false);
    EXPECT_EQ(xNoTexture.GetRegistryHandle(), -1);
}

// Reads the same video block in versions 0 and 1. They differ by one byte, the third option, which
// version 1 adds after the audio and loop bytes.
TEST_F(GUIMenuFMVTest, AVideoBlockIsReadThroughTheFactory)
{
    Kelto_Texture_Management::Initialise();
    for (u32 uVersion : {0u, 1u})
    {
        Kelto_TestGUIRootFields xRoot;
        xRoot.szName = "Video";
        Kelto_TestBytes x = Kelto_TestGUIObjectHeader(KELTO_GUIMENU_TYPEID_ELEMENT_FMV, uVersion);
        x.Bytes(Kelto_TestGUIElementHead(xRoot).Get());
        // Two UV corners come first, so the third float, 0.9, is the x of UV 1. The texture name,
        // the rotation and the video name are read back in that order.
        x.F32(0.1f).F32(0.2f).F32(0.9f).F32(0.8f).U32(0).String("VideoTarget").F32(0.5f).String("Intro");
        x.U32(3).U8(0).U8(1);
        if (uVersion >= 1)
            x.U8(1);
        x.U32(0);
        Kelto_TestGUIObject xPage(KELTO_GUIMENU_TYPEID_MENUPAGE, "Page");
        ASSERT_TRUE(Kelto_TestGUIRead(Kelto_TestBytes().U32(1).Bytes(x.Get()), [&](Kelto_Chunk_Stream& s) {
            return Kelto_GUIMenu_Factory::ReadContainerParts(s, &xPage);
        })) << uVersion;
        ASSERT_EQ(xPage.GetContainerPartCount(), 1u);
        const Kelto_GUIMenu_Element_FMV* px = static_cast<const Kelto_GUIMenu_Element_FMV*>(xPage.GetContainerPart(0));
        // The cast above checks nothing, so the type is confirmed before a member of the video
        // element is used.
        ASSERT_EQ(px->GetType(), KELTO_GUIMENU_TYPEID_ELEMENT_FMV);
        EXPECT_STREQ(px->GetVideoName().GetString(), "Intro");
        EXPECT_FLOAT_EQ(px->GetUV(1).x, 0.9f);
        EXPECT_FLOAT_EQ(px->GetRotation(), 0.5f);
        // Without a texture index the element has no registry entry to look at, so these checks
        // apply when the texture was found.
        if (px->GetTextureIndex() != -1)
        {
            const Registry::Entry* pxEntry = Registry::Find(px->GetRegistryHandle());
            ASSERT_NE(pxEntry, nullptr);
            EXPECT_EQ(pxEntry->uAudioTrack, 3u);
            // The audio byte is 0 and the loop byte 1, which gives FLAG_AUDIO_OFF together with
            // FLAG_LOOPED. Version 0 lacks the third byte, and its flag must then stay clear.
            EXPECT_EQ(pxEntry->uFlags, Registry::FLAG_AUDIO_OFF | Registry::FLAG_LOOPED |
                                           (uVersion >= 1 ? Registry::FLAG_THIRD_OPTION : 0u));
        }
    }
    Kelto_Texture_Management::Shutdown();
}

// Resetting the GUI system must destroy a live player as well as drop its entry, which is why the
// destroy count is checked next to the entry count.
TEST_F(GUIMenuFMVTest, TheGUIResetAndTheLevelResetStepClearTheRegistry)
{
    const s32 i = Registry::Register("Intro", 5, 0, true, false, false);
    ASSERT_TRUE(Registry::Play(i));
    Kelto_GUIMenu_System::Reset();
    EXPECT_EQ(Registry::GetEntryCount(), 0u);
    EXPECT_EQ(Registry::GetLiveCount(), 0u);
    EXPECT_EQ(m_xPlayers.uDestroyed, 1u);

    // The GUI update services the registry: a player nobody draws goes after four frames.
    const s32 iAgain = Registry::Register("Intro", 5, 0, true, false, false);
    ASSERT_TRUE(Registry::Play(iAgain));
    // Steps the clock and calls the GUI's own Update in place of Frame, so the registry is reached
    // through the system. Five steps are needed because an age of four is still allowed.
    for (u32 u = 0; u < 5; ++u)
    {
        m_pxClock->StepFrames(1);
        Kelto_GUIMenu_System::Update(0.02f);
    }
    EXPECT_FALSE(FMVEntryHasPlayer(iAgain));
}
