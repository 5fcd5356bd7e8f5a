/*
 * Checks the client and server halves of a particle effect entity and the record they share, with
 * a test double in place of the particle system. A client entity gets its data from a create body,
 * spawns its effect through the double and is then driven by messages, frames or direct calls,
 * while the double keeps handles, settings and counts for the test to read. The server half takes
 * its progress from the client copy on the same machine. The double has to be set before an entity
 * spawns an effect, which the fixture does around its tests.
 */
#include <gtest/gtest.h>

#include "kelto/independent/specialfx/effectvolume/kelto_effectvolume_effectstate.h"

#include <cstring>
#include <map>
#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/particlegenerator/kelto_cliententity_pfx_effect.h"
#include "kelto/independent/entity/particlegenerator/kelto_serverentity_pfx_effect.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/objective/kelto_objective_test_support.h"

using namespace kelto_objective_test;

namespace
{
typedef Kelto_Entity_PFX_EffectData Data;
typedef Kelto_ClientEntity_PFX_Effect PfxClient;
typedef Kelto_ServerEntity_PFX_Effect PfxServer;
const u32 PFX = 6960;
// The two template hashes the double knows; any other counts as missing.
const u32 LOOPING = 0x100;
const u32 ONCE = 0x200;

// Stands for the particle system: effects by handle, alive or dead, with their settings.
class EffectsDouble : public Kelto_PFX_EntityEffects
{
public:
    // The defaults show what was not called: a render type of -1 means that SetRenderType was not
    // used on the effect.
    struct Effect
    {
        u32 uTemplate = 0;
        bool bAlive = true;
        s32 iRenderType = -1;
        f32 fLifeFraction = 0.0f;
        bool bHasPlane = false;
        bool bHasVolume = false;
        u32 uFlags = 0;
        u32 uCreator = 0;
    };
    // Entries stay after an effect dies, with bAlive false. Access with [] adds a live default
    // entry for an unknown handle, which is why IsEffectValid looks with count() first.
    std::map<u32, Effect> m_xEffects;
    // Handles start at 1 and are not used again, so 0 is free to mean no effect and a different
    // handle proves a new effect.
    u32 m_uNext = 1;
    u32 m_uCreated = 0;
    u32 m_uRestarted = 0;

    // An unknown template gives 0 before anything is stored or counted. Otherwise the entry is
    // complete before OnEffectCreated tells the entity its handle, and that happens before this
    // call returns, so settings made from there find their effect.
    u32 Create(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32 uTemplateHash, const Kelto_PFX_Volume* pxVolume,
               u32 uFlags, u32 uCreatorGuid, Kelto_ClientEntity_PFX_Effect* pxCreated) override
    {
        if (uTemplateHash != LOOPING && uTemplateHash != ONCE)
            return 0;
        const u32 u = m_uNext++;
        Effect& x = m_xEffects[u];
        x.uTemplate = uTemplateHash;
        x.bHasVolume = pxVolume != nullptr;
        x.uFlags = uFlags;
        x.uCreator = uCreatorGuid;
        ++m_uCreated;
        if (pxCreated)
            pxCreated->OnEffectCreated(u);
        return u;
    }
    void SetCollisionPlane(u32 u, const Kelto_Vector_3&, const Kelto_Vector_3&) override { m_xEffects[u].bHasPlane = true; }
    void SetRenderType(u32 u, u32 uType) override { m_xEffects[u].iRenderType = (s32)uType; }
    void SetSpline(u32, const Kelto_Spline*, bool) override {}
    void SetLifeFraction(u32 u, f32 f) override { m_xEffects[u].fLifeFraction = f; }
    bool IsEffectValid(u32 u) override { return m_xEffects.count(u) && m_xEffects[u].bAlive; }
    void RestartEffect(u32) override { ++m_uRestarted; }
    // A gentle stop leaves the effect alive, so a later activation can restart it under the same
    // handle. An immediate stop kills it.
    void StopEffect(u32 u, bool bImmediately) override
    {
        if (bImmediately)
            m_xEffects[u].bAlive = false;
    }
    // The handle comes by reference: for a dead effect the caller's own handle is set to 0. The
    // new position is not recorded here.
    void MoveEffect(u32& ru, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, bool) override
    {
        if (!IsEffectValid(ru))
            ru = 0;
    }
    f32 GetLifeFraction(u32 u) override { return IsEffectValid(u) ? m_xEffects[u].fLifeFraction : 0.0f; }
    bool FindEffectTemplate(u32 uHash, bool& rbLooping) override
    {
        // Written even when the template is missing, so the caller's flag is not left unset.
        rbLooping = uHash == LOOPING;
        return uHash == LOOPING || uHash == ONCE;
    }
};

// The collision plane is the same in all descriptions. Both delays default to 0, which means no
// re-triggering.
Data Described(u32 uTemplate, u32 uFlags = 0, f32 fMin = 0.0f, f32 fMax = 0.0f)
{
    Data d;
    d.m_uEffectTemplateHash = uTemplate;
    d.m_xCollisionPlanePoint = Kelto_Vector_3(1, 2, 3);
    d.m_xCollisionPlaneNormal = Kelto_Vector_3(0, 1, 0);
    d.m_fRetriggerDelayMin = fMin;
    d.m_fRetriggerDelayMax = fMax;
    d.m_uFlags = uFlags;
    return d;
}

// A create body as the server writes it.
std::vector<u8> CreateBody(const Data& d, f32 fProgress, u8 ucOwn = 1, u8 ucTemplate = 1,
                           const Kelto_Vector_3& xPosition = Kelto_Vector_3(4, 5, 6))
{
    // Two state bytes, the record, then the progress as the last four bytes. With both state bytes
    // at their default of 1 the entity is active.
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << ucOwn << ucTemplate;
        Kelto_Matrix_3x3 xIdentity;
        xIdentity.SetIdentity();
        d.Write(x, xPosition, xIdentity);
        x << fProgress;
    });
}

