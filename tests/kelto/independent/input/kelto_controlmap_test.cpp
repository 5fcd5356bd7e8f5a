/*
 * Drives a control map from a simulated controller and checks the value each control ends up with,
 * how chains of maps combine, how a map is stored and read back, and how one is built from
 * blueprints. A test binds keys to controls, sets the controller's keys for one frame, updates the
 * map and then reads the control values, and that order matters in every value check. The map
 * remembers key states between updates, so rows of a table depend on the rows before them. The
 * blueprint tests add a fixture that fills the blueprint system before each test and shuts it down
 * afterwards.
 */
#include <gtest/gtest.h>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/input/kelto_controlmapping.h"
#include "kelto/independent/input/kelto_controlmapping_analogue.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/input/input_test_support.h"

namespace
{
// Returns a new mapping that the caller owns until a map accepts it through AddMapping; from then
// on the tests leave its deletion to the map. The weight scales the key's value, so a negative
// weight makes the key push its control below zero.
Kelto_ControlMapping* KeyMapping(s32 iKey, float fWeight, u32 uHoldType = 0)
{
    Kelto_ControlMapping_Params x;
    x.m_uType = KELTO_CONTROLMAPPING_KEY;
    x.m_iKey = iKey;
    x.m_fWeight = fWeight;
    x.m_uHoldType = uHoldType;
    return new Kelto_ControlMapping_Key(x);
}

class ControlMapTest : public InputTest
{
protected:
    // Prepares one frame of input but updates no map, so the caller has to call Update on its map
    // afterwards. The keys are written after Kelto_Input::Update and stay in place for the map to
    // read.
    void Frame(std::initializer_list<std::pair<u32, float>> axKeys)
    {
        SetFrameTime(0.125f);
        Kelto_Input::Update();
        // Clearing the keys first makes the list the complete state of the controller: a key left
        // out counts as released, even if it was down in the previous frame.
        for (u32 u = 0; u < m_xController.GetNumKeys(); ++u)
            m_xController.SetKeyValue(u, 0.0f);
        for (const auto& x : axKeys)
            m_xController.SetKeyValue(x.first, x.second);
    }
    TestController m_xController;
};
} // namespace

// A control takes its largest positive and its largest negative contribution and adds the two;
// contributions of the same sign do not add up. With key 1 at 0.25 and key 2 at 1.0 weighted -1,
// control 0 gets 0.25 - 1.0 = -0.75.
TEST_F(ControlMapTest, StrongestPositiveAndNegativeCancel)
{
    Kelto_ControlMap xMap(2);
    xMap.AddMapping(0, KeyMapping(1, 1.0f));
    xMap.AddMapping(0, KeyMapping(2, -1.0f));
    xMap.AddMapping(1, KeyMapping(3, 0.3f));
    xMap.AddMapping(1, KeyMapping(4, 0.8f));
    EXPECT_EQ(xMap.GetNumMappings(0), 2u);
    struct Row
    {
        std::initializer_list<std::pair<u32, float>> axKeys;
        float fControl0, fControl1;
    };
    // The empty first row is needed: a plain key mapping whose key is already down when its map
    // starts gives 0 until the key is released. Without that row the second one would read 0 on
    // control 1 instead of 0.8.
    const Row axRows[] = {
        {{}, 0.0f, 0.0f},
        {{{1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f}}, 0.0f, 0.8f}, // 0.3 and 0.8 give 0.8, not 1.1
        {{{1, 1.0f}, {3, 1.0f}}, 1.0f, 0.3f},
        {{{2, 1.0f}}, -1.0f, 0.0f},
        {{{1, 0.25f}, {2, 1.0f}}, -0.75f, 0.0f},
    };
    for (const Row& r : axRows)
    {
        Frame(r.axKeys);
        xMap.Update();
        EXPECT_FLOAT_EQ(xMap.GetValue(0), r.fControl0);
        EXPECT_FLOAT_EQ(xMap.GetValue(1), r.fControl1);
    }
    // Inactive mappings fall to 0 on the next update.
    xMap.Deactivate();
    // Keys 1 and 3 are pressed so that the zeros below can come only from the deactivation.
    // Control 0 was at -0.75 after the last row, so it also has a value to fall from.
    Frame({{1, 1.0f}, {3, 1.0f}});
    xMap.Update();
    EXPECT_EQ(xMap.GetValue(0), 0.0f);
    EXPECT_EQ(xMap.GetValue(1), 0.0f);
}

