/*
 * Brings up the global game systems that a knowledge test needs, creates one owner actor and keeps
 * pointers to that actor and its brain. Tests then add further actors, "AI" blueprints and owner
 * parameters through the helpers, which all work on the same global entity and blueprint systems.
 * TearDown destroys the entities first, checks that the knowledge pool has nothing left allocated,
 * and then shuts the systems down. Because that state is global, anything left behind would reach
 * the next test in the same process.
 */
#ifndef TALMOR_KNOWLEDGE_TEST_SUPPORT_H
#define TALMOR_KNOWLEDGE_TEST_SUPPORT_H

// A world for the knowledge tests: the game's AI system (and so the shared knowledge pool),
// real server actors with their own brains and "AI" blueprints in a type of the tests' own.

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/project/vesk/vesk_test_support.h"

namespace talmor_knowledge_test
{
typedef kelto_attachment_test::Param Param;

class KnowledgeWorldFixture : public vesk_test::VeskFixture
{
protected:
    static constexpr u32 uOWNER = 6201;
    // SetOwnerBlueprint files the blueprint under this type and also sets it on the owner, so that
    // the owner's lookup by type and hash can meet what was filed.
    static constexpr u32 uOWNER_TYPE = 0x0585A9F5;
    // The owner blueprint's vision, hearing and touch keys of the Passive level.
    static constexpr u32 uVISION_KEY = 0xCDB1A9A7;
    static constexpr u32 uHEARING_KEY = 0xAFB280A7;
    static constexpr u32 uTOUCH_KEY = 0x8E7D9032;