class PFXEffectTest : public ObjectiveFixture
{
protected:
    EffectsDouble m_xEffects;
    void SetUp() override
    {
        ObjectiveFixture::SetUp();
        PfxClient::SetEffectSystem(&m_xEffects);
    }
    void TearDown() override
    {
        // Unset before the base is torn down, so nothing that happens to entities there can reach
        // the double, which is destroyed with the fixture.
        PfxClient::SetEffectSystem(nullptr);
        ObjectiveFixture::TearDown();
    }
    // The client entity a create message makes, with its effect spawned as after creation.
    PfxClient* Join(u32 uGuid, const std::vector<u8>& aucBody)
    {
        PfxClient* px = new PfxClient(KeltoEntityClass_PFX_Effect, uGuid);
        // The create message brings the state, the template and the progress, and
        // PostCreateInitialise spawns from them, so the order cannot be swapped.
        Deliver(px, KELTO_MSG_CLIENTCREATE, aucBody);
        px->PostCreateInitialise();
        return px;
    }
    // Needs a handle other than 0. For 0 the access with [] would add a default entry, and the
    // test would read that instead of a real effect.
    const EffectsDouble::Effect& EffectOf(PfxClient* px) { return m_xEffects.m_xEffects[px->GetEffectHandle()]; }
};
} // namespace

TEST_F(PFXEffectTest, ALateJoinerStartsWhereTheServersCopyHasGot)
{
    // 2.25 is two full rounds and a quarter, so the life fraction handed to the effect is 0.25.
    PfxClient* pxLooping = Join(PFX, CreateBody(Described(LOOPING), 2.25f));
    ASSERT_NE(pxLooping->GetEffectHandle(), 0u);
    EXPECT_TRUE(pxLooping->IsActive());
    EXPECT_FLOAT_EQ(EffectOf(pxLooping).fLifeFraction, 0.25f) << "a looping effect wraps";
    EXPECT_TRUE(EffectOf(pxLooping).bHasPlane);
    EXPECT_EQ(EffectOf(pxLooping).uFlags, 15u);
    EXPECT_EQ(EffectOf(pxLooping).uCreator, PFX);
    EXPECT_FALSE(EffectOf(pxLooping).bHasVolume) << "volume type 0: no override";
    EXPECT_FLOAT_EQ(pxLooping->GetEffectProgress(), 0.25f);

    PfxClient* pxFinished = Join(PFX + 1, CreateBody(Described(ONCE), 1.0f));
    EXPECT_EQ(pxFinished->GetEffectHandle(), 0u) << "the server's copy has finished";
    EXPECT_FALSE(pxFinished->IsActive());
    EXPECT_EQ(pxFinished->GetEffectProgress(), 1.0f);
    // Still the looping effect alone: the finished one was not created and then dropped, it was
    // not created at all.
    EXPECT_EQ(m_xEffects.m_uCreated, 1u);

    PfxClient* pxFresh = Join(PFX + 2, CreateBody(Described(ONCE), 0.0f));
    EXPECT_NE(pxFresh->GetEffectHandle(), 0u);
    EXPECT_EQ(EffectOf(pxFresh).fLifeFraction, 0.0f) << "no life fraction set at 0";

    // Without a template nothing is created, but the entity counts as active.
    Kelto_TestAssertCapture xCapture;
    // The report gives the GUID in decimal, 6960 + 3, and the template hash in hexadecimal.
    PfxClient* pxMissing = Join(PFX + 3, CreateBody(Described(0x999), 0.0f));
    EXPECT_EQ(pxMissing->GetEffectHandle(), 0u);
    EXPECT_TRUE(pxMissing->IsActive());
    EXPECT_TRUE(xCapture.Has("Failed to create effect for PFX effect entity '6963'. Looking for PFX template with ID '999'"))
        << xCapture.Text();

    // Without a particle system there is no effect handle, and nothing to report.
    PfxClient::SetEffectSystem(nullptr);
    // The capture already holds the report on the missing template, so the check is that the count
    // does not grow.
    const u32 uReports = xCapture.Count();
    PfxClient* pxAlone = Join(PFX + 4, CreateBody(Described(LOOPING), 0.5f));
    EXPECT_EQ(pxAlone->GetEffectHandle(), 0u);
    EXPECT_TRUE(pxAlone->IsActive());
    EXPECT_EQ(pxAlone->GetEffectProgress(), 0.0f);
    EXPECT_EQ(xCapture.Count(), uReports) << xCapture.Text();
}