TEST_F(ControlMapTest, IndicesAndDoubleAddsAndAllocation)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_ControlMap xMap(3);
    // Index 2 is the last valid one in a map of three controls and raises no assert even with
    // nothing bound. Index 3 is one past the end: it reports and still returns 0.
    EXPECT_EQ(xMap.GetValue(2), 0.0f);
    EXPECT_EQ(xAsserts.Count(), 0u);
    EXPECT_EQ(xMap.GetValue(3), 0.0f);
    EXPECT_TRUE(xAsserts.Has("Control map index is out of range."));
    EXPECT_EQ(xMap.GetNumMappings(3), 0u);
    EXPECT_TRUE(xAsserts.Has("Can't find number of mappings requested."));

    Kelto_ControlMapping* pxMapping = KeyMapping(1, 1.0f);
    xMap.AddMapping(0, pxMapping);
    // The duplicate check covers the other controls too, not just the one being added to. The
    // second add is refused and control 2 stays empty, which leaves control 0 as the one holder of
    // the pointer.
    xMap.AddMapping(2, pxMapping);
    EXPECT_TRUE(xAsserts.Has("mapping added more than once, this will cause a crash"));
    EXPECT_TRUE(xAsserts.Has("pxMappingToTest != pxMapping"));
    EXPECT_EQ(xMap.GetNumMappings(2), 0u);
    EXPECT_EQ(xMap.AddKeyMapping(3, 1, 0), nullptr);
    EXPECT_TRUE(xAsserts.Has("Cannot store mapping."));

    // Allocating over an existing map reports and changes nothing: the three controls and the
    // mapping on control 0 survive. Free has to come first for a new size to take effect, as the
    // second Allocate shows.
    xMap.Allocate(5);
    EXPECT_TRUE(xAsserts.Has("We already have a control map allocated."));
    // GetNumberOfMappings counts controls, not bindings: it gives 3 here although a single mapping
    // is stored.
    EXPECT_EQ(xMap.GetNumberOfMappings(), 3u);
    EXPECT_EQ(xMap.GetNumMappings(0), 1u);
    xMap.DeleteMappings(0);
    EXPECT_EQ(xMap.GetNumMappings(0), 0u);
    xMap.Free();
    xMap.Allocate(5);
    EXPECT_EQ(xMap.GetNumberOfMappings(), 5u);

    Kelto_ControlMapping_Params xBad;
    xBad.m_uType = 7;
    EXPECT_EQ(xMap.AddMappingFromParams(0, xBad), nullptr);
    EXPECT_TRUE(xAsserts.Has("unhandled mapping type"));
}

