/*
 * Checks the parameter objects that hold the settings of the navigation searches: their chunk
 * blocks, their type ids and their exchange with the functors. A table gives each kind its id, a
 * function that changes its members and the ids it should answer to, and the block and type tests
 * loop over it. The other tests send values from a parameter object through ReadParams into a
 * functor and back out through WriteParams, to see what is converted, kept or refused. Block tests
 * compare written bytes, so a member is covered only if the table moves it off its default.
 */
#include "kelto/independent/ai/kelto_navigation_functorparams.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"

using namespace Kelto_Navigation;

namespace
{
// A constant carries its value with it, so it can be resolved with a null context, as the tests
// here do.
Vesk_MetaValue ParamsConstant(const Kelto_Any_Type& xValue)
{
    return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue);
}

// Only the bytes up to the write position are the block; the stream's buffer may be larger, so its
// size is not used.
std::vector<u8> WriteParamsBlock(const FunctorParams& rxParams)
{
    Kelto_Chunk_Memory_Stream xOut(0, true);
    rxParams.WriteToChunkStream(xOut);
    return std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
}

// The count of unread bytes is stored whether or not the read succeeded. It lets a caller tell a
// complete read from one that stopped early without an error.
bool ReadParamsBlock(FunctorParams& rxParams, const std::vector<u8>& auc, u32* puLeft = nullptr)
{
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    const bool bRead = rxParams.ReadFromChunkStream(xIn);
    if (puLeft)
        *puLeft = xIn.GetBytesLeft();
    return bRead;
}

// The result starts at -1 in each component, a value the tests do not expect from it, so a resolve
// that reports success without writing is noticed by the caller's comparison.
Kelto_Vector_3 MetaVector(const Vesk_MetaValue& rxValue)
{
    Kelto_Vector_3 x(-1.0f, -1.0f, -1.0f);
    EXPECT_TRUE(ResolveMetaVector(rxValue, nullptr, x));
    return x;
}

f32 MetaFloat(const Vesk_MetaValue& rxValue)
{
    f32 f = -1.0f;
    EXPECT_TRUE(ResolveMetaFloat(rxValue, nullptr, f));
    return f;
}

// Shared by the two kinds that hold a tactical block. A value equal to the member's default would
// hide a reader that skips the member, so a new member needs a differing value here.
void SetEveryTacticalTerm(TacticalParamsBlock& rx)
{
    rx.m_bUseLineOfFire = true;
    rx.m_fLineOfFireFactor = 2.5f;
    rx.m_bWantLineOfFire = true;
    rx.m_xLineOfFireTarget = ParamsConstant(Kelto_Any_Type(Kelto_Vector_3(1, 2, 3)));
    rx.m_bUseCoverDistance = true;
    rx.m_fCoverDistanceFactor = 3.5f;
    rx.m_fCoverReferenceDistance = 12.0f;
    rx.m_bAvoid = true;
    rx.m_fAvoidFactor = 0.25f;
    rx.m_xAvoidRadius = ParamsConstant(Kelto_Any_Type(4.0f));
    rx.m_xAvoidPosition = ParamsConstant(Kelto_Any_Type(Kelto_Vector_3(7, 8, 9)));
}

// One row of the table. The id decides which class is created, and the change function casts to
// that class without a check, so the two must agree.
struct ParamsKind
{
    u32 uKind;
    // Sets every member away from its default.
    std::function<void(FunctorParams&)> fnChange;
    // The ids IsOfType accepts.
    std::vector<u32> auIsOf;
};

