#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_group.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace pfx_group_test
{
using Group = Kelto_PFX_Group;

// These serve as storage keys, so they must differ from one another; the values carry no other
// meaning in the tests.
const u32 uEFFECT = 0x51A7B1BAu;
const u32 uGROUPED_A = 0x51A7B1BBu;
const u32 uGROUPED_B = 0x51A7B1BCu;
const u32 uTRAIL = 0x51A7B1BDu;
// SetUp adds no template under this key, which is what lets the loading test name a template that
// cannot be found.
const u32 uNOT_LOADED = 0x51A7B1B7u;

// Uses the one template that no blueprint here puts in a group, so an instance enters a group only
// through an explicit AddEffect call.
class TestEffect : public Kelto_PFX_Effect
{
public:
    TestEffect() : Kelto_PFX_Effect(uEFFECT, 0, 12402) {}
};

TestParam UInt(u32 uHash, u32 uValue)
{
    return TestParam{uHash, 0, 0, uValue, ""};
}

class PFXGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Blueprint data is static state shared by the whole test program, so each test starts by
        // dropping whatever an earlier one left.
        Kelto_Blueprint_System::Reset();
        Kelto_PFX_System::Initialise();
        m_xClock.StepFrames(1, 0.125f);
        for (u32 uHash : {uEFFECT, uGROUPED_A, uGROUPED_B})
        {
            Kelto_PFX_Effect_Template* pxTemplate = new Kelto_PFX_Effect_Template();
            // One trail entry makes the effect usable.
            pxTemplate->m_uNumSources = 1;
            // The array length has to match m_uNumSources above; raise both together when adding a
            // source.
            pxTemplate->m_pxSources.reset(new Kelto_PFX_SourceEntry[1]);
            pxTemplate->m_pxSources[0].m_bIsTrail = true;
            pxTemplate->m_pxSources[0].m_uTemplateHash = uTRAIL;
            // Long enough that no effect runs out by itself: the busiest test takes eight steps of
            // 0.125, which is 1.0 in total. Any stop seen is therefore the group's doing or an
            // explicit release.
            pxTemplate->m_fDuration = 10.0f;
            Kelto_PFX_EffectTemplateStorage::Get().Add(uHash, pxTemplate, "pfxgroup_effect");
        }
        Kelto_PFX_TrailTemplateStorage::Get().Add(uTRAIL, new Kelto_PFX_Trail_Template(), "pfxgroup_trail");
        // Discards anything raised during set-up, so that a count of zero or a matched message
        // speaks for the test body alone.
        m_xAsserts.Clear();
    }
    void TearDown() override
    {
        // Groups go first, while the templates are still loaded, because releasing them also
        // clears m_pxGroup on those templates.
        Group::ReleaseGroups();
        Kelto_PFX_System::ClearAll();
        Kelto_PFX_System::UnloadTemplates();
        Kelto_PFX_System::Shutdown();
        Kelto_PFX_Effect::SetSourceFactory(nullptr);
        Kelto_Blueprint_System::Shutdown();
    }

    // A new effect a little later than the one before.
    u32 NewEffect()
    {
        // Stepping before construction gives each effect its own start time, which is what the
        // group compares to find the oldest. Without it all effects would tie and entry order
        // would decide.
        m_xClock.StepFrames(1, 0.125f);
        // The pointer is not kept: from here on the tests reach the effect only through its id.
        return (new TestEffect())->GetEffectID();
    }
    // Ids come back in entry order, and the vector comparisons in the tests depend on that order
    // as well as on the contents.
    static std::vector<u32> Members(const Group& rxGroup, bool bStopRequested)
    {
        std::vector<u32> auIDs;
        for (u32 u = 0; u < rxGroup.GetEntryCount(); ++u)
            if (rxGroup.GetEntry(u).m_bStopRequested == bStopRequested)
                auIDs.push_back(rxGroup.GetEntry(u).m_uEffectID);
        return auIDs;
    }

    Kelto_TestClock m_xClock;
    Kelto_TestAssertCapture m_xAsserts;
};