    void SetUp() override
    {
        // Read before the base SetUp so that it records the state this fixture found. TearDown
        // shuts the classified lists down when they were not up at this point and otherwise leaves
        // them to whoever started them.
        m_bClassifiedListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        VeskFixture::SetUp();
        // The hook has to be in place before Vesk_System::Initialise runs below.
        Vesk_System::SetProjectCreateHook(m_pfnProjectSystem);
        Kelto_EntityClass_Registry::RegisterAll();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Vesk_System::Initialise();
        Kelto_Blackboard_System::Initialise();
        m_pxAIType = Kelto_Blueprint_System::CreateType(Talmor_Knowledge_Settings::uBLUEPRINT_TYPE_AI, 64);
        m_pxOwner = AddActor(uOWNER, 1);
        // The next statement dereferences the pointer. A fatal failure in SetUp skips the test
        // body, but TearDown still runs.
        ASSERT_NE(m_pxOwner, nullptr);
        m_pxBrain = m_pxOwner->GetProjectBrain();
        ASSERT_NE(m_pxBrain, nullptr);
        // The counter is global, so setting it back to 0 keeps the record IDs of a test
        // independent of the tests that ran before it.
        Talmor_Knowledge_System::SetKnowledgeIDCounter(0);
    }
    void TearDown() override
    {
        Vesk_Knowledge_System::SetStorageLimit(0);
        // Destroying the entities, the owner and its brain among them, has to come before the pool
        // check below, since records still held by a living brain would be counted as allocated.
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_MemPool* pxPool = Vesk_Knowledge_System::GetStorage();
        // A missing pool fails this check too, so the test cannot pass merely because the storage
        // was not there to be counted.
        EXPECT_TRUE(pxPool && pxPool->GetNumAllocated() == 0) << "every record went back to the pool";
        Kelto_Blackboard_System::Shutdown();
        Vesk_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        VeskFixture::TearDown();
        Talmor_PlayerInfo_Stats::DestroyAll();
        Kelto_EntityClass_Registry::Shutdown();
        Kelto_Blueprint_System::Shutdown();
        if (!m_bClassifiedListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    // The actor is looked up again by GUID after Create, so the result is null when no server
    // actor is registered under uGuid. Allegiance and position are set only on an actor that was
    // found.
    Talmor_ServerEntity_Actor* AddActor(u32 uGuid, u32 uAllegiance, const Kelto_Vector_3& xAt = Kelto_Vector_3(0, 0, 0))
    {
        Talmor_ServerEntity_Actor::Create(uGuid);
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
        if (pxActor)
        {
            pxActor->SetAllegiance(uAllegiance);
            pxActor->SetPosition(xAt);
        }
        return pxActor;
    }
    // No pool at all also reads as 0, so a result of 0 does not tell an empty pool from a missing
    // one.
    static u32 PoolCount()
    {
        const Kelto_MemPool* pxPool = Vesk_Knowledge_System::GetStorage();
        return pxPool ? pxPool->GetNumAllocated() : 0;
    }
    static Kelto_Chunk_Memory_Stream Reader(const Kelto_Chunk_Memory_Stream& xWritten)
    {
        // The length is the writer's position and not the buffer's capacity: after 12 written
        // bytes the reader spans those 12 and starts at the first.
        return Kelto_Chunk_Memory_Stream(xWritten.GetPosition(), static_cast<const void*>(xWritten.GetBuffer()));
    }
    // An "AI" blueprint of the tests' type.
    Kelto_Blueprint* AddAI(u32 uHash, const std::vector<Param>& axParams)
    {
        Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
        pxBlueprint->SetHashes(uHash, 0);
        // The one extra slot means that an empty parameter list still asks for room for one
        // record.
        pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(axParams.size()) + 1);
        for (const Param& x : axParams)
        {
            // The letter in cType picks the member to read: 'h' takes u as a hash, 'i' takes i as
            // an integer, and any other letter falls through to the float f.
            Kelto_Blueprint_Parameter xRecord;
            xRecord.m_uHashID = x.uKey;
            if (x.cType == 'h')
                xRecord.m_xValue.SetHash(x.u);
            else if (x.cType == 'i')
                xRecord.m_xValue.SetInt(x.i);
            else
                xRecord.m_xValue.SetFloat(x.f);
            pxBlueprint->GetParameterTable().Add(xRecord);
        }
        m_pxAIType->GetBlueprints().Insert(uHash, pxBlueprint);
        return pxBlueprint;
    }
    // The owner's blueprint, naming the "AI" blueprints of its senses.
    void SetOwnerBlueprint(const std::vector<Param>& axParams)
    {
        static u32 s_uNext = 0;
        // The counter is static and is raised before it is added, so the first call gives 0xC1C1,
        // the second 0xC1C2, and no two calls in the program share a hash.
        const u32 uHash = 0xC1C0 + ++s_uNext;
        kelto_attachment_test::AddBlueprint(uOWNER_TYPE, uHash, axParams);
        m_pxOwner->SetBlueprintTypeHash(uOWNER_TYPE);
        m_pxOwner->SetBlueprintHash(uHash);
    }
    static u32 ConeKey(const char* szFormat, u32 uIndex)
    {
        char acName[48];
        // The index is written with at least two digits, so "Cone.%02d.Range" with index 3 hashes
        // "Cone.03.Range". The cast is there because %d expects an int. A name longer than 47
        // characters would be cut off and hash to another key.
        std::snprintf(acName, sizeof(acName), szFormat, static_cast<int>(uIndex));
        return Kelto_GetHashID(acName);
    }
    static std::vector<Param> Cone(u32 uIndex, f32 fRange, f32 fHorizontal, f32 fUp, f32 fDown, f32 fScore)
    {
        // The five keys differ in their format but share the index, which is what ties them to one
        // cone. Cones with different indices can be joined into one parameter list.
        return {Param::FloatKey(ConeKey("Cone.%02d.Range", uIndex), fRange),
                Param::FloatKey(ConeKey("Cone.%02d.Angle.Horizontal", uIndex), fHorizontal),
                Param::FloatKey(ConeKey("Cone.%02d.Angle.Vertical.Up", uIndex), fUp),
                Param::FloatKey(ConeKey("Cone.%02d.Angle.Vertical.Down", uIndex), fDown),
                Param::FloatKey(ConeKey("Cone.%02d.Range.Score", uIndex), fScore)};
    }
    // A record with the given values and the rest as fresh from the pool.
    static Vesk_Knowledge Record(u32 uID, u32 uGuid, s32 iSense, u32 uSubType)
    {
        Vesk_Knowledge x;
        x.m_uID = uID;
        x.m_uGUID = uGuid;
        x.m_eSenseType = iSense;
        x.m_uSenseSubType = uSubType;
        return x;
    }

    bool m_bClassifiedListsWereUp = false;
    Kelto_Blueprint_Type* m_pxAIType = nullptr;
    // Borrowed from the entity system: both this pointer and the brain's are good from SetUp until
    // DestroyAllEntities in TearDown.
    Talmor_ServerEntity_Actor* m_pxOwner = nullptr;
    Vesk_Project_Brain* m_pxBrain = nullptr;
};
} // namespace talmor_knowledge_test

#endif