// Built once on first use and shared by the tests. Each cast names the class that
// CreateBaseFunctorParams returns for the id in the same row; a wrong pair would write through the
// wrong type.
const std::vector<ParamsKind>& ParamsKinds()
{
    static const std::vector<ParamsKind> s_ax = {
        {10, [](FunctorParams& r) { SetEveryTacticalTerm(static_cast<TacticalPathParams&>(r).m_xTactical); }, {10}},
        {11,
         [](FunctorParams& r) {
             auto& x = static_cast<ProximityPathParams&>(r);
             x.m_xProximityPosition = ParamsConstant(Kelto_Any_Type(Kelto_Vector_3(4, 5, 6)));
             x.m_fRadius = 6.0f;
             x.m_fInsideFactor = 2.0f;
             x.m_fOutsideFactor = 3.0f;
         },
         {11}},
        {50,
         [](FunctorParams& r) {
             auto& x = static_cast<FleeParams&>(r);
             x.m_xFleeOrigin = ParamsConstant(Kelto_Any_Type(Kelto_Vector_3(1, 0, 1)));
             x.m_fFleeDistance = 9.0f;
         },
         {50}},
        {51,
         [](FunctorParams& r) {
             auto& x = static_cast<TacticalFleeParams&>(r);
             x.m_fFleeDistance = 8.0f;
             SetEveryTacticalTerm(x.m_xTactical);
         },
         {51, 50}},
        {52,
         [](FunctorParams& r) {
             auto& x = static_cast<DirectionalFleeParams&>(r);
             x.m_fFleeDistance = 7.0f;
             x.m_xDirection = ParamsConstant(Kelto_Any_Type(Kelto_Vector_3(0, 0, 1)));
         },
         {52, 50}},
        {53,
         [](FunctorParams& r) {
             auto& x = static_cast<BoundedFleeParams&>(r);
             x.m_fFleeDistance = 6.0f;
             x.m_fBoundRadius = 30.0f;
             x.m_xCentralPosition = ParamsConstant(Kelto_Any_Type(Kelto_Vector_3(3, 3, 3)));
         },
         {53, 50}},
        {100, [](FunctorParams& r) { static_cast<FloodParams&>(r).m_fMaxCost = 44.0f; }, {100}},
        {101,
         [](FunctorParams& r) {
             auto& x = static_cast<DirectionalSearchParams&>(r);
             x.m_fMaxCost = 43.0f;
             x.m_xDirection = ParamsConstant(Kelto_Any_Type(Kelto_Vector_3(1, 0, 0)));
         },
         {101, 100}},
        {102,
         [](FunctorParams& r) {
             // The inherited members are set along with the class's own, because the block of a
             // derived kind also contains its bases' parts.
             auto& x = static_cast<RangedSearchParams&>(r);
             x.m_fMaxCost = 42.0f;
             x.m_xDirection = ParamsConstant(Kelto_Any_Type(Kelto_Vector_3(0, 0, -1)));
             x.m_fMinDistance = 2.0f;
         },
         {102, 101, 100}},
    };
    return s_ax;
}

// Only the line of fire test installs a graph; the others need no waypoints.
class FunctorParamsTest : public kelto_ai_test::NavigationGraphTest
{
};
} // namespace