TEST_F(PFXGroupTest, PastTheLowThresholdTheOldestStopsEmittingAndAFullGroupStopsItAtOnce)
{
    // Low threshold 2, maximum 4. Effects 0 and 1 join freely; adding 2 finds two members and asks
    // 0 to stop; adding 3 asks 1 to stop; adding 4 finds the group full, so 0 is removed outright
    // and no further member is asked.
    Group xGroup(2, 4);
    u32 auIDs[5];
    for (u32 u = 0; u < 5; ++u)
    {
        auIDs[u] = NewEffect();
        Group::AddEffect(&xGroup, auIDs[u]);
        if (u == 2)
        {
            EXPECT_EQ(Members(xGroup, true), std::vector<u32>({auIDs[0]}));
            // The request is first only a flag on the entry; the effect's state is checked after a
            // dependency update.
            Kelto_PFX_System::UpdateDependencies();
            EXPECT_EQ(Kelto_PFX_System::GetEffectState(auIDs[0]), KELTO_PFX_EFFECT_STOPPING);
        }
    }
    // The fifth stopped the oldest of all at once and took its place.
    EXPECT_EQ(xGroup.GetEntryCount(), 4u);
    for (u32 u = 0; u < xGroup.GetEntryCount(); ++u)
        EXPECT_NE(xGroup.GetEntry(u).m_uEffectID, auIDs[0]);
    // Its stop request was already made: only the second member has one now.
    EXPECT_EQ(Members(xGroup, true), std::vector<u32>({auIDs[1]}));
    Kelto_PFX_System::UpdateDependencies();
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_FALSE(Kelto_PFX_System::DoesEffectExist(auIDs[0]));
    // Reaching the threshold or the maximum is normal running and must raise no assert.
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(PFXGroupTest, ScansReportWhenNobodyIsLeftToStopAndDropOneVanishedMemberAtATime)
{
    struct Case
    {
        const char* szName;
        u32 uLow;
        u32 uMax;
    };
    // Every member already asked to stop: the newcomer joins all the same.
    {
        Group xGroup(2, 4);
        const u32 uA = NewEffect();
        const u32 uB = NewEffect();
        Group::AddEffect(&xGroup, uA);
        Group::AddEffect(&xGroup, uB);
        // With false the oldest member not yet asked is flagged and stays in the group, so two
        // calls flag both and neither frees a slot.
        Group::StopOldest(&xGroup, false);
        Group::StopOldest(&xGroup, false);
        EXPECT_EQ(Members(xGroup, true), std::vector<u32>({uA, uB}));
        EXPECT_FALSE(m_xAsserts.Has("Didnt find a PFX to stop"));
        // Two members meet the threshold of 2, so this add scans again and finds nobody left to
        // ask.
        const u32 uC = NewEffect();
        Group::AddEffect(&xGroup, uC);
        EXPECT_TRUE(m_xAsserts.Has("Didnt find a PFX to stop"));
        EXPECT_TRUE(m_xAsserts.Has("uEffectToStop != 0"));
        EXPECT_EQ(Members(xGroup, false), std::vector<u32>({uC}));
    }
    m_xAsserts.Clear();
    // A member whose effect is gone is dropped by the next scan, which stops nobody.
    {
        Group xGroup(1, 4);
        const u32 uA = NewEffect();
        u32 uB = NewEffect();
        Group::AddEffect(&xGroup, uA);
        Group::AddEffect(&xGroup, uB);
        EXPECT_EQ(Members(xGroup, true), std::vector<u32>({uA}));
        // The id is copied first, so the later check does not depend on what ReleaseEffect leaves
        // in uB.
        const u32 uGone = uB;
        Kelto_PFX_System::ReleaseEffect(uB);
        Kelto_PFX_System::UpdateDependencies();
        Kelto_PFX_System::UpdateDependencies();
        ASSERT_FALSE(Kelto_PFX_System::DoesEffectExist(uGone));
        const u32 uC = NewEffect();
        // The scan spends itself on removing uB, so uC joins unflagged and the group holds two
        // entries: uA, flagged earlier, and uC.
        Group::AddEffect(&xGroup, uC);
        EXPECT_EQ(Members(xGroup, true), std::vector<u32>({uA}));
        EXPECT_EQ(Members(xGroup, false), std::vector<u32>({uC}));
    }
    // Equal start times: the earlier entry goes first.
    {
        Group xGroup(1, 4);
        // Built directly, not through NewEffect, because the clock must not move between the two.
        const u32 uA = (new TestEffect())->GetEffectID();
        const u32 uB = (new TestEffect())->GetEffectID();
        Group::AddEffect(&xGroup, uA);
        Group::AddEffect(&xGroup, uB);
        EXPECT_EQ(Members(xGroup, true), std::vector<u32>({uA}));
        // An immediate stop also considers members already asked to stop: uA is flagged, yet it is
        // the one removed.
        Group::StopOldest(&xGroup, true);
        EXPECT_EQ(Members(xGroup, false), std::vector<u32>({uB}));
        EXPECT_EQ(xGroup.GetEntryCount(), 1u);
    }
    // No room at all: nothing ever joins.
    {
        Group xGroup(0, 0);
        Group::AddEffect(&xGroup, NewEffect());
        EXPECT_EQ(xGroup.GetEntryCount(), 0u);
        EXPECT_TRUE(m_xAsserts.Has("PFX group is full, for some reason PFX have not been removed from the group."));
    }
}

TEST_F(PFXGroupTest, LoadingBuildsEveryGroupReportsItsDoubtfulLimitsAndHangsItOnItsTemplates)
{
    const u32 uROOT = 0x51A7B1B4u;
    // The first row is only the parent; the four rows naming uROOT as parent become the groups.
    // Their maximum and low threshold pairs are 4 and 2, 0 and 0, 1 and 3, and 5000 and 4, so one
    // is sound and each of the others trips a limit check.
    const TestType xType = {
        Group::BLUEPRINT_TYPE_HASH,
        {{uROOT, uROOT, 0, {}},
         {0x51A7B1B5u, 0x51A7B1B5u, uROOT,
          {UInt(Group::MAX_ACTIVE_HASH, 4), UInt(Group::LOW_THRESHOLD_HASH, 2),
           TestParam::Hash("EffectTemplate01", uGROUPED_A), TestParam::Hash("EffectTemplate02", uGROUPED_B)}},
         {0x51A7B1B6u, 0x51A7B1B6u, uROOT, {UInt(Group::MAX_ACTIVE_HASH, 0), UInt(Group::LOW_THRESHOLD_HASH, 0)}},
         {0x51A7B1B7u, 0x51A7B1B7u, uROOT,
          {UInt(Group::MAX_ACTIVE_HASH, 1), UInt(Group::LOW_THRESHOLD_HASH, 3),
           TestParam::Hash("EffectTemplate01", uGROUPED_B), TestParam::Hash("EffectTemplate02", uNOT_LOADED),
           TestParam::Hash("EffectTemplate04", uGROUPED_A)}},
         {0x51A7B1B8u, 0x51A7B1B8u, uROOT, {UInt(Group::MAX_ACTIVE_HASH, 5000), UInt(Group::LOW_THRESHOLD_HASH, 4)}}}};
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {xType}), false), 0u);
    Kelto_PFX_EffectTemplateStorage& rxTemplates = Kelto_PFX_EffectTemplateStorage::Get();

    Group::LoadGroups();
    ASSERT_EQ(Group::GetNumGroups(), 4u);
    EXPECT_TRUE(m_xAsserts.Has("PFX Group has a max limit of 0, and so no PFX will ever start. Is the parameter named "
                               "correctly, 'MaxActiveInGroup'"));
    EXPECT_TRUE(m_xAsserts.Has("uMaxPFXInGroup > 0"));
    EXPECT_TRUE(m_xAsserts.Has("PFX Group has a low threshold of 0, PFX will be stopped almost as soon as they start. "
                               "Check parameter, 'LowThreshold'"));
    EXPECT_TRUE(m_xAsserts.Has("Maximum number in PFX Group should be at least as big as the low threshold."));
    EXPECT_TRUE(m_xAsserts.Has("above the 1024 effects that can exist"));
    // The groups come in the blueprint system's order of the children.
    const Group* pxFirst = nullptr;
    const Group* pxThird = nullptr;
    u32 uFirst = 0;
    u32 uThird = 0;
    for (u32 u = 0; u < Group::GetNumGroups(); ++u)
    {
        // Groups are recognised by their maximum, since their order is not fixed here. After
        // loading the maxima are 4, 0, 1 and 1024, all different, so each match is unique.
        if (Group::GetGroup(u)->GetMaximum() == 4)
            pxFirst = Group::GetGroup(uFirst = u);
        if (Group::GetGroup(u)->GetMaximum() == 1)
            pxThird = Group::GetGroup(uThird = u);
    }
    ASSERT_TRUE(pxFirst && pxThird);
    EXPECT_EQ(pxFirst->GetMaximum(), 4u);
    EXPECT_EQ(pxFirst->GetLowThreshold(), 2u);
    // The threshold above the maximum is lowered to it; the list stops at the first gap and
    // skips a template that is not loaded.
    EXPECT_EQ(pxThird->GetLowThreshold(), 1u);
    // EffectTemplate02 names an unloaded template and is passed over, while the absent
    // EffectTemplate03 ends the reading, so uGROUPED_A under EffectTemplate04 is never reached.
    EXPECT_EQ(pxThird->GetTemplates(), std::vector<u32>({uGROUPED_B}));
    EXPECT_EQ(pxFirst->GetTemplates(), std::vector<u32>({uGROUPED_A, uGROUPED_B}));
    bool bHeld = false;
    for (u32 u = 0; u < Group::GetNumGroups(); ++u)
        bHeld = bHeld || Group::GetGroup(u)->GetMaximum() == 1024u;
    EXPECT_TRUE(bHeld);
    // A template named by two groups ends in the later.
    EXPECT_EQ(rxTemplates.Find(uGROUPED_A, false)->m_pxGroup, pxFirst);
    // Both groups list uGROUPED_B, and the one with the higher index links last and wins.
    // uGROUPED_A stays with pxFirst because the other group never reads that entry.
    EXPECT_EQ(rxTemplates.Find(uGROUPED_B, false)->m_pxGroup, uThird > uFirst ? pxThird : pxFirst);
    EXPECT_EQ(rxTemplates.Find(uEFFECT, false)->m_pxGroup, nullptr);

    // A new effect of a grouped template joins its group.
    const Kelto_Matrix_3x3 xIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);
    // Nothing here calls AddEffect: creation itself follows the template's m_pxGroup and enrols
    // the effect.
    const u32 uID = Kelto_PFX_Effect::Create(Kelto_Vector_3(0, 0, 0), xIdentity, uGROUPED_A, nullptr, 0x1, 12403, nullptr);
    ASSERT_NE(uID, KELTO_PFX_INVALID_EFFECT_ID);
    ASSERT_EQ(pxFirst->GetEntryCount(), 1u);
    EXPECT_EQ(pxFirst->GetEntry(0).m_uEffectID, uID);

    // Loading again starts afresh; releasing clears every template's group.
    Group::LoadGroups();
    EXPECT_EQ(Group::GetNumGroups(), 4u);
    Group::ReleaseGroups();
    EXPECT_EQ(Group::GetNumGroups(), 0u);
    EXPECT_EQ(rxTemplates.Find(uGROUPED_A, false)->m_pxGroup, nullptr);
    EXPECT_EQ(rxTemplates.Find(uGROUPED_B, false)->m_pxGroup, nullptr);
}
} // namespace pfx_group_test