TEST_F(PFXEffectTest, TheStateBytesCombineAndFlagsChooseTheRenderType)
{
    // Both bytes have to be 1 for an active entity, and a 0 in either makes it inactive. A 3 in
    // the second makes it frozen, which is not active either, so no effect is spawned.
    struct Case
    {
        u8 ucOwn;
        u8 ucTemplate;
        bool bActive;
        bool bFrozen;
    } axStates[] = {{1, 1, true, false}, {1, 0, false, false}, {0, 1, false, false}, {1, 3, false, true}};
    u32 uGuid = PFX;
    for (const Case& c : axStates)
    {
        PfxClient* px = Join(uGuid, CreateBody(Described(LOOPING), 0.0f, c.ucOwn, c.ucTemplate));
        EXPECT_EQ(px->IsActive(), c.bActive) << uGuid;
        EXPECT_EQ(px->IsFrozen(), c.bFrozen) << uGuid;
        EXPECT_EQ(px->GetEffectHandle() != 0, c.bActive) << "spawned only when active";
        ++uGuid;
    }
    // Flag 4 gives type 2 and flag 8 gives type 4. With both set, as in 12, flag 4 wins; with
    // neither, no type is set and the double keeps its -1.
    const struct
    {
        u32 uFlags;
        s32 iRenderType;
    } axRender[] = {{0, -1}, {4, 2}, {8, 4}, {12, 2}};
    for (const auto& r : axRender)
    {
        PfxClient* px = Join(uGuid++, CreateBody(Described(LOOPING, r.uFlags), 0.0f));
        EXPECT_EQ(EffectOf(px).iRenderType, r.iRenderType) << r.uFlags;
    }
}

// Activation has two ways to bring an effect back: a living one is restarted under its handle, a
// dead one is replaced by a new one. The double's restart count and the handle tell them apart.
TEST_F(PFXEffectTest, ActivationStopsAndRestartsTheEffect)
{
    PfxClient* px = Join(PFX, CreateBody(Described(ONCE), 0.0f));
    const u32 uFirst = px->GetEffectHandle();
    Deliver(px, KELTO_MSG_DEACTIVATE);
    EXPECT_FALSE(px->IsActive());
    EXPECT_EQ(px->GetEffectHandle(), uFirst) << "particles play out; the handle stays";
    Deliver(px, KELTO_MSG_ACTIVATE);
    EXPECT_TRUE(px->IsActive());
    EXPECT_EQ(m_xEffects.m_uRestarted, 1u);
    EXPECT_EQ(px->GetEffectHandle(), uFirst);
    // The effect dies in the double without the entity being told. The entity is still active, so
    // the next message activates it a second time in a row.
    m_xEffects.m_xEffects[uFirst].bAlive = false;
    Deliver(px, KELTO_MSG_ACTIVATE);
    EXPECT_NE(px->GetEffectHandle(), uFirst) << "a dead effect is spawned anew";
    // The double ignores positions, so the 9 read back is what the entity itself keeps.
    px->MoveEffect(Kelto_Vector_3(9, 9, 9), px->GetEffectOrientation(), false);
    EXPECT_EQ(px->GetEffectPosition().x, 9.0f);
    // Noted before the message, so the check does not depend on the entity still holding its
    // handle afterwards.
    const u32 uSecond = px->GetEffectHandle();
    Deliver(px, KELTO_MSG_DESTRUCT);
    EXPECT_FALSE(m_xEffects.m_xEffects[uSecond].bAlive) << "killed at once";
    EXPECT_TRUE(px->IsMarkedForDestruction());
}

