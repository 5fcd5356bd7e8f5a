/*
 * Tests an entity that shows a skinned model and plays one animation from a list. The client half
 * works through an installed services object: the first tests install a fake that records the
 * calls, the later ones the engine's own over real skins, animations and camera. Objects are read
 * from chunks built by Write, gain their animation instance in an active Update, and are then
 * stepped, paused and rendered. The services are shared by all objects, so the fixtures destroy
 * the objects before they take the services away.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/animation/kelto_animpreviewobject_engineservices.h"
#include "kelto/independent/entity/animation/kelto_cliententity_animpreviewobject.h"
#include "kelto/independent/entity/animation/kelto_serverentity_animpreviewobject.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/network/kelto_message.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
const u32 PREVIEW = 7300;

struct Started
{
    u32 uFlags;
    u32 uPriority;
    u32 uHash;
    f32 fTweenIn;
};

// Records what the entity asks of its instance. The destructor counts into an integer owned by
// FakeServices, so the services have to outlive every instance they made.
struct FakeAnimation : Kelto_AnimPreviewObject_Animation
{
    explicit FakeAnimation(u32 uSkin, int* piDestroyed) : m_uSkin(uSkin), m_piDestroyed(piDestroyed) {}
    ~FakeAnimation() override { ++*m_piDestroyed; }
    void SetSkin(u32 uSkinHash, u32 uSlot) override { m_axSkins.push_back({uSkinHash, uSlot}); }
    u32 AddAnimation(u32 uFlags, u32 uPriority, u32 uAnimHash, f32 fTweenIn) override
    {
        m_axStarted.push_back({uFlags, uPriority, uAnimHash, fTweenIn});
        // The size is read after the push, so ids run from 1001 upwards and tell which start they
        // belong to: the sixth start is 1006. Zero is never handed out and can mean that there is
        // no controller.
        return 1000 + (u32)m_axStarted.size();
    }
    void Play(u32 uControllerHashID) override { m_auPlayed.push_back(uControllerHashID); }
    bool GetParametricTimer(u32 uControllerHashID, f32& rfTimer) override
    {
        // A fixed value that shows in labels as 0.250. It is written even for id 0, where the
        // return value says that it does not count.
        rfTimer = 0.25f;
        return uControllerHashID != 0;
    }
    void SetPositionAndOrientation(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3&) override { m_xAt = xPosition; }
    void UpdateAndPlaySounds(f32 fTimeStep, bool bSounds) override
    {
        m_afSteps.push_back(fTimeStep);
        EXPECT_TRUE(bSounds);
    }
    void Render() override { ++m_iRendered; }
    void RequestTextures() override {}
    void GetBoundingBox(Kelto_Bounding_Box&) override {}

    u32 m_uSkin;
    int* m_piDestroyed;
    std::vector<std::pair<u32, u32>> m_axSkins;
    std::vector<Started> m_axStarted;
    std::vector<u32> m_auPlayed;
    std::vector<f32> m_afSteps;
    Kelto_Vector_3 m_xAt = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    int m_iRendered = 0;
};

// Plays the engine for the entity. Public members set the answers, such as a refusal, a skin box,
// a camera or a screen point, and others collect the requests for the tests to compare.
struct FakeServices : Kelto_AnimPreviewObject_Services
{
    Kelto_AnimPreviewObject_Animation* CreateAnimation(u32 uSkinHash) override
    {
        // The refusal comes before the recording, so m_auCreatedFor lists just the instances that
        // were really made.
        if (m_bRefuse)
            return nullptr;
        m_auCreatedFor.push_back(uSkinHash);
        // The caller takes over the instance; the tests see it destroyed together with its entity.
        return new FakeAnimation(uSkinHash, &m_iDestroyed);
    }
    bool FindHierarchyAnimName(u32 uAnimHash, Kelto_String& rxName) override
    {
        auto it = m_xAnims.find(uAnimHash);
        if (it == m_xAnims.end())
            return false;
        rxName = it->second.c_str();
        return true;
    }
    bool GetSkinBoundingBox(u32 uSkinHash, Kelto_Bounding_Box& rxBox) override
    {
        if (uSkinHash != m_uSkinWithBox)
            return false;
        rxBox = m_xSkinBox;
        return true;
    }
    bool GetCameraPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_xCamera;
        return true;
    }
    bool ProjectToScreen(const Kelto_Vector_3& xPoint, Kelto_Vector_3& rxScreen) override
    {
        // Keeps the world point asked about, then answers with a preset screen point whatever the
        // input. The default, (0.5, 0.5, 1), is one at which the label is drawn.
        m_axProjected.push_back(xPoint);
        rxScreen = m_xScreen;
        return true;
    }
    void PrintLabel(f32, f32, const char* szFirst, const char* szSecond) override
    {
        // Joins both lines with a bar, the form the fixture's Label helper uses, so drawn and
        // formatted labels compare directly.
        m_asLabels.push_back(std::string(szFirst) + "|" + szSecond);
    }

    bool m_bRefuse = false;
    // A hash no test uses, so no skin has a box until a test names one.
    u32 m_uSkinWithBox = 0xFFFFFFFFu;
    Kelto_Bounding_Box m_xSkinBox;
    std::vector<Kelto_Vector_3> m_axProjected;
    Kelto_Vector_3 m_xScreen = Kelto_Vector_3(0.5f, 0.5f, 1.0f);
    std::vector<u32> m_auCreatedFor;
    int m_iDestroyed = 0;
    std::map<u32, std::string> m_xAnims;
    Kelto_Vector_3 m_xCamera = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    std::vector<std::string> m_asLabels;
};

// Describes a chunk for Write. As it stands it gives a version 3 chunk of an active object at the
// origin without names or skins; members the chosen version has no place for are ignored.
struct Chunk
{
    u32 uVersion = 3;
    bool bActive = true;
    Kelto_Vector_3 xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 uSkin = 0;
    std::vector<u32> auAnimHashes;
    std::vector<std::string> asNames;
    std::vector<u32> auSkins;
    u32 uNamesListVersion = 1;
};

// Lays out a chunk the way each version has it. Up to version 2 a single skin hash follows the
// server part; from version 3 a list of skins closes the chunk instead. Version 0 has no
// animations, version 1 lists them by hash, and later ones by name.
std::vector<u8> Write(const Chunk& x)
{
    return Bytes([&](Kelto_Chunk_Stream& s) {
        s << x.uVersion;
        ServerEntityPart(s, x.bActive, false);
        if (x.uVersion < 3)
            s << x.uSkin;
        s << x.xPosition << Kelto_Matrix_3x3(Kelto_Maths::IdentityMatrix3x3);
        if (x.uVersion == 1)
        {
            s << 1u << (u32)x.auAnimHashes.size();
            for (u32 u : x.auAnimHashes)
                s << u;
        }
        if (x.uVersion >= 2)
        {
            s << x.uNamesListVersion << (u32)x.asNames.size();
            // With any other list version the names are left out but the count stays. The reader
            // is expected to give up the list after the count, and stray names here would then be
            // taken for the skin list.
            if (x.uNamesListVersion == 1)
                for (const std::string& sName : x.asNames)
                    s << Kelto_String(sName.c_str());
        }
        if (x.uVersion >= 3)
        {
            s << 1u << (u32)x.auSkins.size();
            for (u32 u : x.auSkins)
                s << u;
        }
    });
}

class AnimPreviewObjectTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        Kelto_AnimPreviewObject_Services::Install(&m_xServices);
    }
    void TearDown() override
    {
        // The objects go while the services are still installed and their counters alive. Each is
        // shut down before it is deleted.
        for (Kelto_ClientEntity_AnimPreviewObject* px : m_apx)
        {
            px->PreDestructionShutdown();
            delete px;
        }
        Kelto_AnimPreviewObject_Services::Install(nullptr);
        TriggerFixture::TearDown();
    }
    Kelto_ClientEntity_AnimPreviewObject* Make(const Chunk& x)
    {
        const std::vector<u8> auc = Write(x);
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        Kelto_ClientEntity_AnimPreviewObject* px = static_cast<Kelto_ClientEntity_AnimPreviewObject*>(
            Kelto_ClientEntity_AnimPreviewObject::CreateFromChunk(PREVIEW + (u32)m_apx.size(), xStream));
        // Every chunk made through here must be read to its last byte, those with a bad list or an
        // unknown version included. The guid below grows with m_apx, which keeps objects within
        // one test apart.
        EXPECT_EQ(xStream.GetBytesLeft(), 0u);
        m_apx.push_back(px);
        return px;
    }
    static FakeAnimation& Anim(Kelto_ClientEntity_AnimPreviewObject* px)
    {
        // The cast holds because FakeServices makes every instance in these tests. There must be
        // an instance, so this is called only after an Update that created one.
        return *static_cast<FakeAnimation*>(px->GetAnimation());
    }
    static std::string Label(Kelto_ClientEntity_AnimPreviewObject* px)
    {
        char acAnim[Kelto_ClientEntity_AnimPreviewObject::LABEL_LINE_SIZE];
        char acTimer[Kelto_ClientEntity_AnimPreviewObject::LABEL_LINE_SIZE];
        px->FormatLabel(acAnim, acTimer);
        return std::string(acAnim) + "|" + acTimer;
    }

    FakeServices m_xServices;
    std::vector<Kelto_ClientEntity_AnimPreviewObject*> m_apx;
};

TEST_F(AnimPreviewObjectTest, AVersionZeroObjectStartsTheUnknownAnimationOnItsSkin)
{
    Chunk x;
    x.uVersion = 0;
    x.uSkin = 44;
    Kelto_ClientEntity_AnimPreviewObject* px = Make(x);
    // The one skin of an old chunk goes into slot 0, and the list is filled up with zeros to three
    // slots.
    EXPECT_EQ(px->GetData().m_xSkinHashes, (std::vector<u32>{44, 0, 0}));
    EXPECT_EQ(Label(px), "Anim: *UNKNOWN*|Timer: 0.000");
    px->Update();
    ASSERT_NE(px->GetAnimation(), nullptr);
    EXPECT_EQ(m_xServices.m_auCreatedFor, (std::vector<u32>{44}));
    FakeAnimation& rx = Anim(px);
    // The skin in slot 0 was given when the instance was created, so just slots 1 and 2 are set,
    // here with the empty hash 0.
    EXPECT_EQ(rx.m_axSkins, (std::vector<std::pair<u32, u32>>{{0, 1}, {0, 2}}));
    ASSERT_EQ(rx.m_axStarted.size(), 1u);
    EXPECT_EQ(rx.m_axStarted[0].uFlags, 0x10001u);
    EXPECT_EQ(rx.m_axStarted[0].uPriority, 0u);
    EXPECT_EQ(rx.m_axStarted[0].uHash, 0u);
    EXPECT_EQ(rx.m_axStarted[0].fTweenIn, 0.0f);
    EXPECT_EQ(rx.m_auPlayed, (std::vector<u32>{1001}));
    EXPECT_EQ(px->GetControllerHashID(), 1001u);
    EXPECT_EQ(Label(px), "Anim: *UNKNOWN*|Timer: 0.250");
    // The instance goes with the entity.
    m_apx.clear();
    px->PreDestructionShutdown();
    delete px;
    EXPECT_EQ(m_xServices.m_iDestroyed, 1);
}

TEST_F(AnimPreviewObjectTest, NextAndPreviousWrapAndTweenTheNewAnimationIn)
{
    Chunk x;
    x.asNames = {"a", "b", "c"};
    x.auSkins = {7, 8, 9};
    Kelto_ClientEntity_AnimPreviewObject* px = Make(x);
    px->Update();
    FakeAnimation& rx = Anim(px);
    EXPECT_EQ(rx.m_axSkins, (std::vector<std::pair<u32, u32>>{{8, 1}, {9, 2}}));
    // Starting from index 0 of three names, going forward past 2 wraps to 0, and going back from 0
    // wraps to 2.
    const struct
    {
        bool bNext;
        u32 uIndex;
        const char* szName;
    } axSteps[] = {{true, 1, "b"}, {true, 2, "c"}, {true, 0, "a"}, {false, 2, "c"}, {false, 1, "b"}};
    for (const auto& xStep : axSteps)
    {
        xStep.bNext ? px->NextAnimation() : px->PreviousAnimation();
        EXPECT_EQ(px->GetCurrentAnimation(), xStep.uIndex);
        ASSERT_FALSE(rx.m_axStarted.empty());
        EXPECT_EQ(rx.m_axStarted.back().uHash, (u32)Kelto_GetHashID(xStep.szName));
        // The animation begun by the first Update had a tween of 0; each one chosen by a step
        // fades in over 0.1.
        EXPECT_FLOAT_EQ(rx.m_axStarted.back().fTweenIn, 0.1f);
        EXPECT_EQ(px->GetControllerHashID(), 1000u + (u32)rx.m_axStarted.size());
        EXPECT_EQ(Label(px), std::string("Anim: ") + xStep.szName + "|Timer: 0.250");
    }
    // One start from Update and one for each of the five steps.
    EXPECT_EQ(rx.m_axStarted.size(), 6u);
}

TEST_F(AnimPreviewObjectTest, ControlsDoNothingWithoutNamesOrWithoutAnInstance)
{
    Chunk x;
    Kelto_ClientEntity_AnimPreviewObject* px = Make(x);
    // No Update has run yet, so there is no instance, and stepping must not create one.
    px->NextAnimation();
    EXPECT_EQ(px->GetAnimation(), nullptr);
    px->Update();
    // Now there is an instance but the list of names is empty. Stepping must leave the index at 0
    // and start nothing beside the unknown animation already begun.
    px->NextAnimation();
    px->PreviousAnimation();
    EXPECT_EQ(px->GetCurrentAnimation(), 0u);
    EXPECT_EQ(Anim(px).m_axStarted.size(), 1u);

    // An instance that cannot be made is tried again on the next active frame.
    m_xServices.m_bRefuse = true;
    Chunk xOther;
    xOther.asNames = {"a"};
    Kelto_ClientEntity_AnimPreviewObject* pxOther = Make(xOther);
    pxOther->Update();
    EXPECT_EQ(pxOther->GetAnimation(), nullptr);
    m_xServices.m_bRefuse = false;
    // Nothing from the failed attempt stands in the way: the next Update asks again and gets its
    // instance.
    pxOther->Update();
    EXPECT_NE(pxOther->GetAnimation(), nullptr);
}

TEST_F(AnimPreviewObjectTest, PausedObjectsAdvanceByNothingAndInactiveOnesAreLeftAlone)
{
    Chunk x;
    x.xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    Kelto_ClientEntity_AnimPreviewObject* px = Make(x);
    px->Update();
    px->TogglePause();
    px->Update();
    px->TogglePause();
    px->Update();
    // A running object passes -1 instead of a time step; the engine tests show that the model then
    // advances with the frame clock. A paused one still updates, but with a step of 0.
    EXPECT_EQ(Anim(px).m_afSteps, (std::vector<f32>{-1.0f, 0.0f, -1.0f}));
    EXPECT_FLOAT_EQ(Anim(px).m_xAt.z, 3.0f);

    Chunk xInactive;
    xInactive.bActive = false;
    Kelto_ClientEntity_AnimPreviewObject* pxInactive = Make(xInactive);
    // The first Update of an active object creates the instance, so its absence shows that the
    // inactive one was passed over.
    pxInactive->Update();
    EXPECT_EQ(pxInactive->GetAnimation(), nullptr);
}

TEST_F(AnimPreviewObjectTest, TheNearestObjectWithinEightMetresTakesTheLabel)
{
    Chunk xNear;
    xNear.asNames = {"near"};
    xNear.xPosition = Kelto_Vector_3(3.0f, 0.0f, 0.0f);
    Chunk xFar;
    xFar.asNames = {"far"};
    xFar.xPosition = Kelto_Vector_3(0.0f, 0.0f, 5.0f);
    // The farther object is made and updated first, so the order of creation cannot be what picks
    // the nearer one. From the origin they are 5 and 3 away, both within 8.
    Kelto_ClientEntity_AnimPreviewObject* pxFar = Make(xFar);
    Kelto_ClientEntity_AnimPreviewObject* pxNear = Make(xNear);
    pxFar->Update();
    pxNear->Update();
    EXPECT_EQ(Kelto_ClientEntity_AnimPreviewObject::FindNearest(8.0f), pxNear);
    // Both models are drawn, but only the nearest object adds its label.
    pxFar->Render();
    pxNear->Render();
    EXPECT_EQ(m_xServices.m_asLabels, (std::vector<std::string>{"Anim: near|Timer: 0.250"}));
    EXPECT_EQ(Anim(pxFar).m_iRendered, 1);

    // Now the objects are 17 and about 20.6 away, so neither is in reach.
    m_xServices.m_xCamera = Kelto_Vector_3(20.0f, 0.0f, 0.0f);
    EXPECT_EQ(Kelto_ClientEntity_AnimPreviewObject::FindNearest(8.0f), nullptr);
    // The object called near is now 8 away and the other sqrt(9 + 9), about 4.2, so the choice
    // follows the camera.
    m_xServices.m_xCamera = Kelto_Vector_3(3.0f, 0.0f, 8.0f);
    EXPECT_EQ(Kelto_ClientEntity_AnimPreviewObject::FindNearest(8.0f), pxFar);
}

TEST_F(AnimPreviewObjectTest, TheSkinBoxMovesTheTestPointAndTheLabelAndOffScreenLabelsAreNotDrawn)
{
    // A skin whose box centre lies 10 m ahead: the object counts from there, not from its position.
    m_xServices.m_uSkinWithBox = 9;
    m_xServices.m_xSkinBox.MinX = -1.0f;
    m_xServices.m_xSkinBox.MaxX = 1.0f;
    m_xServices.m_xSkinBox.MinY = 0.0f;
    m_xServices.m_xSkinBox.MaxY = 2.0f;
    m_xServices.m_xSkinBox.MinZ = 9.0f;
    m_xServices.m_xSkinBox.MaxZ = 11.0f;
    Chunk x;
    x.auSkins = {9};
    Kelto_ClientEntity_AnimPreviewObject* px = Make(x);
    // Before the first Update the object is measured from its position at the origin, where the
    // camera is. Afterwards the box centre (0, 1, 10) counts, about 10.05 away and out of reach.
    EXPECT_EQ(Kelto_ClientEntity_AnimPreviewObject::FindNearest(8.0f), px);
    px->Update();
    EXPECT_EQ(Kelto_ClientEntity_AnimPreviewObject::FindNearest(8.0f), nullptr);
    // From here the box centre is sqrt(1 + 16), about 4.1 away, so the object is the nearest again
    // and may draw its label.
    m_xServices.m_xCamera = Kelto_Vector_3(0.0f, 0.0f, 6.0f);
    px->Render();
    ASSERT_EQ(m_xServices.m_axProjected.size(), 1u);
    // The label stands the skin's height below the position, less another 0.25.
    EXPECT_FLOAT_EQ(m_xServices.m_axProjected[0].y, -2.25f);
    EXPECT_EQ(m_xServices.m_asLabels.size(), 1u);
    // Three ways to be off the screen: no depth in front of the camera, x beyond 1, and y below 0.
    // The label count must stay at the one drawn before.
    for (const Kelto_Vector_3& xScreen :
         {Kelto_Vector_3(0.5f, 0.5f, 0.0f), Kelto_Vector_3(1.5f, 0.5f, 1.0f), Kelto_Vector_3(0.5f, -0.1f, 1.0f)})
    {
        m_xServices.m_xScreen = xScreen;
        px->Render();
    }
    EXPECT_EQ(m_xServices.m_asLabels.size(), 1u);
}

TEST_F(AnimPreviewObjectTest, ChunkVersionsListsAndBadLists)
{
    // Version 1: hashes of loaded animations become names; the others are dropped.
    m_xServices.m_xAnims[11] = "walk";
    Chunk xV1;
    xV1.uVersion = 1;
    xV1.auAnimHashes = {11, 12};
    Kelto_ClientEntity_AnimPreviewObject* px = Make(xV1);
    ASSERT_EQ(px->GetData().m_xAnimationNames.size(), 1u);
    EXPECT_STREQ(px->GetData().m_xAnimationNames[0].GetString(), "walk");

    // Version 3 with an empty skin list: the instance is made from skin 0 and no slot is set.
    Chunk xV3;
    px = Make(xV3);
    EXPECT_TRUE(px->GetData().m_xSkinHashes.empty());
    px->Update();
    EXPECT_EQ(m_xServices.m_auCreatedFor.back(), 0u);
    EXPECT_TRUE(Anim(px).m_axSkins.empty());

    Kelto_TestAssertCapture xAsserts;
    Chunk xBad;
    xBad.asNames = {"x"};
    xBad.uNamesListVersion = 2;
    xBad.auSkins = {5};
    // Differs from xBad in having a readable list of names but an unknown chunk version. Write
    // gives it the layout of version 3, which is how it is expected to be read after the report.
    Chunk xNewer = xBad;
    xNewer.uNamesListVersion = 1;
    xNewer.uVersion = 4;
    px = Make(xBad);
    EXPECT_TRUE(xAsserts.Has("Unexpected chunk-version found when reading collection"));
    EXPECT_TRUE(px->GetData().m_xAnimationNames.empty());
    // The skins stand after the rejected list, so getting 5 here proves that the reader was still
    // at the right place in the stream.
    EXPECT_EQ(px->GetData().m_xSkinHashes, (std::vector<u32>{5}));
    px = Make(xNewer);
    EXPECT_TRUE(xAsserts.Has("Unknown chunk version (4), max version recognised is 3"));
    EXPECT_EQ(px->GetData().m_xAnimationNames.size(), 1u);
}

TEST_F(AnimPreviewObjectTest, TheServerHalfKeepsTheDataAndWritesVersionThree)
{
    Chunk x;
    // Version 2 still has the single skin in its old place. The server writes version 3, so the
    // client below finds it as the first of three slots.
    x.uVersion = 2;
    x.uSkin = 66;
    x.asNames = {"idle", "run"};
    x.xPosition = Kelto_Vector_3(4.0f, 5.0f, 6.0f);
    Kelto_ServerEntity_AnimPreviewObject* px =
        static_cast<Kelto_ServerEntity_AnimPreviewObject*>(Kelto_ServerEntity_AnimPreviewObject::Create(PREVIEW + 50));
    Read(*px, Write(x));
    EXPECT_FALSE(px->IsInUpdatableList());
    EXPECT_FALSE(px->IsInClientUpdateLists());
    EXPECT_TRUE(px->IsWrittenToEntityChunk());
    EXPECT_EQ(Kelto_ServerEntity_AnimPreviewObject::FindByGUID(PREVIEW + 50), px);

    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& s) { px->WriteToChunkStream(s); });
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    // The client half reads what the server half wrote, which checks that both agree on the
    // layout.
    Kelto_ClientEntity_AnimPreviewObject* pxClient = static_cast<Kelto_ClientEntity_AnimPreviewObject*>(
        Kelto_ClientEntity_AnimPreviewObject::CreateFromChunk(PREVIEW + 51, xStream));
    // Hands the client object to TearDown, which destroys it before the services are removed.
    m_apx.push_back(pxClient);
    EXPECT_EQ(xStream.GetBytesLeft(), 0u);
    EXPECT_EQ(pxClient->GetData().m_xSkinHashes, (std::vector<u32>{66, 0, 0}));
    ASSERT_EQ(pxClient->GetData().m_xAnimationNames.size(), 2u);
    EXPECT_STREQ(pxClient->GetData().m_xAnimationNames[1].GetString(), "run");
    EXPECT_FLOAT_EQ(pxClient->GetData().m_xPosition.y, 5.0f);
}

TEST_F(AnimPreviewObjectTest, TheRegistryMakesBothHalvesFromLevelData)
{
    Kelto_EntityClass_Registry::RegisterAll();
    const Kelto_EntityClass_Server* pxServer = Kelto_EntityClass_Registry::GetServerClass(KeltoEntityClass_AnimPreviewObject);
    const Kelto_EntityClass_Client* pxClient = Kelto_EntityClass_Registry::GetClientClass(KeltoEntityClass_AnimPreviewObject);
    ASSERT_NE(pxServer, nullptr);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_STREQ(pxServer->m_szName, "KeltoEntityClass_AnimPreviewObject");
    EXPECT_STREQ(pxClient->m_szName, "KeltoEntityClass_AnimPreviewObject");
    const std::vector<u8> auc = Write(Chunk());
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    // The registry picks the class from the id alone; the cast below checks that the right one was
    // made.
    Kelto_Entity_Client* px =
        Kelto_EntityClass_Registry::CreateClientEntityFromChunk(KeltoEntityClass_AnimPreviewObject, PREVIEW + 60, xStream);
    EXPECT_NE(dynamic_cast<Kelto_ClientEntity_AnimPreviewObject*>(px), nullptr);
    // This object is not in m_apx, so it has to be destroyed here, and that happens before the
    // registry is shut down.
    px->PreDestructionShutdown();
    delete px;
    Kelto_EntityClass_Registry::Shutdown();
}
} // namespace

namespace
{
const char* const PREVIEW_SKIN = "preview_engine_skin";
const char* const PREVIEW_SLOT1_SKIN = "preview_engine_slot1_skin";
const char* const PREVIEW_WALK = "preview_engine_walk";
const char* const PREVIEW_RUN = "preview_engine_run";

// One second of a still pose on three bones.
void PreviewAnimation(const char* szName)
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // Animations are found by name and can remain from an earlier test. One that already has bones
    // is complete and must not be filled again.
    if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim) || !pxAnim->BoneAnims.empty())
        return;
    // Three bones, matching the skins the fixture makes, with the same pose at 0.0 and 1.0 so that
    // time passes without any movement. The keys are compressed last, once all of them are set.
    pxAnim->Initialise(3, 1.0f, true);
    for (s32 t = 0; t < 3; ++t)
    {
        pxAnim->GetBoneAnim(t)->Initialise(2, false);
        pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
    }
    pxAnim->MakeCompressedKeyFrames();
}

// The engine's own services over real animations, skins and the current camera.
class AnimPreviewObjectEngineTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        m_pxSkin = Kelto_TestAnimationSkin(PREVIEW_SKIN, 3);
        m_pxSlot1Skin = Kelto_TestAnimationSkin(PREVIEW_SLOT1_SKIN, 3);
        PreviewAnimation(PREVIEW_WALK);
        PreviewAnimation(PREVIEW_RUN);
        Kelto_AnimPreviewObject_Services::Install(&Kelto_AnimPreviewObject_EngineServices::GetDefault());
    }
    void TearDown() override
    {
        for (Kelto_ClientEntity_AnimPreviewObject* px : m_apx)
        {
            px->PreDestructionShutdown();
            delete px;
        }
        Kelto_AnimPreviewObject_Services::Install(nullptr);
        // The tests move the current camera; resetting it keeps that from reaching the next test.
        Kelto_Camera::ResetCurrentCamera();
        TriggerFixture::TearDown();
    }
    Kelto_ClientEntity_AnimPreviewObject* Make(const Chunk& x)
    {
        const std::vector<u8> auc = Write(x);
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        Kelto_ClientEntity_AnimPreviewObject* px = static_cast<Kelto_ClientEntity_AnimPreviewObject*>(
            Kelto_ClientEntity_AnimPreviewObject::CreateFromChunk(PREVIEW + 50 + (u32)m_apx.size(), xStream));
        m_apx.push_back(px);
        return px;
    }
    static Kelto_Animation* Animation(Kelto_ClientEntity_AnimPreviewObject* px)
    {
        auto* pxSkinAnimation = dynamic_cast<Kelto_AnimPreviewObject_SkinAnimation*>(px->GetAnimation());
        // Null when there is no instance or when it is not the engine's kind, so callers check the
        // result before using it.
        return pxSkinAnimation ? pxSkinAnimation->GetAnimation() : nullptr;
    }
    static Kelto_AnimationController_Animation* Current(Kelto_ClientEntity_AnimPreviewObject* px)
    {
        Kelto_Animation* pxAnimation = Animation(px);
        // Looks the controller up by the object's current id each time, so after a step it returns
        // the new animation and not the one fading out.
        return pxAnimation ? dynamic_cast<Kelto_AnimationController_Animation*>(
                                 pxAnimation->GetControllerAnimation(px->GetControllerHashID()))
                           : nullptr;
    }
    static std::string Label(Kelto_ClientEntity_AnimPreviewObject* px)
    {
        char acAnim[Kelto_ClientEntity_AnimPreviewObject::LABEL_LINE_SIZE];
        char acTimer[Kelto_ClientEntity_AnimPreviewObject::LABEL_LINE_SIZE];
        px->FormatLabel(acAnim, acTimer);
        return std::string(acAnim) + "|" + acTimer;
    }

    Kelto_Hierarchy* m_pxSkin = nullptr;
    Kelto_Hierarchy* m_pxSlot1Skin = nullptr;
    std::vector<Kelto_ClientEntity_AnimPreviewObject*> m_apx;
};
} // namespace

// The model stands on its skins, loops the named animation from the start, advances with the frame
// (not while paused), and steps to the next name over a 0.1 s tween.
TEST_F(AnimPreviewObjectEngineTest, TheModelLoopsItsNamedAnimationsOnARealAnimation)
{
    ASSERT_NE(m_pxSkin, nullptr);
    ASSERT_NE(m_pxSlot1Skin, nullptr);
    Kelto_TestClock xClock;
    Chunk x;
    x.asNames = {PREVIEW_WALK, PREVIEW_RUN};
    // The zero in slot 2 names no skin, and that slot must stay empty on the model.
    x.auSkins = {m_pxSkin->GetHashID(), m_pxSlot1Skin->GetHashID(), 0u};
    x.xPosition = Kelto_Vector_3(2.0f, 0.0f, 3.0f);
    Kelto_ClientEntity_AnimPreviewObject* px = Make(x);
    // The clock moves before the first Update, so the animation started in it is already at 0.2
    // when the label is read.
    xClock.StepFrames(1, 0.2f);
    px->Update();
    Kelto_Animation* pxAnimation = Animation(px);
    ASSERT_NE(pxAnimation, nullptr);
    EXPECT_EQ(pxAnimation->GetSkinHashID(0), m_pxSkin->GetHashID());
    EXPECT_EQ(pxAnimation->GetSkinHashID(1), m_pxSlot1Skin->GetHashID());
    EXPECT_EQ(pxAnimation->GetSkin(2), nullptr);
    EXPECT_FLOAT_EQ(pxAnimation->GetPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(pxAnimation->GetPosition().z, 3.0f);
    Kelto_AnimationController_Animation* pxWalk = Current(px);
    ASSERT_NE(pxWalk, nullptr);
    EXPECT_EQ(pxWalk->GetAnimHashID(), (u32)Kelto_GetHashID(PREVIEW_WALK));
    EXPECT_TRUE(pxWalk->IsPlaying());
    EXPECT_EQ(pxWalk->GetFlags() & 0x10001u, 0x10001u);
    EXPECT_EQ(pxWalk->GetTween(), nullptr) << "the first animation starts at once";
    EXPECT_EQ(Label(px), std::string("Anim: ") + PREVIEW_WALK + "|Timer: 0.200") << "and runs in its first frame";

    // Each frame adds 0.2 unless paused, so the timer stays at 0.400 through the second. The fifth
    // reaches the end of the one-second animation, where rounding can fall on either side of the
    // loop, so no label is compared; the sixth is at 0.2 of the next round.
    const struct
    {
        bool bPaused;
        const char* szLabel;
    } axFrames[] = {
        {false, "Timer: 0.400"}, {true, "Timer: 0.400"}, {false, "Timer: 0.600"}, {false, "Timer: 0.800"},
        {false, nullptr},        {false, "Timer: 0.200"}, // looped
    };
    for (const auto& xFrame : axFrames)
    {
        // TogglePause only flips the state, so it is called just when the wanted state differs
        // from the present one.
        if (xFrame.bPaused != px->IsPaused())
            px->TogglePause();
        xClock.StepFrames(1, 0.2f);
        px->Update();
        if (xFrame.szLabel)
        {
            EXPECT_EQ(Label(px), std::string("Anim: ") + PREVIEW_WALK + "|" + xFrame.szLabel)
                << "paused " << xFrame.bPaused;
        }
    }

    px->NextAnimation();
    Kelto_AnimationController_Animation* pxRun = Current(px);
    ASSERT_NE(pxRun, nullptr);
    EXPECT_NE(pxRun, pxWalk);
    EXPECT_EQ(pxRun->GetAnimHashID(), (u32)Kelto_GetHashID(PREVIEW_RUN));
    // Half of the 0.1 tween, so the fade is still under way when it is looked up.
    xClock.StepFrames(1, 0.05f);
    px->Update();
    EXPECT_TRUE(pxRun->IsPlaying());
    auto* pxTween = dynamic_cast<Kelto_AnimationBlend_Tween*>(pxRun->GetTween());
    ASSERT_NE(pxTween, nullptr);
    EXPECT_FLOAT_EQ(pxTween->GetTweenInDuration(), 0.1f);
    // Walk started again gets a controller of its own.
    px->NextAnimation();
    EXPECT_NE(px->GetControllerHashID(), pxWalk->GetHashID());
    EXPECT_EQ(Current(px)->GetAnimHashID(), (u32)Kelto_GetHashID(PREVIEW_WALK));
}

// A version-1 chunk names its animations by hash: the loaded ones keep their names, the others drop.
// A skin that is not loaded still gives a model with an empty slot, whose box and label rest on the
// position alone; the label and the nearest object follow the current camera.
TEST_F(AnimPreviewObjectEngineTest, LoadedNamesSkinBoxesAndTheCurrentCamera)
{
    Chunk xOld;
    xOld.uVersion = 1;
    xOld.uSkin = m_pxSkin->GetHashID();
    // The middle hash belongs to no loaded animation. It drops out and the other two keep their
    // order.
    xOld.auAnimHashes = {Kelto_GetHashID(PREVIEW_RUN), 0x51A7B2C0u, Kelto_GetHashID(PREVIEW_WALK)};
    Kelto_ClientEntity_AnimPreviewObject* pxOld = Make(xOld);
    ASSERT_EQ(pxOld->GetData().m_xAnimationNames.size(), 2u);
    EXPECT_STREQ(pxOld->GetData().m_xAnimationNames[0].GetString(), PREVIEW_RUN);
    EXPECT_STREQ(pxOld->GetData().m_xAnimationNames[1].GetString(), PREVIEW_WALK);

    Kelto_AnimPreviewObject_Services& rxServices = Kelto_AnimPreviewObject_EngineServices::GetDefault();
    Kelto_Bounding_Box xBox;
    ASSERT_TRUE(rxServices.GetSkinBoundingBox(m_pxSkin->GetHashID(), xBox));
    EXPECT_EQ(xBox.GetSize().y, m_pxSkin->GetBoundingBox().GetSize().y);
    // A skin that is not loaded and the empty hash both give no box, and the caller learns it from
    // the return value.
    EXPECT_FALSE(rxServices.GetSkinBoundingBox(0x51A7B2C1u, xBox));
    EXPECT_FALSE(rxServices.GetSkinBoundingBox(0u, xBox));

    Chunk xUnloaded;
    xUnloaded.asNames = {PREVIEW_WALK};
    xUnloaded.auSkins = {0x51A7B2C1u};
    xUnloaded.xPosition = Kelto_Vector_3(0.0f, 0.0f, 30.0f);
    Kelto_ClientEntity_AnimPreviewObject* pxUnloaded = Make(xUnloaded);
    // Repeated updates must cope with the missing skin: the model stays and its slot remains
    // empty.
    pxUnloaded->Update();
    pxUnloaded->Update();
    pxUnloaded->Update();
    ASSERT_NE(Animation(pxUnloaded), nullptr);
    EXPECT_EQ(Animation(pxUnloaded)->GetSkin(0), nullptr);
    pxUnloaded->Render();

    Kelto_Camera::SetCurrentCamera(0);
    ASSERT_NE(Kelto_Camera::GetCurrentCamera(), nullptr);
    Kelto_Vector_3 xCamera;
    // The object without a loaded skin stands 4 ahead at z = 30. The other one is at the origin,
    // 26 away and beyond the reach of 8.
    Kelto_Camera::SetPosition(Kelto_Vector_3(0.0f, 0.0f, 26.0f), true);
    ASSERT_TRUE(rxServices.GetCameraPosition(xCamera));
    EXPECT_FLOAT_EQ(xCamera.z, 26.0f);
    pxOld->Update();
    EXPECT_EQ(Kelto_ClientEntity_AnimPreviewObject::FindNearest(8.0f), pxUnloaded);
    // The projection keeps the depth in front of the camera, which the label's test reads.
    Kelto_Camera::SetOrientation(Kelto_Maths::IdentityMatrix3x3, true);
    Kelto_Vector_3 xAhead, xBehind;
    // Seen from z = 26, the points lie 4 in front and 4 behind on the line of view. The first
    // lands in the middle of the screen, and the sign of the depth tells the two apart.
    ASSERT_TRUE(rxServices.ProjectToScreen(Kelto_Vector_3(0.0f, 0.0f, 30.0f), xAhead));
    ASSERT_TRUE(rxServices.ProjectToScreen(Kelto_Vector_3(0.0f, 0.0f, 22.0f), xBehind));
    EXPECT_NEAR(xAhead.x, 0.5f, 1e-4f);
    EXPECT_NEAR(xAhead.y, 0.5f, 1e-4f);
    EXPECT_GT(xAhead.z, 0.0f);
    EXPECT_LE(xBehind.z, 0.0f);
    // The nearer object is now 20 away, so nothing is found.
    Kelto_Camera::SetPosition(Kelto_Vector_3(0.0f, 0.0f, 50.0f), true);
    EXPECT_EQ(Kelto_ClientEntity_AnimPreviewObject::FindNearest(8.0f), nullptr);
}