TEST_F(FunctorParamsTest, EveryKindsBlockRoundTripsAndOtherVersionsAreRefused)
{
    for (const ParamsKind& k : ParamsKinds())
    {
        std::unique_ptr<FunctorParams> pxDefault(CreateBaseFunctorParams(k.uKind));
        std::unique_ptr<FunctorParams> pxChanged(CreateBaseFunctorParams(k.uKind));
        ASSERT_TRUE(pxDefault && pxChanged) << k.uKind;
        k.fnChange(*pxChanged);
        const std::vector<u8> aucDefault = WriteParamsBlock(*pxDefault);
        const std::vector<u8> aucChanged = WriteParamsBlock(*pxChanged);
        // Guards the table itself: if the change altered no byte, the round trip below would pass
        // without proving anything.
        EXPECT_NE(aucDefault, aucChanged) << k.uKind;

        // Read into an object of defaults, it writes the same block again, every byte read.
        std::unique_ptr<FunctorParams> pxRead(CreateBaseFunctorParams(k.uKind));
        // Starts at 1 so that the 0 expected below has to come from the read.
        u32 uLeft = 1;
        ASSERT_TRUE(ReadParamsBlock(*pxRead, aucChanged, &uLeft)) << k.uKind;
        EXPECT_EQ(uLeft, 0u) << k.uKind;
        EXPECT_EQ(WriteParamsBlock(*pxRead), aucChanged) << k.uKind;
        // Copies keep every member.
        std::unique_ptr<FunctorParams> pxCopy(CreateBaseFunctorParams(k.uKind));
        ASSERT_TRUE(ReadParamsBlock(*pxCopy, aucDefault));
        EXPECT_EQ(WriteParamsBlock(*pxCopy), aucDefault) << k.uKind;

        // Every version word of the chain (each class writes its own before its base's).
        for (size_t uWord = 0; uWord * 4 + 4 <= aucChanged.size(); ++uWord)
        {
            std::vector<u8> auc = aucChanged;
            // The recognised version is 0 and the version words lead the block, so the loop goes
            // on while it meets zero words. The first word that is not zero is taken as the start
            // of the members.
            if (auc[uWord * 4] != 0 || auc[uWord * 4 + 1] != 0 || auc[uWord * 4 + 2] != 0 || auc[uWord * 4 + 3] != 0)
                break;
            // The low byte comes first, so this turns the word into 1, the number the expected
            // message names. The bytes are a fresh copy on each pass, so exactly one version is
            // wrong at a time.
            auc[uWord * 4] = 1;
            std::unique_ptr<FunctorParams> px(CreateBaseFunctorParams(k.uKind));
            // Created anew for each word, so a message from an earlier pass cannot satisfy the
            // check.
            Kelto_TestAssertCapture xCapture;
            EXPECT_FALSE(ReadParamsBlock(*px, auc)) << k.uKind << " version word " << uWord;
            EXPECT_TRUE(xCapture.Has("Unknown chunk version (1), max version recognised is 0")) << k.uKind;
        }
        // A block cut short never reads as sound: the reader fails, or the stream reports the
        // short read (inside a meta value, whose own reader goes on).
        for (size_t uCut = 0; uCut < aucChanged.size(); ++uCut)
        {
            std::unique_ptr<FunctorParams> px(CreateBaseFunctorParams(k.uKind));
            Kelto_TestAssertCapture xCapture;
            const bool bRead =
                ReadParamsBlock(*px, std::vector<u8>(aucChanged.begin(), aucChanged.begin() + uCut));
            EXPECT_TRUE(!bRead || xCapture.Has("Not enough data to be read.")) << k.uKind << " cut at " << uCut;
        }
    }
}

TEST_F(FunctorParamsTest, IsOfTypeAnswersTheKindsUpTheDerivationChain)
{
    // Holds the ids of all kinds in the table and also 0, 1 and 12, which no row lists, so wrong
    // acceptance is tested as well as wrong refusal.
    const u32 auAll[] = {0, 1, 10, 11, 12, 50, 51, 52, 53, 100, 101, 102};
    for (const ParamsKind& k : ParamsKinds())
    {
        std::unique_ptr<FunctorParams> px(CreateBaseFunctorParams(k.uKind));
        for (u32 uID : auAll)
        {
            // The relation goes one way. Kind 102 also answers 101 and 100, but kind 100 must not
            // answer 102.
            const bool bExpected = std::find(k.auIsOf.begin(), k.auIsOf.end(), uID) != k.auIsOf.end();
            EXPECT_EQ(px->IsOfType(uID), bExpected) << k.uKind << " asked " << uID;
        }
    }
    // A base object answers the id it was built with.
    FunctorParams xBase(1001);
    EXPECT_TRUE(xBase.IsOfType(1001));
    EXPECT_FALSE(xBase.IsOfType(10));
    // Copy assignment takes the type id and the members.
    FleeParams xFlee;
    xFlee.m_fFleeDistance = 3.0f;
    // Built with a different id from xFlee on purpose: the 50 found after the assignment can then
    // only have been copied.
    FleeParams xOther(FUNCTOR_PARAMS_TACTICAL_FLEE);
    xOther = xFlee;
    EXPECT_EQ(xOther.GetTypeID(), 50u);
    EXPECT_EQ(xOther.m_fFleeDistance, 3.0f);
}