// The effect volumes' particle-effect state switches the entity of its GUID through the engine's
// own target; an absent GUID switches nothing.
TEST_F(PFXEffectTest, AnEffectVolumesStateSwitchesTheEntityOfItsGUID)
{
    PfxClient* px = Join(PFX, CreateBody(Described(ONCE), 0.0f));
    const u32 uFirst = px->GetEffectHandle();
    Kelto_EffectVolume_PFXTarget& rxTarget = Kelto_EffectVolume_PFXTarget::Get();
    // The result says that the GUID was found. Switching off and on acts like the two messages in
    // the test above: a gentle stop, then a restart under the same handle.
    EXPECT_TRUE(rxTarget.Switch(PFX, false));
    EXPECT_FALSE(px->IsActive());
    EXPECT_TRUE(rxTarget.Switch(PFX, true));
    EXPECT_TRUE(px->IsActive());
    EXPECT_EQ(m_xEffects.m_uRestarted, 1u);
    EXPECT_EQ(px->GetEffectHandle(), uFirst);
    EXPECT_FALSE(rxTarget.Switch(PFX + 1, false));
    EXPECT_TRUE(px->IsActive());
}

TEST_F(PFXEffectTest, RandomRetriggerWaitsItsDelayInGameTime)
{
    // A maximum of 0 means no re-triggering, whatever the minimum.
    PfxClient* pxNever = Join(PFX, CreateBody(Described(ONCE, 0, 3.0f, 0.0f), 0.0f));
    EXPECT_FALSE(pxNever->GetEffectData().IsRandomRetrigger());
    EXPECT_FALSE(pxNever->IsInUpdateList());

    // A fixed seed repeats the same draws in every run. The checks use the range of the delay and
    // not particular drawn values.
    Kelto_Random::SetSeed(1234);
    PfxClient* px = Join(PFX + 1, CreateBody(Described(ONCE, 0, 2.0f, 5.0f), 0.7f));
    ASSERT_TRUE(px->IsInUpdateList());
    const f32 fStart = EffectOf(px).fLifeFraction;
    EXPECT_GE(fStart, 0.0f);
    EXPECT_LE(fStart, 1.0f) << "a random re-trigger effect starts at a random point";
    // Each round kills the effect, pauses the game, then waits for a new effect, whose handle the
    // next round starts from.
    for (u32 uCycle = 0; uCycle < 4; ++uCycle)
    {
        const u32 uHandle = px->GetEffectHandle();
        ASSERT_NE(uHandle, 0u);
        m_xEffects.m_xEffects[uHandle].bAlive = false;
        Frame(0.125);
        // Update is where the entity finds its effect dead: it lets go of the handle and draws a
        // delay between 2 and 5.
        px->Update();
        EXPECT_EQ(px->GetEffectHandle(), 0u);
        const f32 fDelay = px->GetRetriggerCountdown();
        EXPECT_GE(fDelay, 2.0f);
        EXPECT_LE(fDelay, 5.0f);
        // Paused: game time stands still, and so does the countdown.
        Kelto_Timers::SetGameTimeScale(0.0f);
        // 80 frames of 0.125 make 10 seconds, twice the longest delay, so a countdown in real time
        // would have run out.
        for (u32 u = 0; u < 80; ++u)
        {
            Frame(0.125);
            px->Update();
        }
        EXPECT_EQ(px->GetEffectHandle(), 0u);
        EXPECT_EQ(px->GetRetriggerCountdown(), fDelay);
        Kelto_Timers::SetGameTimeScale(1.0f);
        f32 fWaited = 0.0f;
        // The bound of 10 ends the loop if no effect comes back, and the checks below then fail.
        while (px->GetEffectHandle() == 0 && fWaited < 10.0f)
        {
            Frame(0.125);
            fWaited += Kelto_Timers::GetGameFrameTime();
            px->Update();
        }
        // The countdown is tested once a frame, so the wait is rounded up to whole frames: a delay
        // of 2.3 ends after 19 frames, at 2.375. Hence a tolerance of just over one frame and the
        // upper bound of 5 + 0.125.
        EXPECT_NEAR(fWaited, fDelay, 0.126f) << uCycle;
        EXPECT_GE(fWaited, 2.0f);
        EXPECT_LE(fWaited, 5.125f);
    }
}

