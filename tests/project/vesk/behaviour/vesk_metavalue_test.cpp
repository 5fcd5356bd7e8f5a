/*
 * Checks how a Vesk_MetaValue finds, assigns, reads and writes its value. The source says where a
 * path starts (a blackboard variable, the brain's owner, a blueprint parameter or a constant), and
 * the property hashes say which steps follow. MetaBrain and PropertyEntity stand at the two ends
 * of such a path and answer from maps that a test fills, so each step can be made to succeed or
 * fail. MetaValueTest makes the brain, one behaviour and the entities, and takes them down again.
 * The record tests need none of that and feed bytes made with Bytes straight to the reader.
 */
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "project/vesk/behaviour/vesk_metavalue.h"
#include "tests/project/vesk/vesk_test_support.h"

using namespace vesk_test;

namespace
{
const u32 PROP_A = 0xA1, PROP_B = 0xB2, PROP_C = 0xC3;

// Answers the properties a test gives it and records what is assigned.
class PropertyEntity : public Kelto_Entity_Server
{
public:
    // No test registers an entity by hand, yet paths find it by its GUID, so the GUID handed to
    // the base class has to be unique among the live entities.
    explicit PropertyEntity(u32 uGuid) : Kelto_Entity_Server(KeltoEntityClass_TimeTrigger, uGuid) {}
    bool GetProperty(u32 uID, Kelto_Any_Type& rxOut, const Kelto_Any_Type&) override
    {
        auto xIt = m_xProperties.find(uID);
        // An unknown property returns false and leaves rxOut as it was; this is what makes a path
        // through PROP_C fail on the first entity.
        if (xIt == m_xProperties.end())
            return false;
        rxOut = xIt->second;
        return true;
    }
    bool SetProperty(u32 uID, const Kelto_Any_Type& xValue) override
    {
        // Any ID is accepted and a new entry is made when needed, so an assignment that returns
        // false in these tests was refused by the meta value and not by the entity.
        m_xProperties[uID] = xValue;
        return true;
    }
    std::map<u32, Kelto_Any_Type> m_xProperties;
};

// uType is the hash of the parameter's type name. A parameter of type "Blueprint" holds the hash
// of the next blueprint, and any other type ends the walk with xValue as the result.
struct Parameter
{
    u32 uType;
    Kelto_Any_Type xValue;
};
// The order is type, blueprint, parameter, the same as in the constructor of
// Kelto_Any_BlueprintParam: (TYPE_1, 11, 2) is parameter 2 of blueprint 11.
typedef std::tuple<u32, u32, u32> ParamKey;

// Keeps blackboard variables and blueprint parameters of its own.
class MetaBrain : public TestBrain
{
public:
    using TestBrain::TestBrain;
    bool GetVariable(const Kelto_Any_BlackboardVar& xKey, Kelto_Any_Type& rxValue) override
    {
        // Only the variable hash is looked up, so in Kelto_Any_BlackboardVar(1, 7) the 7 picks the
        // entry and the 1 plays no part.
        auto xIt = m_xVariables.find(xKey.m_uVariableHashID);
        if (xIt == m_xVariables.end())
            return false;
        rxValue = xIt->second;
        return true;
    }
    bool SetVariable(const Kelto_Any_BlackboardVar& xKey, const Kelto_Any_Type& xValue) override
    {
        m_xVariables[xKey.m_uVariableHashID] = xValue;
        return true;
    }
    // Describes a parameter without giving its value. The type goes out in m_uAuxiliary, and that
    // is what lets a path tell a link to a further blueprint from a final value.
    bool GetBlueprintParameter(const Kelto_Any_BlueprintParam& x, Kelto_Blueprint_Parameter& rxOut) override
    {
        auto xIt = m_xParameters.find(ParamKey(x.m_uTypeHashID, x.m_uBlueprintHashID, x.m_uParamHashID));
        if (xIt == m_xParameters.end())
            return false;
        rxOut.m_uHashID = x.m_uParamHashID;
        rxOut.m_uAuxiliary = xIt->second.uType;
        return true;
    }
    bool GetBlueprintParameterValue(const Kelto_Any_BlueprintParam& x, Kelto_Any_Type& rxOut) override
    {
        auto xIt = m_xParameters.find(ParamKey(x.m_uTypeHashID, x.m_uBlueprintHashID, x.m_uParamHashID));
        if (xIt == m_xParameters.end())
            return false;
        rxOut = xIt->second.xValue;
        return true;
    }
    std::map<u32, Kelto_Any_Type> m_xVariables;
    std::map<ParamKey, Parameter> m_xParameters;
};

// Collects record bytes through the stream's own operators, so a Kelto_Any_Type inside a hand-made
// record has exactly the form that the reader expects.
struct Bytes
{
    Kelto_Chunk_Memory_Stream xOut{0, true};
    Bytes& U32(u32 u)
    {
        xOut << u;
        return *this;
    }
    Bytes& Any(const Kelto_Any_Type& x)
    {
        xOut << x;
        return *this;
    }
    u32 Size() { return xOut.GetPosition(); }
};

class MetaValueTest : public VeskFixture
{
protected:
    void SetUp() override
    {
        VeskFixture::SetUp();
        // The base SetUp has to come first, because the brain is built on the fixture's owner and
        // the behaviour on the brain.
        m_pxBrain = new MetaBrain(&m_xOwner);
        m_pxBehaviour = m_pxBrain->CreateBehaviour(T_A);
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the behaviour goes back to the brain that made it while that
        // brain still exists, then the brain goes, then the entities, and the base class comes
        // last.
        m_pxBrain->DestroyBehaviour(m_pxBehaviour);
        delete m_pxBrain;
        for (PropertyEntity* px : m_apxEntities)
            delete px;
        VeskFixture::TearDown();
    }
    PropertyEntity* Entity(u32 uGuid)
    {
        // The fixture keeps ownership, so tests use the pointer freely and never delete it.
        m_apxEntities.push_back(new PropertyEntity(uGuid));
        return m_apxEntities.back();
    }
    // Makes a meta value whose path fills the property slots from index 0. Slots past the end of
    // auPath are left alone, which ends the path there: {PROP_A, PROP_B} is two steps and {} is
    // none. For a source other than the constant the start value is set through SetValueAny as
    // well, so the result does not depend on what the constructor does with it.
    static Vesk_MetaValue WithPath(s32 iSource, const Kelto_Any_Type& xValue, std::initializer_list<u32> auPath)
    {
        Vesk_MetaValue xMeta(iSource, xValue);
        if (iSource != VESK_METAVALUE_SOURCE_CONSTANT)
            xMeta.SetValueAny(xValue);
        u32 u = 0;
        for (u32 uHash : auPath)
            xMeta.SetPropertyHash(u++, uHash);
        return xMeta;
    }
    MetaBrain* m_pxBrain = nullptr;
    Vesk_Behaviour* m_pxBehaviour = nullptr;
    std::vector<PropertyEntity*> m_apxEntities;
    const Kelto_Any_Type m_xNoArgument;
};

TEST_F(MetaValueTest, EntityPathsFollowPropertiesThroughEntities)
{
    PropertyEntity* pxFirst = Entity(41001);
    PropertyEntity* pxSecond = Entity(41002);
    pxFirst->m_xProperties[PROP_A] = Kelto_Any_Object(41002, 0);
    pxSecond->m_xProperties[PROP_B] = (s32)42;
    // The path runs from variable 7 to entity 41001, whose PROP_A names entity 41002, whose PROP_B
    // holds 42.
    m_pxBrain->m_xVariables[7] = Kelto_Any_Object(41001, 0);

    Kelto_Any_Type xResult;
    // One const meta value serves several lookups below. Each GetValue walks the path anew, so a
    // change to an entity shows at once.
    const Vesk_MetaValue xTwoSteps = WithPath(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_BlackboardVar(1, 7), {PROP_A, PROP_B});
    ASSERT_TRUE(xTwoSteps.GetValue(m_pxBehaviour, xResult, m_xNoArgument));
    s32 iValue = 0;
    EXPECT_TRUE(xResult.GetValue(iValue));
    EXPECT_EQ(iValue, 42);

    // The entity of the second step has gone.
    pxFirst->m_xProperties[PROP_A] = Kelto_Any_Object(41999, 0);
    EXPECT_FALSE(xTwoSteps.GetValue(m_pxBehaviour, xResult, m_xNoArgument));
    // A step that is not an Object, a property the entity does not have.
    pxFirst->m_xProperties[PROP_A] = (s32)3;
    EXPECT_FALSE(xTwoSteps.GetValue(m_pxBehaviour, xResult, m_xNoArgument));
    EXPECT_FALSE(WithPath(0, Kelto_Any_BlackboardVar(1, 7), {PROP_C}).GetValue(m_pxBehaviour, xResult, m_xNoArgument));
    // No such variable.
    EXPECT_FALSE(WithPath(0, Kelto_Any_BlackboardVar(1, 8), {}).GetValue(m_pxBehaviour, xResult, m_xNoArgument));

    // The owner source swaps in the brain owner's GUID; an empty path gives the owner itself.
    m_xOwner.m_uGuid = 41002;
    // The stored GUID 999 belongs to no entity here; the lookup succeeds because 41002 takes its
    // place before PROP_B is read.
    ASSERT_TRUE(WithPath(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Object(999, 5), {PROP_B})
                    .GetValue(m_pxBehaviour, xResult, m_xNoArgument));
    EXPECT_TRUE(xResult.GetValue(iValue));
    EXPECT_EQ(iValue, 42);
    ASSERT_TRUE(WithPath(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Object(999, 5), {})
                    .GetValue(m_pxBehaviour, xResult, m_xNoArgument));
    Kelto_Any_Object xOwner;
    EXPECT_TRUE(xResult.GetValue(xOwner));
    // Only the GUID is swapped: (999, 5) comes back as (41002, 5), with the second number kept
    // from the stored object.
    EXPECT_EQ(xOwner, Kelto_Any_Object(41002, 5));

    // A constant ignores its path.
    ASSERT_TRUE(WithPath(VESK_METAVALUE_SOURCE_CONSTANT, (f32)2.5f, {PROP_A}).GetValue(m_pxBehaviour, xResult, m_xNoArgument));
    f32 fValue = 0.0f;
    EXPECT_TRUE(xResult.GetValue(fValue));
    EXPECT_EQ(fValue, 2.5f);
    m_xOwner.m_uGuid = 12345;
}

TEST_F(MetaValueTest, BlueprintPathsStopAtTheFirstValueAndAfterThreeSteps)
{
    const u32 BLUEPRINT = Kelto_GetHashID("Blueprint");
    const u32 TYPE_1 = 0x100, TYPE_2 = 0x200, TYPE_3 = 0x300;
    // Adds a parameter to the brain or overwrites the one with the same three hashes.
    auto Param = [&](u32 uType, u32 uBlueprint, u32 uParam, u32 uParamType, const Kelto_Any_Type& xValue) {
        m_pxBrain->m_xParameters[ParamKey(uType, uBlueprint, uParam)] = {uParamType, xValue};
    };
    // Each "Blueprint" parameter names the next blueprint; the chain is four links long.
    Param(TYPE_1, 11, 1, BLUEPRINT, Kelto_Any_HashID(12));
    Param(TYPE_2, 12, PROP_A, BLUEPRINT, Kelto_Any_HashID(13));
    Param(TYPE_3, 13, PROP_B, BLUEPRINT, Kelto_Any_HashID(14));
    Param(TYPE_1, 14, PROP_C, 0x1234, (s32)77);
    // Parameter 2 has an ordinary type, so a path that starts there ends at once with 1.5 and
    // needs no steps.
    Param(TYPE_1, 11, 2, 0x1234, (f32)1.5f);

    Kelto_Any_Type xResult;
    Vesk_MetaValue xDirect(VESK_METAVALUE_SOURCE_BLUEPRINT, Kelto_Any_Type());
    xDirect.SetValueAny(Kelto_Any_BlueprintParam(TYPE_1, 11, 2));
    ASSERT_TRUE(xDirect.GetValue(m_pxBehaviour, xResult, m_xNoArgument));
    f32 fValue = 0.0f;
    EXPECT_TRUE(xResult.GetValue(fValue));
    EXPECT_EQ(fValue, 1.5f);

    Vesk_MetaValue xChain(VESK_METAVALUE_SOURCE_BLUEPRINT, Kelto_Any_Type());
    // The start, (TYPE_1, 11, 1), gives blueprint 12. Slot 0 then reads (TYPE_2, 12, PROP_A) and
    // gets 13, slot 1 reads (TYPE_3, 13, PROP_B) and gets 14, and slot 2 reads (TYPE_1, 14,
    // PROP_C), whose type is not "Blueprint", so 77 is the result.
    xChain.SetValueAny(Kelto_Any_BlueprintParam(TYPE_1, 11, 1));
    const u32 auTypes[] = {TYPE_2, TYPE_3, TYPE_1};
    const u32 auProps[] = {PROP_A, PROP_B, PROP_C};
    for (u32 u = 0; u < 3; ++u)
    {
        // The two lists go together by index: each step takes its type and its parameter from the
        // same slot, and its blueprint from the value found one step earlier.
        xChain.SetBlueprintTypeHash(u, auTypes[u]);
        xChain.SetPropertyHash(u, auProps[u]);
    }
    // Three steps after the first reach the value...
    Param(TYPE_3, 13, PROP_B, BLUEPRINT, Kelto_Any_HashID(14));
    m_pxBrain->m_xParameters[ParamKey(TYPE_1, 14, PROP_C)] = {0x1234, (s32)77};
    ASSERT_TRUE(xChain.GetValue(m_pxBehaviour, xResult, m_xNoArgument));
    s32 iValue = 0;
    EXPECT_TRUE(xResult.GetValue(iValue));
    EXPECT_EQ(iValue, 77);
    // ...but a fourth step that is still a "Blueprint" parameter gives false.
    m_pxBrain->m_xParameters[ParamKey(TYPE_1, 14, PROP_C)] = {BLUEPRINT, Kelto_Any_HashID(15)};
    EXPECT_FALSE(xChain.GetValue(m_pxBehaviour, xResult, m_xNoArgument));
    // A missing blueprint type ends the path, as does a parameter nobody has.
    m_pxBrain->m_xParameters[ParamKey(TYPE_1, 14, PROP_C)] = {0x1234, (s32)77};
    // The walk still gets from 11 to 12 to 13, but slot 1 has no type now, so slot 2 is not
    // reached although it is still filled.
    xChain.SetBlueprintTypeHash(1, 0);
    EXPECT_FALSE(xChain.GetValue(m_pxBehaviour, xResult, m_xNoArgument));
    xDirect.SetValueAny(Kelto_Any_BlueprintParam(TYPE_1, 11, 99));
    EXPECT_FALSE(xDirect.GetValue(m_pxBehaviour, xResult, m_xNoArgument));
}

TEST_F(MetaValueTest, AssignmentGoesToTheVariableOrDownTheEntityPath)
{
    m_pxBrain->m_xVariables[7] = (s32)1;
    // With an empty path the variable itself is replaced. With a path, as further down, the
    // variable keeps its entity and a property at the end of the path is assigned.
    EXPECT_TRUE(WithPath(0, Kelto_Any_BlackboardVar(1, 7), {}).SetValue(m_pxBehaviour, (s32)5, m_xNoArgument));
    s32 iValue = 0;
    EXPECT_TRUE(m_pxBrain->m_xVariables[7].GetValue(iValue));
    EXPECT_EQ(iValue, 5);

    // A variable that holds a blueprint-parameter reference cannot be assigned through.
    m_pxBrain->m_xVariables[8] = Kelto_Any_BlueprintParam(1, 2, 3);
    EXPECT_FALSE(WithPath(0, Kelto_Any_BlackboardVar(1, 8), {}).SetValue(m_pxBehaviour, (s32)5, m_xNoArgument));
    // The refusal must also leave the reference in place, not overwrite it with 5.
    EXPECT_TRUE(m_pxBrain->m_xVariables[8].IsType<Kelto_Any_BlueprintParam>());

    PropertyEntity* pxFirst = Entity(42001);
    PropertyEntity* pxSecond = Entity(42002);
    pxFirst->m_xProperties[PROP_A] = Kelto_Any_Object(42002, 0);
    m_pxBrain->m_xVariables[9] = Kelto_Any_Object(42001, 0);
    // All hashes but the last are followed and the last is assigned: PROP_A is read on 42001 to
    // reach 42002, and PROP_B is written there.
    EXPECT_TRUE(WithPath(0, Kelto_Any_BlackboardVar(1, 9), {PROP_A, PROP_B}).SetValue(m_pxBehaviour, (s32)6, m_xNoArgument));
    EXPECT_TRUE(pxSecond->m_xProperties[PROP_B].GetValue(iValue));
    EXPECT_EQ(iValue, 6);

    m_xOwner.m_uGuid = 42002;
    EXPECT_TRUE(WithPath(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Object(), {PROP_C}).SetValue(m_pxBehaviour, (s32)8, m_xNoArgument));
    EXPECT_TRUE(pxSecond->m_xProperties[PROP_C].GetValue(iValue));
    EXPECT_EQ(iValue, 8);
    // Reading the owner with an empty path gives the owner, but there is no property to assign, so
    // writing fails.
    EXPECT_FALSE(WithPath(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Object(), {}).SetValue(m_pxBehaviour, (s32)8, m_xNoArgument));
    m_xOwner.m_uGuid = 12345;
    EXPECT_FALSE(WithPath(VESK_METAVALUE_SOURCE_CONSTANT, (s32)1, {PROP_A}).SetValue(m_pxBehaviour, (s32)8, m_xNoArgument));
}

TEST_F(MetaValueTest, OldVersionsRenumberSourcesAndKeepThreeHashes)
{
    struct Case
    {
        u32 uVersion;
        s32 iStored;
        s32 iSource;
    };
    // Each row is version, stored source, source after reading. Versions 0 and 1 turn a stored 2
    // into 3, version 4 swaps 1 and 2 and keeps 3, and the rows for versions 2 and 5 come back
    // unchanged.
    const Case axCases[] = {{0, 2, 3}, {0, 1, 1}, {1, 2, 3}, {2, 2, 2}, {4, 1, 2}, {4, 2, 1}, {4, 3, 3}, {5, 1, 1}};
    for (const Case& x : axCases)
    {
        Bytes xBytes;
        xBytes.U32(x.uVersion).U32((u32)x.iStored).Any((s32)4);
        // Version 0 ends after the value, versions 1 and 2 carry a single hash without a count,
        // and from version 3 on a count comes first.
        if (x.uVersion == 1 || x.uVersion == 2)
            xBytes.U32(PROP_A);
        else if (x.uVersion >= 3)
            xBytes.U32(1).U32(PROP_A);
        Kelto_Chunk_Memory_Stream xIn(xBytes.Size(), static_cast<const void*>(xBytes.xOut.GetBuffer()));
        Vesk_MetaValue xMeta;
        xMeta.ReadFromChunkStream(xIn);
        EXPECT_EQ(xMeta.GetSource(), x.iSource) << x.uVersion << " " << x.iStored;
        // Ending exactly at the record's end shows that the right layout was chosen for the
        // version.
        EXPECT_EQ(xIn.GetPosition(), xBytes.Size()) << x.uVersion;
        EXPECT_EQ(xMeta.GetPropertyHash(0), x.uVersion == 0 ? 0u : PROP_A) << x.uVersion;
    }

    // Version 7 with five hashes per list keeps three of each and reads all ten.
    Bytes xSeven;
    // The count of 5 holds for both lists: 1 to 5 are property hashes and 6 to 10 blueprint types.
    // Slots 0 to 2 keep 1, 2, 3 and 6, 7, 8; the other four are read and dropped.
    xSeven.U32(7).U32(3).Any((s32)4).U32(5);
    for (u32 u = 1; u <= 10; ++u)
        xSeven.U32(u);
    xSeven.U32(0xFEEDu);
    Kelto_Chunk_Memory_Stream xIn(xSeven.Size(), static_cast<const void*>(xSeven.xOut.GetBuffer()));
    Vesk_MetaValue xMeta;
    xIn >> xMeta;
    // The word 0xFEED after the record stays unread, hence the 4.
    EXPECT_EQ(xIn.GetPosition(), xSeven.Size() - 4);
    for (u32 u = 0; u < 3; ++u)
    {
        EXPECT_EQ(xMeta.GetPropertyHash(u), u + 1);
        EXPECT_EQ(xMeta.GetBlueprintTypeHash(u), u + 6);
    }

    // Objects of versions up to 5 carry old object types.
    for (u32 uVersion : {5u, 6u})
    {
        Bytes xObject;
        // The same object is written under both versions, and the count of 0 ends the record. Old
        // type 1 becomes class 78 in version 5, while version 6 keeps the 1 as it is.
        xObject.U32(uVersion).U32(2).Any(Kelto_Any_Object(999, 1)).U32(0);
        Kelto_Chunk_Memory_Stream xObjectIn(xObject.Size(), static_cast<const void*>(xObject.xOut.GetBuffer()));
        Vesk_MetaValue xOld;
        xOld.ReadFromChunkStream(xObjectIn);
        Kelto_Any_Object xRead;
        EXPECT_TRUE(xOld.GetValueAny().GetValue(xRead));
        EXPECT_EQ(xRead.m_uClassification, uVersion == 5 ? 78u : 1u);
    }
}

TEST_F(MetaValueTest, BadRecordsAreRefusedAndTheWriterRoundTrips)
{
    {
        Kelto_TestAssertCapture xReports;
        Bytes xBytes;
        xBytes.U32(8).U32(3);
        Kelto_Chunk_Memory_Stream xIn(xBytes.Size(), static_cast<const void*>(xBytes.xOut.GetBuffer()));
        Vesk_MetaValue xMeta;
        xMeta.ReadFromChunkStream(xIn);
        EXPECT_TRUE(xReports.Has("Vesk_MetaValue::ReadFromChunkStream - unhandled chunk version (8)"));
        // Nothing past the version word is read when the version is unknown.
        EXPECT_EQ(xIn.GetPosition(), 4u);
    }
    {
        Kelto_TestAssertCapture xReports;
        Bytes xBytes;
        // 0x40000000 hashes of 4 bytes make 0x100000000 bytes, which is 0 in 32 bits, so a check
        // on a 32-bit product would let this count through. Two words are left in the data.
        xBytes.U32(7).U32(3).Any((s32)4).U32(0x40000000).U32(1).U32(2);
        Kelto_Chunk_Memory_Stream xIn(xBytes.Size(), static_cast<const void*>(xBytes.xOut.GetBuffer()));
        Vesk_MetaValue xMeta;
        xMeta.ReadFromChunkStream(xIn);
        EXPECT_TRUE(xReports.Has("does not fit the data"));
        EXPECT_EQ(xMeta.GetPropertyHash(0), 0u);
    }
    Vesk_MetaValue xOut = WithPath(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Object(999, 0x8001), {PROP_A, PROP_B});
    // Slot 2 is filled while slots 0 and 1 stay empty, so a hash that came back at another index
    // would show.
    xOut.SetBlueprintTypeHash(2, 0x55);
    Kelto_Chunk_Memory_Stream xStream(0, true);
    xStream << xOut;
    Kelto_Chunk_Memory_Stream xIn(xStream.GetPosition(), static_cast<const void*>(xStream.GetBuffer()));
    Vesk_MetaValue xBack;
    xIn >> xBack;
    EXPECT_EQ(xBack.GetSource(), VESK_METAVALUE_SOURCE_OWNER);
    EXPECT_EQ(xBack.GetValueAny(), xOut.GetValueAny());
    EXPECT_EQ(xBack.GetPropertyHash(1), PROP_B);
    EXPECT_EQ(xBack.GetBlueprintTypeHash(2), 0x55u);
    EXPECT_EQ(xIn.GetPosition(), xStream.GetPosition());
}
} // namespace