TEST_F(FunctorParamsTest, MetaValuesOfAnotherTypeOrUnresolvedKeepTheFunctorsValue)
{
    FleeFunctor xFlee;
    // Gives the functor known values first. The origin must survive both reads below, while the
    // distance of 4 must be replaced.
    xFlee.SetFleeFrom(Kelto_Vector_3(5, 6, 7), 4.0f);
    // The first origin resolves to a float where a vector is needed. The second names a
    // blackboard, but the read is given none, so it yields nothing.
    for (const Vesk_MetaValue& xOrigin :
         {ParamsConstant(Kelto_Any_Type(2.0f)), Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type())})
    {
        FleeParams xParams;
        xParams.m_xFleeOrigin = xOrigin;
        xParams.m_fFleeDistance = 9.0f;
        xFlee.ReadParams(nullptr, xParams);
        // A fresh object, so the origin found in it was written by the functor and is not left
        // over from the one that was read.
        FleeParams xOut;
        xFlee.WriteParams(xOut);
        EXPECT_EQ(MetaVector(xOut.m_xFleeOrigin), Kelto_Vector_3(5, 6, 7));
        // The plain member is taken.
        EXPECT_EQ(xOut.m_fFleeDistance, 9.0f);
    }
    // A float where a vector is wanted, a vector where a float is wanted.
    TacticalPathFindFunctor xTactical;
    // The functor stores the radius squared, so 16 stands for a radius of 4. It is set directly
    // here to have something that a refused value must not overwrite.
    xTactical.GetTacticalCosts().m_fAvoidRadiusSquared = 16.0f;
    xTactical.GetTacticalCosts().m_xAvoidPosition = Kelto_Vector_3(1, 1, 1);
    TacticalPathParams xParams;
    xParams.m_xTactical.m_bAvoid = true;
    xParams.m_xTactical.m_xAvoidRadius = ParamsConstant(Kelto_Any_Type(Kelto_Vector_3(3, 3, 3)));
    xParams.m_xTactical.m_xAvoidPosition = ParamsConstant(Kelto_Any_Type(3.0f));
    xTactical.ReadParams(nullptr, xParams);
    EXPECT_EQ(xTactical.GetTacticalCosts().m_fAvoidRadiusSquared, 16.0f);
    EXPECT_EQ(xTactical.GetTacticalCosts().m_xAvoidPosition, Kelto_Vector_3(1, 1, 1));
    // Each member is taken or refused on its own: the flag arrives although both meta values
    // beside it were unusable.
    EXPECT_TRUE(xTactical.GetTacticalCosts().m_bAvoid);
}