// Chunk and create body both end in the progress, so the test reads the last four bytes of either.
TEST_F(PFXEffectTest, TheServerSendsItsDescriptionAndItsCopysProgress)
{
    PfxServer* px = static_cast<PfxServer*>(PfxServer::Create(PFX));
    px->GetEffectData() = Described(LOOPING, 4);
    px->SetActive(false);
    const std::vector<u8> aucInactive = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    // Starts at -1, so a 0 has to come from the written bytes.
    f32 fProgress = -1.0f;
    std::memcpy(&fProgress, aucInactive.data() + aucInactive.size() - 4, 4);
    EXPECT_EQ(fProgress, 0.0f) << "an inactive server writes progress 0";
    const std::vector<u8> aucCreateInactive = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteClientCreateData(x); });
    std::memcpy(&fProgress, aucCreateInactive.data() + aucCreateInactive.size() - 4, 4);
    EXPECT_EQ(fProgress, 0.0f);
    EXPECT_EQ(aucCreateInactive[0], 0) << "first state byte";
    EXPECT_EQ(aucCreateInactive[1], 1) << "second state byte";

    // Active, with this machine's client copy 40 % through its life.
    px->SetActive(true);
    // Activation makes the client copy and deactivation destroys it; the test lets a frame pass
    // before looking for either.
    Pass();
    PfxClient* pxCopy = PfxClient::FindByGUID(PFX);
    ASSERT_NE(pxCopy, nullptr);
    // Spawned as the entity system does once the level's entities are set up.
    if (pxCopy->GetEffectHandle() == 0)
        pxCopy->PostCreateInitialise();
    ASSERT_NE(pxCopy->GetEffectHandle(), 0u);
    // Set in the double and not in an entity: the server asks its client copy, and that asks the
    // particle system.
    m_xEffects.m_xEffects[pxCopy->GetEffectHandle()].fLifeFraction = 0.4f;
    const std::vector<u8> aucBody = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteClientCreateData(x); });
    // The position is 0, 0, 0 because the server entity was given none.
    EXPECT_EQ(aucBody, CreateBody(Described(LOOPING, 4), 0.4f, 1, 1, Kelto_Vector_3(0, 0, 0)));
    EXPECT_EQ(px->GetEffectProgress(), 0.4f);

    Kelto_Any_Type xPosition;
    EXPECT_TRUE(px->GetProperty(PfxServer::PROPERTY_POSITION, xPosition, Kelto_Any_Type()));

    // The chunk goes round.
    const std::vector<u8> aucChunk = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    PfxServer* pxAgain = static_cast<PfxServer*>(PfxServer::Create(PFX + 1));
    Read(*pxAgain, aucChunk);
    EXPECT_EQ(pxAgain->GetEffectData().m_uEffectTemplateHash, (u32)LOOPING);
    // Without a client copy of its own the new entity's progress is 0; all before it is the same.
    const std::vector<u8> aucAgain = Bytes([&](Kelto_Chunk_Stream& x) { pxAgain->WriteToChunkStream(x); });
    // Checked first, since the comparison below cuts the last four bytes off both.
    ASSERT_EQ(aucAgain.size(), aucChunk.size());
    EXPECT_EQ(std::vector<u8>(aucAgain.begin(), aucAgain.end() - 4), std::vector<u8>(aucChunk.begin(), aucChunk.end() - 4));

    px->SetActive(false);
    Pass();
    EXPECT_EQ(PfxClient::FindByGUID(PFX), nullptr) << "deactivation destroys the client copy";
}