// Maps linked as children feed the same control indices as the parent, so updating and reading the
// parent covers the whole chain. An accepted child belongs to the chain; a refused or removed one
// is the caller's to delete.
TEST_F(ControlMapTest, ChildChainsContinueTheParentsControls)
{
    Kelto_ControlMap xMap(3);
    xMap.AddMapping(0, KeyMapping(1, 0.5f));
    Kelto_ControlMap* pxChild = xMap.GetChildControlMap(true);
    ASSERT_NE(pxChild, nullptr);
    // Passing true creates a child only when there is none, so a second call returns the same map.
    EXPECT_EQ(xMap.GetChildControlMap(true), pxChild);
    pxChild->AddMapping(0, KeyMapping(2, 1.0f));
    // A child of fewer controls: refused as a link, but a grandchild of the
    // same size continues the chain for the controls it has.
    Kelto_ControlMap* pxSmall = new Kelto_ControlMap(1);
    EXPECT_FALSE(xMap.AddChildControlMap(pxSmall));
    delete pxSmall;
    Kelto_ControlMap* pxGrandChild = new Kelto_ControlMap(3);
    pxGrandChild->AddMapping(2, KeyMapping(3, -1.0f));
    // The parent already has a child, so the new map goes to the end of the chain, behind pxChild.
    // Adding the same map again is refused, which keeps the chain free of loops.
    EXPECT_TRUE(xMap.AddChildControlMap(pxGrandChild));
    EXPECT_FALSE(xMap.AddChildControlMap(pxGrandChild));

    // A frame with all keys up lets the mappings of all three maps see their keys released before
    // the presses that count.
    Frame({});
    xMap.Update();
    // Control 0 gets 1.0 * 0.5 from the parent and 0.25 from the child. The larger, 0.5, wins
    // across maps just as it does within one map, rather than the sum of 0.75. Control 2 is bound
    // only in the grandchild.
    Frame({{1, 1.0f}, {2, 0.25f}, {3, 1.0f}});
    xMap.Update();
    EXPECT_FLOAT_EQ(xMap.GetValue(0), 0.5f);
    EXPECT_FLOAT_EQ(xMap.GetValue(2), -1.0f);
    // Only the own chain counts, and only the own chain is reset.
    EXPECT_EQ(xMap.GetNumMappings(0), 1u);

    // Unlinking the middle map lets its child take its place.
    EXPECT_TRUE(xMap.RemoveChildControlMap(pxChild));
    EXPECT_EQ(xMap.GetChildControlMap(false), pxGrandChild);
    // Deleting is right only after the unlinking above, since until then the parent's chain still
    // leads through this map.
    delete pxChild;
    // Key 2 was bound only in the removed map, so control 0 drops to 0 although the key is fully
    // down. Key 3 still reaches control 2 through the grandchild.
    Frame({{2, 1.0f}, {3, 1.0f}});
    xMap.Update();
    EXPECT_EQ(xMap.GetValue(0), 0.0f);
    EXPECT_FLOAT_EQ(xMap.GetValue(2), -1.0f);
}

TEST_F(ControlMapTest, KeyRebinding)
{
    Kelto_ControlMap xMap(4);
    xMap.AddKeyMapping(0, 5, 0);
    xMap.AddAnalogueMapping(1, 8, 9, false, 1.0f);
    xMap.AddCombinationMapping(2, 10, 11);
    // The second argument picks the key of a two-key mapping: false gives the first, true the
    // second. SetKeyIDForControl takes the same flag as its last argument.
    EXPECT_EQ(xMap.GetKeyIDForControl(0, false), 5);
    EXPECT_EQ(xMap.GetKeyIDForControl(1, false), 8);
    EXPECT_EQ(xMap.GetKeyIDForControl(1, true), 9);
    EXPECT_EQ(xMap.GetKeyIDForControl(2, false), 10);
    EXPECT_EQ(xMap.GetKeyIDForControl(2, true), 11);
    // No mapping: the key count, which no key index reaches.
    EXPECT_EQ(xMap.GetKeyIDForControl(3, false), 16);
    EXPECT_TRUE(xMap.IsAnalogueControl(1));
    EXPECT_FALSE(xMap.IsAnalogueControl(0));

    // Rebinding changes the key inside the existing mapping. Setting the second key of control 1
    // replaces 9 with 12.
    xMap.SetKeyIDForControl(0, 7, false);
    xMap.SetKeyIDForControl(1, 12, true);
    EXPECT_EQ(xMap.GetKeyIDForControl(0, false), 7);
    EXPECT_EQ(xMap.GetKeyIDForControl(1, true), 12);
    Frame({});
    xMap.Update();
    Frame({{7, 1.0f}});
    xMap.Update();
    EXPECT_EQ(xMap.GetValue(0), 1.0f);
}