TEST_F(FunctorParamsTest, RadiiAreSquaredOnReadingAndRootedOnWriting)
{
    ProximityPathParams xProximity;
    xProximity.m_fRadius = 3.0f;
    ProximityPathFindFunctor xSearch;
    xSearch.ReadParams(nullptr, xProximity);
    ProximityPathParams xProximityOut;
    xSearch.WriteParams(xProximityOut);
    EXPECT_FLOAT_EQ(xProximityOut.m_fRadius, 3.0f);
    // The setter takes a plain radius just as the parameter object does, so writing gives 2 back
    // and not its square or its root.
    xSearch.SetProximityRadius(2.0f);
    xSearch.WriteParams(xProximityOut);
    EXPECT_FLOAT_EQ(xProximityOut.m_fRadius, 2.0f);

    TacticalPathParams xTactical;
    xTactical.m_xTactical.m_xAvoidRadius = ParamsConstant(Kelto_Any_Type(5.0f));
    TacticalPathFindFunctor xTacticalSearch;
    xTacticalSearch.ReadParams(nullptr, xTactical);
    // Here the stored form can be seen: a radius of 5 is held as 25, and writing takes the root to
    // give 5 again. The float comparison allows for rounding in the root.
    EXPECT_FLOAT_EQ(xTacticalSearch.GetTacticalCosts().m_fAvoidRadiusSquared, 25.0f);
    TacticalPathParams xTacticalOut;
    xTacticalSearch.WriteParams(xTacticalOut);
    EXPECT_FLOAT_EQ(MetaFloat(xTacticalOut.m_xTactical.m_xAvoidRadius), 5.0f);

    BoundedFleeParams xBounded;
    xBounded.m_fBoundRadius = 6.0f;
    BoundedFleeFunctor xFlee;
    xFlee.ReadParams(nullptr, xBounded);
    BoundedFleeParams xBoundedOut;
    // Set to something other than 6 first, so the check fails if WriteParams leaves the bound
    // radius alone.
    xBoundedOut.m_fBoundRadius = 1.0f;
    xFlee.WriteParams(xBoundedOut);
    EXPECT_FLOAT_EQ(xBoundedOut.m_fBoundRadius, 6.0f);

    RangedSearchParams xRanged;
    xRanged.m_fMinDistance = 1.5f;
    RangedSearchFunctor xRangedSearch;
    xRangedSearch.ReadParams(nullptr, xRanged);
    RangedSearchParams xRangedOut;
    xRangedSearch.WriteParams(xRangedOut);
    EXPECT_FLOAT_EQ(xRangedOut.m_fMinDistance, 1.5f);
}

TEST_F(FunctorParamsTest, TheLineOfFireTargetIsKeptAsAWaypointAndWrittenAsItsPosition)
{
    kelto_ai_test::WaypointDesc a, b;
    a.xPosition = Kelto_Vector_3(0, 0, 0);
    a.ausTargets = {1};
    b.xPosition = Kelto_Vector_3(10, 0, 0);
    // Installed without renumbering, so b is certain to be waypoint 1, the id checked below.
    Install({a, b}, false);
    TacticalFleeParams xParams;
    xParams.m_xTactical.m_bUseLineOfFire = true;
    // About 0.54 from waypoint 1 and more than 9 from waypoint 0, so the choice is clear, yet not
    // exactly on the waypoint, which shows below that the position itself is not kept.
    xParams.m_xTactical.m_xLineOfFireTarget = ParamsConstant(Kelto_Any_Type(Kelto_Vector_3(9.5f, 0.2f, 0.0f)));
    TacticalFleeFunctor xFlee;
    xFlee.ReadParams(nullptr, xParams);
    EXPECT_EQ(xFlee.GetTacticalCosts().m_usLineOfFireTarget, 1);
    TacticalFleeParams xOut;
    xOut.m_xTactical.m_xLineOfFireTarget = ParamsConstant(Kelto_Any_Type(Kelto_Vector_3(-1, -1, -1)));
    xFlee.WriteParams(xOut);
    // The target comes back as (10, 0, 0), where waypoint 1 stands, and not as the (9.5, 0.2, 0)
    // that was read. Reading and writing therefore moves a target onto its waypoint.
    EXPECT_EQ(MetaVector(xOut.m_xTactical.m_xLineOfFireTarget), Kelto_Vector_3(10, 0, 0));
    EXPECT_TRUE(xOut.m_xTactical.m_bUseLineOfFire);

    // Without a target waypoint the written target stays as it was.
    TacticalFleeFunctor xNoTarget;
    // xOut still holds the target written by the functor before, so an unchanged (10, 0, 0) shows
    // that this one wrote none.
    xNoTarget.WriteParams(xOut);
    EXPECT_EQ(MetaVector(xOut.m_xTactical.m_xLineOfFireTarget), Kelto_Vector_3(10, 0, 0));
    // A parameter object of another kind is left alone.
    FloodParams xFlood;
    xFlood.m_fMaxCost = 5.0f;
    // Flood parameters have the id 100, which is not on the flee chain of 51 and 50. WriteParams
    // has to find that out before it treats the object as its own kind.
    xFlee.WriteParams(xFlood);
    EXPECT_EQ(xFlood.m_fMaxCost, 5.0f);
}