TEST_F(PFXEffectTest, OldChunksCarryASixtyByteDescription)
{
    for (s32 iVersion : {9, 8})
    {
        const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) {
            x << iVersion;
            // Version 9 has the server entity's part before the description; version 8 goes
            // straight on to it.
            if (iVersion >= 9)
                ServerEntityPart(x, false, false);
            Kelto_Matrix_3x3 xIdentity;
            xIdentity.SetIdentity();
            // The 60 bytes are 12 for the position, 4 for the packed orientation, 4 for the hash,
            // 12 and 12 for the plane, and four values of 4. The volume comes after them, with its
            // type first and its first parameter last.
            x << Kelto_Vector_3(7, 8, 9) << Kelto_PFX_PackOrientation(xIdentity) << (u32)ONCE << Kelto_Vector_3(1, 1, 1)
              << Kelto_Vector_3(0, 0, 1) << 0xFFFFFFFFu << 1.5f << 2.5f << 1u;
            x << 2u << 0u << 4.0f;
        });
        PfxServer* px = static_cast<PfxServer*>(PfxServer::Create(PFX + iVersion));
        Read(*px, auc);
        EXPECT_EQ(px->GetPositionValue().z, 9.0f) << iVersion;
        EXPECT_EQ(px->GetEffectData().m_uEffectTemplateHash, (u32)ONCE) << iVersion;
        EXPECT_EQ(px->GetEffectData().m_xCollisionPlaneNormal.z, 1.0f) << iVersion;
        EXPECT_EQ(px->GetEffectData().m_fRetriggerDelayMin, 1.5f) << iVersion;
        EXPECT_EQ(px->GetEffectData().m_fRetriggerDelayMax, 2.5f) << iVersion;
        EXPECT_EQ(px->GetEffectData().m_xVolume.m_uType, 2u) << iVersion;
        EXPECT_EQ(px->GetEffectData().m_xVolume.m_afParameters[0], 4.0f) << iVersion;
        EXPECT_EQ(px->GetActiveValue(), KELTO_ENTITY_STATE_ACTIVE) << "flag bit 0, over the server part's state";
    }
    Kelto_TestAssertCapture xCapture;
    PfxServer* pxOld = static_cast<PfxServer*>(PfxServer::Create(PFX + 20));
    // Version 7 is refused, so the value behind the version number does not become the template
    // hash, which stays 0.
    Read(*pxOld, Bytes([&](Kelto_Chunk_Stream& x) { x << (s32)7 << 0x12345678u; }));
    EXPECT_TRUE(xCapture.Has("Unsupported chunk version"));
    EXPECT_EQ(pxOld->GetEffectData().m_uEffectTemplateHash, 0u);
}

TEST(PFXEffectData, TheRecordGoesRoundAndNeverFlagsASplineItLacks)
{
    // 0x1F contains the spline flag 0x10 although no spline is set. Writing reports that and
    // stores 0x0F.
    Data d = Described(LOOPING, 0x1F, 1.0f, 2.0f);
    d.m_xVolume.m_uType = 1;
    d.m_xVolume.m_xBox = Kelto_Bounding_Box(-1, 1, -2, 2, -3, 3);
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    Kelto_TestAssertCapture xCapture;
    const std::vector<u8> aucNoSpline = Bytes([&](Kelto_Chunk_Stream& x) { d.Write(x, Kelto_Vector_3(1, 2, 3), xIdentity); });
    EXPECT_TRUE(xCapture.Has("Flagged to use spline but don't actually have one"));
    Data xRead;
    Kelto_Vector_3 xPosition(0, 0, 0);
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Chunk_Memory_Stream xIn((u32)aucNoSpline.size(), (const void*)aucNoSpline.data());
    ASSERT_TRUE(xRead.Read(xIn, xPosition, xOrientation));
    // All bytes are used up, so reader and writer agree on the length of the record.
    EXPECT_EQ(xIn.GetPosition(), aucNoSpline.size());
    EXPECT_EQ(xRead.m_uFlags, 0x0Fu) << "the spline flag is not stored without a spline";
    EXPECT_EQ(xRead.m_pxSpline, nullptr);
    EXPECT_TRUE(xRead.m_xVolume == d.m_xVolume);
    EXPECT_EQ(xPosition.y, 2.0f);
    // Compared with a tolerance, since the orientation is packed when written and loses some
    // precision.
    EXPECT_NEAR(xOrientation.e11, 1.0f, 1e-3f);

    // An unknown volume type stops the record.
    std::vector<u8> aucBad = aucNoSpline;
    // The sum is the length of the fields before the volume type, 48 bytes. The low byte there
    // goes from 1 to 9.
    aucBad[4 + 4 + 12 + 4 + 12 + 12] = 9;
    Kelto_Chunk_Memory_Stream xBad((u32)aucBad.size(), (const void*)aucBad.data());
    EXPECT_FALSE(xRead.Read(xBad, xPosition, xOrientation));

    // Copies are deep.
    Data xCopy(d);
    EXPECT_EQ(Bytes([&](Kelto_Chunk_Stream& x) { xCopy.Write(x, Kelto_Vector_3(1, 2, 3), xIdentity); }), aucNoSpline);
}