TEST_F(ControlMapTest, StreamRecordsReadBackIntoAMapOfTheSameShape)
{
    Kelto_ControlMap xMap(3);
    xMap.SetPort(0);
    Kelto_ControlMapping_Params xKey;
    xKey.m_uType = KELTO_CONTROLMAPPING_KEY;
    xKey.m_iKey = 4;
    xKey.m_uHoldType = 2;
    xKey.m_fStartThreshold = 0.3f;
    xKey.m_fMinThreshold = 0.1f;
    xKey.m_fMaxThreshold = 0.9f;
    xKey.m_fWeight = 0.5f;
    xMap.AddMappingFromParams(0, xKey);
    xMap.AddHoldKeyMapping(2, 6, 0.75f);
    xMap.GetChildControlMap(true)->AddTapKeyMapping(1, 3, 0.2f);

    Kelto_Chunk_Memory_Stream xOut(256, true);
    xMap.WriteToChunkStream(xOut);
    // Header 12, key record 4+12+20, hold record 4+12+20, flag 1, child 12 + tap record 4+12+20, flag 1.
    EXPECT_EQ(xOut.GetPosition(), 12u + 36u + 36u + 1u + 12u + 36u + 1u);

    // The copy gets the same kinds of mapping on the same controls and in the same child, but with
    // other keys and times. The keys and bytes checked below can therefore match only if the read
    // replaced them.
    Kelto_ControlMap xCopy(3);
    Kelto_ControlMapping_Params xBlank;
    xBlank.m_uType = KELTO_CONTROLMAPPING_KEY;
    xCopy.AddMappingFromParams(0, xBlank);
    xCopy.AddHoldKeyMapping(2, 0, 0.0f);
    Kelto_ControlMap* pxChild = xCopy.GetChildControlMap(true);
    pxChild->AddTapKeyMapping(1, 0, 0.0f);
    // The input is as long as the bytes written, not the 256 of the output buffer, so ending at
    // the same position means that the record was used up exactly.
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    EXPECT_TRUE(xCopy.ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(xCopy.GetKeyIDForControl(0, false), 4);
    EXPECT_EQ(xCopy.GetKeyIDForControl(2, false), 6);
    EXPECT_EQ(pxChild->GetKeyIDForControl(1, false), 3);

    // Written again, the copy gives the same bytes.
    Kelto_Chunk_Memory_Stream xAgain(256, true);
    xCopy.WriteToChunkStream(xAgain);
    ASSERT_EQ(xAgain.GetPosition(), xOut.GetPosition());
    // Comparing bytes also covers thresholds, weight, hold type and times, which the key checks
    // above do not look at.
    EXPECT_EQ(0, memcmp(xAgain.GetBuffer(), xOut.GetBuffer(), xOut.GetPosition()));

    // A record of another number of controls is refused before anything is read into the map.
    Kelto_TestAssertCapture xAsserts;
    // The stored record has three controls and this map two. The capture starts just before, so
    // the count of one belongs to this refusal alone.
    Kelto_ControlMap xOther(2);
    Kelto_Chunk_Memory_Stream xIn2(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    EXPECT_FALSE(xOther.ReadFromChunkStream(xIn2));
    EXPECT_EQ(xAsserts.Count(), 1u);
}

// Writing follows the whole chain, while reading stops at a nesting limit and fails. The limit
// keeps stored data from making a reader create maps without end.
TEST_F(ControlMapTest, StoredChildNestingIsBounded)
{
    Kelto_ControlMap xDeep(1);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(xDeep.AddChildControlMap(new Kelto_ControlMap(1)));
    Kelto_Chunk_Memory_Stream xOut(1024, true);
    xDeep.WriteToChunkStream(xOut);
    // The 20 children and the top map hold no mappings, so each takes a 12-byte header and a
    // 1-byte flag: 21 * 13 = 273 bytes.
    EXPECT_EQ(xOut.GetPosition(), 21u * 13u);

    Kelto_TestAssertCapture xAsserts;
    // This map starts without children, so the reader has to create each one itself as it follows
    // the record.
    Kelto_ControlMap xCopy(1);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    EXPECT_FALSE(xCopy.ReadFromChunkStream(xIn));
    EXPECT_TRUE(xAsserts.Has("Failed to get a child control map when ReadingFromChunkStream"));
}

namespace
{
const u32 MAP_BLUEPRINT = 0x100;
const u32 PARAM_FIRE = 0x2001;
const u32 PARAM_MOVE = 0x2002;

// Collects parameters for one blueprint; the adding methods return the builder, so a whole
// blueprint fits in one expression. The chain must end with a single Into, which hands the
// blueprint to its type, because the builder has no destructor to delete it.
class BlueprintBuilder
{
public:
    explicit BlueprintBuilder(u32 uHash) : m_pxBlueprint(new Kelto_Blueprint)
    {
        m_pxBlueprint->SetHashes(uHash, 0);
        // Room for the parameters is set aside before the first Add. The largest blueprint built
        // here has five.
        m_pxBlueprint->GetParameterTable().Preallocate(32);
    }
    BlueprintBuilder& UInt(u32 uHash, u32 u)
    {
        Kelto_Blueprint_Parameter x;
        x.m_uHashID = uHash;
        x.m_xValue.SetInt(static_cast<s32>(u));
        m_pxBlueprint->GetParameterTable().Add(x);
        return *this;
    }
    BlueprintBuilder& Float(u32 uHash, float f)
    {
        Kelto_Blueprint_Parameter x;
        x.m_uHashID = uHash;
        x.m_xValue.SetFloat(f);
        m_pxBlueprint->GetParameterTable().Add(x);
        return *this;
    }
    BlueprintBuilder& Hash(u32 uHash, u32 u)
    {
        Kelto_Blueprint_Parameter x;
        x.m_uHashID = uHash;
        x.m_xValue.SetHash(u);
        m_pxBlueprint->GetParameterTable().Add(x);
        return *this;
    }
    BlueprintBuilder& Bool(u32 uHash, bool b)
    {
        Kelto_Blueprint_Parameter x;
        x.m_uHashID = uHash;
        x.m_xValue.SetBool(b);
        m_pxBlueprint->GetParameterTable().Add(x);
        return *this;
    }
    // The blueprint is stored under the hash given to the constructor, which is the number other
    // blueprints use to refer to it.
    void Into(Kelto_Blueprint_Type* pxType) { pxType->GetBlueprints().Insert(m_pxBlueprint->GetHashID(), m_pxBlueprint); }

private:
    Kelto_Blueprint* m_pxBlueprint;
};

const u32 MAPPING_TYPE = 0xB9AD9108u;
const u32 KEY = 0x00AFED57u;
const u32 KEY1 = 0xBA0BCAF9u;
const u32 KEY2 = 0xD3255F3Du;
const u32 HOLD_TYPE = 0xE1510C79u;
const u32 SCALE = 0x0683094Au;
const u32 NUM_TAPS = 0xF108CDAFu;
const u32 OPERATION = 0xFD3E5F9Au;
const u32 MAPPING1 = 0xAA4A563Eu;
const u32 MAPPING2 = 0xAA4A563Fu;
const u32 MIN_THRESHOLD = 0xF3E13A59u;
const u32 UPDATE_ONLY_WHEN_ACTIVE = 0xC2402066u;

class ControlMapBlueprintTest : public ControlMapTest
{
protected:
    void SetUp() override
    {
        ControlMapTest::SetUp();
        Kelto_Blueprint_Type* pxMaps = Kelto_Blueprint_System::CreateType(KELTO_CONTROLMAP_BLUEPRINT_TYPE, 4);
        Kelto_Blueprint_Type* pxMappings = Kelto_Blueprint_System::CreateType(KELTO_CONTROLMAPPING_BLUEPRINT_TYPE, 16);
        // A failed ASSERT returns from SetUp at once, so the builders below do not run with a null
        // type.
        ASSERT_TRUE(pxMaps && pxMappings);
        // Fire: key 1 at half weight, plus a list of two more bindings.
        BlueprintBuilder(0x11).UInt(MAPPING_TYPE, 1).UInt(KEY, 1).Float(SCALE, 0.5f).Into(pxMappings);
        BlueprintBuilder(0x12).UInt(MAPPING_TYPE, 1).UInt(KEY, 2).Float(MIN_THRESHOLD, 0.5f).Into(pxMappings);
        BlueprintBuilder(0x13).UInt(MAPPING_TYPE, 2).UInt(KEY, 3).UInt(HOLD_TYPE, 0).UInt(NUM_TAPS, 1).Into(pxMappings);
        // Move: an analogue pair, and a nested combination (key 4 times (key 5 plus key 6)).
        BlueprintBuilder(0x21).UInt(MAPPING_TYPE, 4).UInt(KEY1, 8).UInt(KEY2, 9).Into(pxMappings);
        // Operation 0 multiplies and 1 adds. The blueprints 0x23 and 0x24 are added only
        // afterwards, which works because the reference is just a hash, looked up when the mapping
        // is created.
        BlueprintBuilder(0x22).UInt(MAPPING_TYPE, 5).UInt(OPERATION, 0).Hash(MAPPING1, 0x23).Hash(MAPPING2, 0x24).Into(pxMappings);
        BlueprintBuilder(0x23).UInt(MAPPING_TYPE, 1).UInt(KEY, 4).Bool(UPDATE_ONLY_WHEN_ACTIVE, true).Into(pxMappings);
        BlueprintBuilder(0x24).UInt(MAPPING_TYPE, 5).UInt(OPERATION, 1).Hash(MAPPING1, 0x25).Hash(MAPPING2, 0x26).Into(pxMappings);
        BlueprintBuilder(0x25).UInt(MAPPING_TYPE, 1).UInt(KEY, 5).Into(pxMappings);
        BlueprintBuilder(0x26).UInt(MAPPING_TYPE, 1).UInt(KEY, 6).Into(pxMappings);
        // Unknown kind, and a combination that names itself.
        BlueprintBuilder(0x30).UInt(MAPPING_TYPE, 9).Into(pxMappings);
        BlueprintBuilder(0x31).UInt(MAPPING_TYPE, 5).Hash(MAPPING1, 0x31).Hash(MAPPING2, 0x31).Into(pxMappings);

        BlueprintBuilder xMap(MAP_BLUEPRINT);
        // A control's first binding sits under its own parameter hash. Further ones sit under
        // hashes continued from that one with the two-digit suffixes "01", "02" and so on, which
        // is how one control collects a list.
        xMap.Hash(PARAM_FIRE, 0x11)
            .Hash(Kelto_GetHashID_FromSeed(PARAM_FIRE, "01"), 0x12)
            .Hash(Kelto_GetHashID_FromSeed(PARAM_FIRE, "02"), 0x13)
            .Hash(PARAM_MOVE, 0x21)
            .Hash(Kelto_GetHashID_FromSeed(PARAM_MOVE, "01"), 0x22)
            .Into(pxMaps);
    }
    void TearDown() override
    {
        // The blueprint system goes down before the input fixture, the reverse of the order in
        // SetUp.
        Kelto_Blueprint_System::Shutdown();
        ControlMapTest::TearDown();
    }
};
} // namespace

TEST_F(ControlMapBlueprintTest, MapsBuildFromBlueprintsAndTheirLists)
{
    Kelto_ControlMap xMap(3);
    // One parameter hash per control, in control order. The blueprint has no entry for 0x9999, so
    // control 2 stays without mappings.
    const u32 auParameters[3] = {PARAM_FIRE, PARAM_MOVE, 0x9999};
    xMap.AddMappingsFromBlueprint(MAP_BLUEPRINT, auParameters);
    EXPECT_EQ(xMap.GetNumMappings(0), 3u);
    EXPECT_EQ(xMap.GetNumMappings(1), 2u);
    EXPECT_EQ(xMap.GetNumMappings(2), 0u);
    EXPECT_TRUE(xMap.IsAnalogueControl(1));

    struct Row
    {
        std::initializer_list<std::pair<u32, float>> axKeys;
        float fFire, fMove;
    };
    // Key 2 at 0.75 gives (0.75 - 0.5) / (1 - 0.5) = 0.5, as the range above the threshold is
    // stretched to 0..1. Keys 4, 5 and 6 at 1.0, 0.25 and 0.5 give 1.0 * (0.25 + 0.5) = 0.75; with
    // all three at 1.0 the sum is held to 1.
    const Row axRows[] = {
        {{}, 0.0f, 0.0f},
        {{{1, 1.0f}}, 0.5f, 0.0f},
        {{{2, 1.0f}}, 1.0f, 0.0f},
        {{{2, 0.75f}}, 0.5f, 0.0f},          // minimum threshold 0.5
        {{{3, 1.0f}}, 1.0f, 0.0f},           // a single tap while held
        {{{8, 0.5f}}, 0.0f, 0.5f},
        {{{9, 0.25f}}, 0.0f, -0.25f},
        {{{4, 1.0f}, {5, 0.25f}, {6, 0.5f}}, 0.0f, 0.75f},
        {{{4, 1.0f}, {5, 1.0f}, {6, 1.0f}}, 0.0f, 1.0f}, // sum within one
    };
    int iRow = 0;
    for (const Row& r : axRows)
    {
        Frame(r.axKeys);
        xMap.Update();
        EXPECT_FLOAT_EQ(xMap.GetValue(0), r.fFire) << iRow;
        EXPECT_FLOAT_EQ(xMap.GetValue(1), r.fMove) << iRow;
        ++iRow;
    }

    const Kelto_Blueprint* pxAnalogue = Kelto_Blueprint_System::GetBlueprint(KELTO_CONTROLMAPPING_BLUEPRINT_TYPE, 0x21);
    // The key is read straight from the blueprint, with no mapping or map needed. Asking a one-key
    // blueprint for its second key returns its only key, as 0x13 does with 3.
    EXPECT_EQ(Kelto_ControlMap::GetKeyIDFromBlueprint(pxAnalogue, false), 8u);
    EXPECT_EQ(Kelto_ControlMap::GetKeyIDFromBlueprint(pxAnalogue, true), 9u);
    EXPECT_EQ(Kelto_ControlMap::GetKeyIDFromBlueprint(
                  Kelto_Blueprint_System::GetBlueprint(KELTO_CONTROLMAPPING_BLUEPRINT_TYPE, 0x13), true),
              3u);
    // This combination names other blueprints and has no key of its own, so the result is 0.
    EXPECT_EQ(Kelto_ControlMap::GetKeyIDFromBlueprint(
                  Kelto_Blueprint_System::GetBlueprint(KELTO_CONTROLMAPPING_BLUEPRINT_TYPE, 0x22), false),
              0u);
}

TEST_F(ControlMapBlueprintTest, MissingAndBrokenBlueprints)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_ControlMap xMap(1);
    const u32 auParameters[1] = {PARAM_FIRE};
    xMap.AddMappingsFromBlueprint(0x777, auParameters);
    EXPECT_TRUE(xAsserts.Has("Control Map blueprint 00000777 does not exist - controls will be missing!"));
    EXPECT_EQ(xMap.GetNumMappings(0), 0u);

    // A null blueprint gives a null mapping, so the result of a failed lookup can be passed
    // straight in.
    EXPECT_EQ(xMap.AddMappingFromBlueprint(0, nullptr), nullptr);
    EXPECT_EQ(xMap.AddMappingFromBlueprint(
                  0, Kelto_Blueprint_System::GetBlueprint(KELTO_CONTROLMAPPING_BLUEPRINT_TYPE, 0x30)),
              nullptr);
    EXPECT_TRUE(xAsserts.Has("Failed to create mapping for blueprint with ID 0x30."));
    // A combination naming itself ends at the nesting limit instead of recursing without end.
    xAsserts.Clear();
    // The static function attaches the mapping to no map, so the test has to delete it. The
    // outermost combination is still created; the failure is reported for the nested parts at the
    // limit.
    Kelto_ControlMapping* pxLoop = Kelto_ControlMap::CreateMappingFromBlueprint(
        Kelto_Blueprint_System::GetBlueprint(KELTO_CONTROLMAPPING_BLUEPRINT_TYPE, 0x31));
    EXPECT_NE(pxLoop, nullptr);
    EXPECT_TRUE(xAsserts.Has("Failed to create mapping for blueprint with ID 0x31."));
    delete pxLoop;
}
