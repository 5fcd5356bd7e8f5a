/*
 * Checks how Talmor_Attractors_System turns the engine's compiled attractor IDs into a registry of
 * handlers made by an installed factory. The factory used here makes handlers that count their
 * making and deletion and keep the blueprints they are handed, in static logs that outlive them.
 * The fixture empties the logs, installs the factory and creates the engine system; a test then
 * compiles its IDs, calls Initialise and compares the registry with the logs. The IDs have to be
 * compiled before Initialise, which files them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/attractors/kelto_attractor_system.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "project/talmor/game/independent/attractors/talmor_attractors_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"

namespace
{
// Records what each handler was handed and when it went.
struct AttractorHandlerLog
{
    static std::vector<Kelto_Blueprint*>& Applied()
    {
        // A function-local static lasts for the whole run, so counts would carry over between
        // tests if SetUp did not clear them.
        static std::vector<Kelto_Blueprint*> s_ax;
        return s_ax;
    }
    static int& Made()
    {
        static int s_i = 0;
        return s_i;
    }
    static int& Deleted()
    {
        static int s_i = 0;
        return s_i;
    }
};

class RecordingAttractorHandler : public Talmor_AttractorHandler
{
public:
    RecordingAttractorHandler() { ++AttractorHandlerLog::Made(); }
    ~RecordingAttractorHandler() override { ++AttractorHandlerLog::Deleted(); }
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override { AttractorHandlerLog::Applied().push_back(pxBlueprint); }
};

Talmor_AttractorHandler* MakeRecordingAttractorHandler()
{
    // The registry owns what the factory returns: the tests delete no handler, and Deleted() shows
    // when the registry did.
    return KELTO_NEW RecordingAttractorHandler();
}

class AttractorsSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AttractorHandlerLog::Applied().clear();
        AttractorHandlerLog::Made() = 0;
        AttractorHandlerLog::Deleted() = 0;
        Talmor_Attractors_System::SetHandlerFactory(&MakeRecordingAttractorHandler);
        Kelto_Attractor_System::Create();
    }
    void TearDown() override
    {
        // The registry goes first, so its handlers are deleted before the blueprints they were
        // handed. A test may already have called Shutdown or Destroy, so both run a second time
        // here.
        Talmor_Attractors_System::Shutdown();
        Talmor_Attractors_System::SetHandlerFactory(nullptr);
        Kelto_Attractor_System::Destroy();
        Kelto_Blueprint_System::Shutdown();
    }
    static void Compiled(const std::vector<u32>& auIDs)
    {
        Kelto_Attractor_System* px = Kelto_Attractor_System::GetInstance();
        // A failed ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(px->AllocateCompiledAttractors(static_cast<s32>(auIDs.size())));
        for (size_t i = 0; i < auIDs.size(); ++i)
            px->GetCompiledAttractor(static_cast<s32>(i))->SetID(auIDs[i]);
    }
};

TEST_F(AttractorsSystemTest, NoCompiledAttractorsFileNothingAndLookUpNoBlueprint)
{
    Talmor_Attractors_System::Initialise();
    EXPECT_EQ(Talmor_Attractors_System::GetNumHandlers(), 0u);
    EXPECT_EQ(AttractorHandlerLog::Made(), 0);
    // Shutdown of the empty registry does nothing.
    Talmor_Attractors_System::Shutdown();
    EXPECT_EQ(Talmor_Attractors_System::GetNumHandlers(), 0u);
    EXPECT_EQ(AttractorHandlerLog::Deleted(), 0);
}

TEST_F(AttractorsSystemTest, EveryIDGetsOneHandlerTheFirstStaysAndOnlyABlueprintIsApplied)
{
    Kelto_Blueprint* pxBlueprint =
        kelto_attachment_test::AddBlueprint(Talmor_Attractors_System::BLUEPRINT_TYPE_ATTRACTOR, 31, {});
    // A blueprint of another type under the same hash is not the attractor's.
    kelto_attachment_test::AddBlueprint(0x1234, 32, {});
    // Traced: the first 31 is made, given its blueprint and filed; 32 is made and filed without
    // one; the second 31 is made and given the blueprint, then refused and deleted; 0 is filed
    // like other IDs. That gives 4 made, 1 deleted, 3 filed and 2 applied.
    Compiled({31, 32, 31, 0});
    Talmor_Attractors_System::Initialise();
    EXPECT_EQ(Talmor_Attractors_System::GetNumHandlers(), 3u);
    EXPECT_EQ(AttractorHandlerLog::Made(), 4);
    EXPECT_EQ(AttractorHandlerLog::Deleted(), 1) << "the refused handler of the second 31 goes at once";
    EXPECT_EQ(AttractorHandlerLog::Applied(), (std::vector<Kelto_Blueprint*>{pxBlueprint, pxBlueprint}));
    Talmor_AttractorHandler* pxFirst = Talmor_Attractors_System::FindHandler(31);
    EXPECT_NE(pxFirst, nullptr);
    EXPECT_NE(Talmor_Attractors_System::FindHandler(32), nullptr) << "a handler without a blueprint";
    EXPECT_NE(Talmor_Attractors_System::FindHandler(0), nullptr);
    EXPECT_EQ(Talmor_Attractors_System::FindHandler(33), nullptr);

    // Shutdown deletes what it filed; a second Initialise fills the registry again.
    Talmor_Attractors_System::Shutdown();
    EXPECT_EQ(Talmor_Attractors_System::GetNumHandlers(), 0u);
    // The one refused earlier plus the three that were filed.
    EXPECT_EQ(AttractorHandlerLog::Deleted(), 4);
    Talmor_Attractors_System::Initialise();
    EXPECT_EQ(Talmor_Attractors_System::GetNumHandlers(), 3u);
}

TEST_F(AttractorsSystemTest, WithoutTheEnginesAttractorSystemTheReportAndNothingFiled)
{
    Kelto_Attractor_System::Destroy();
    // The capture has to exist before Initialise, or the report would be missed.
    Kelto_TestAssertCapture xCapture;
    Talmor_Attractors_System::Initialise();
    EXPECT_TRUE(xCapture.Has("Kelto_Attractor_System not created"));
    EXPECT_EQ(Talmor_Attractors_System::GetNumHandlers(), 0u);
    EXPECT_EQ(AttractorHandlerLog::Made(), 0);
}
} // namespace
