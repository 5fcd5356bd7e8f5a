// The infantry squad: its pools, default squads, searched nodes, alert events and record.

#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"

#include <memory>
#include "tests/project/talmor/game/independent/entity/squad/talmor_squad_test_support.h"

using namespace squad_test;

namespace
{
// The two soldiers that most tests put in a squad. The default squad test also uses B + 1 and B +
// 2, so GUIDs 7410 to 7413 belong to this file.
const u32 A = 7410;
const u32 B = 7411;

class InfantrySquadTest : public SquadFixture
{
protected:
    // Whether each of the four event flags is as expected.
    std::vector<bool> Fired(Infantry& rxSquad, bool bPassive, bool bSuspicious, bool bInitially, bool bAggressive)
    {
        // Each entry says whether a flag matches, not whether it is set: a flag expected false
        // that reads false gives true. A full match is therefore four trues, and a failure shows
        // by its place which flag is off.
        return {rxSquad.HasFiredAllPassive() == bPassive, rxSquad.HasFiredSuspicious() == bSuspicious,
                rxSquad.HasFiredInitiallyAlerted() == bInitially, rxSquad.HasFiredAggressive() == bAggressive};
    }
    // The caller owns the returned stream; the tests hold it in a unique_ptr.
    Kelto_Chunk_Memory_Stream* Write(Infantry& rxSquad)
    {
        Kelto_Chunk_Memory_Stream* pxOut = new Kelto_Chunk_Memory_Stream(4096, true);
        rxSquad.WriteToChunkStream(*pxOut);
        return pxOut;
    }
    void Read(Infantry& rxSquad, Kelto_Chunk_Memory_Stream& rxOut)
    {
        // After writing, the position equals the number of bytes written, so the new stream covers
        // just the record. Building it here also makes every read start at the beginning, which
        // lets one record be read into several squads.
        Kelto_Chunk_Memory_Stream xIn(rxOut.GetPosition(), (const void*)rxOut.GetBuffer());
        rxSquad.ReadFromChunkStream(xIn);
    }
};
} // namespace

TEST_F(InfantrySquadTest, ThePoolsHold128RecordsOfEachKind)
{
    Infantry* pxSquad = MakeSquad();
    std::vector<Talmor_SquadMember*> apxMembers;
    std::vector<Talmor_SquadTarget*> apxTargets;
    std::vector<Talmor_SquadTurretData*> apxTurrets;
    // One record of each kind is taken per turn, so the three pools run down together. The ASSERT
    // stops at the first null, since the code below dereferences entry 0.
    for (u32 u = 0; u < 128; ++u)
    {
        apxMembers.push_back(pxSquad->AllocateMemberData());
        apxTargets.push_back(pxSquad->AllocateTargetData());
        apxTurrets.push_back(pxSquad->AllocateTurretData());
        ASSERT_TRUE(apxMembers.back() && apxTargets.back() && apxTurrets.back()) << u;
    }
    // Allocation already fills in fields: a target points back to the squad that asked for it, and
    // a turret record starts with GUID 999.
    EXPECT_EQ(apxTargets[0]->m_pxSquad, pxSquad);
    EXPECT_EQ(apxTurrets[0]->m_uTurretGuid, 999u);
    {
        // The next three requests are number 129 for their pools. Each must return null and report
        // once, hence the count of 3.
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(pxSquad->AllocateMemberData(), nullptr);
        EXPECT_EQ(pxSquad->AllocateTargetData(), nullptr);
        EXPECT_EQ(pxSquad->AllocateTurretData(), nullptr);
        EXPECT_EQ(xCapture.Count("Mempool exhausted! You are probably doing something very wrong... otherwise increase size"), 3u);
        // The actor exists before AddMember is called, so the empty member pool is what causes the
        // refusal. The same call succeeds at the end of the test, once the records have been
        // freed.
        MakeMember(A);
        EXPECT_FALSE(pxSquad->AddMember(A)) << "nothing is added";
        EXPECT_TRUE(pxSquad->GetMembers().IsEmpty());
    }
    for (u32 u = 0; u < 128; ++u)
    {
        pxSquad->FreeMemberData(apxMembers[u]);
        pxSquad->FreeTargetData(apxTargets[u]);
        pxSquad->FreeTurretData(apxTurrets[u]);
    }
    EXPECT_TRUE(pxSquad->AddMember(A));
}

TEST_F(InfantrySquadTest, WithoutPoolsNothingIsAllocatedAndShutdownReportsWhatIsLeft)
{
    Infantry* pxSquad = MakeSquad();
    MakeMember(A);
    ASSERT_TRUE(pxSquad->AddMember(A));
    const Talmor_SquadKnowledge xSeen = Seen(B, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    // The sighting takes a record from the target pool, so with A's member record and the turret
    // record below, one of each kind is outstanding at shutdown.
    pxSquad->AddOrUpdateTargetFromKnowledge(&xSeen, A);
    Talmor_SquadTurretData* pxTurret = pxSquad->AllocateTurretData();
    {
        Kelto_TestAssertCapture xCapture;
        // Shutdown goes through with records still in use. Members and turrets are reported in
        // words, targets by the text of the failed condition.
        Infantry::ShutdownMempools();
        EXPECT_TRUE(xCapture.Has("there are still Infantry squad member data allocated, deleting them now."));
        EXPECT_TRUE(xCapture.Has("s_pxTargetDataMempool->GetNumAllocated() == 0"));
        EXPECT_TRUE(xCapture.Has("there are still Infantry squad turret data allocated, deleting them now."));
        EXPECT_FALSE(Infantry::AreMempoolsInitialised());
    }
    // The records died with their pools.
    pxSquad->GetMembers().Clear();
    // The lists are emptied directly and not through the Free calls, because no pool is left to
    // take the records back.
    pxSquad->GetTargets().Clear();
    (void)pxTurret;
    {
        Kelto_TestAssertCapture xCapture;
        // B is not yet in the squad, so its refusal comes from the missing pools and not from
        // being a member already.
        MakeMember(B);
        EXPECT_FALSE(pxSquad->AddMember(B));
        EXPECT_EQ(pxSquad->AllocateTargetData(), nullptr);
        EXPECT_EQ(pxSquad->AllocateTurretData(), nullptr);
        EXPECT_TRUE(xCapture.Has("AllocateMemberData() - you have forgotten to initialise your mempool data"));
        EXPECT_TRUE(xCapture.Has("AllocateTargetData() - you have forgotten to initialise your mempool data"));
        EXPECT_TRUE(xCapture.Has("AllocateTurretData() - you have forgotten to initialise your mempool data"));
    }
    // The pools are static and shared by all squads, so they are put back for whatever runs after
    // this point.
    Infantry::InitialiseMempools();
}

TEST_F(InfantrySquadTest, EachAllegianceHasOneDefaultSquad)
{
    {
        Kelto_TestAssertCapture xCapture;
        // A known allegiance without a squad is a normal answer and gives null silently. An
        // unknown hash, tried below, gives null as well but is reported.
        for (u32 uAllegiance : {GERMAN, RUSSIAN, Infantry::uALLEGIANCE_ALLIED, Infantry::uALLEGIANCE_NEUTRAL})
            EXPECT_EQ(Infantry::GetDefaultSquad(uAllegiance), nullptr);
        EXPECT_EQ(xCapture.Count(), 0u) << "none loaded yet: quietly null";
        EXPECT_EQ(Infantry::GetDefaultSquad(0x12345678), nullptr);
        EXPECT_TRUE(xCapture.Has("GetDefaultSquad - An invalid allegiance BP hash ID passed into function"));
    }
    Infantry* pxFirst = MakeSquad();
    pxFirst->SetSquadFlags(pxFirst->GetSquadFlags() | Squad::SQUAD_FLAG_DEFAULT_SQUAD);
    std::unique_ptr<Kelto_Chunk_Memory_Stream> pxRecord(Write(*pxFirst));
    // Reading the record is the step that enters a flagged squad as its allegiance's default, so
    // the squad is written out and read back into itself.
    Read(*pxFirst, *pxRecord);
    EXPECT_EQ(Infantry::GetDefaultSquad(GERMAN), pxFirst);

    // Made with allegiance 0 and no default flag, so it can only become a German default through
    // the record it reads.
    Infantry* pxSecond = MakeSquad(OTHER_SQUAD, 0);
    {
        Kelto_TestAssertCapture xCapture;
        Read(*pxSecond, *pxRecord);
        EXPECT_TRUE(xCapture.Has("Talmor_ServerEntity_Squad_Infantry::ReadFromChunkStream - already got a default German "
                                 "Infantry squad and another loaded"));
        EXPECT_TRUE(xCapture.Has("! s_pxDefaultGermanSquad"));
    }
    EXPECT_EQ(Infantry::GetDefaultSquad(GERMAN), pxFirst) << "the first stays";
    // Destroying the second leaves the first the default.
    pxSecond->PreDestructionShutdown();
    delete pxSecond;
    EXPECT_EQ(Infantry::GetDefaultSquad(GERMAN), pxFirst);
    // The default is cleared when the squad holding it shuts down and is deleted; the second
    // squad's end, just above, had to leave it alone.
    pxFirst->PreDestructionShutdown();
    delete pxFirst;
    EXPECT_EQ(Infantry::GetDefaultSquad(GERMAN), nullptr);

    Infantry* pxUnknown = MakeSquad(SQUAD + 5, 0x12345678);
    pxUnknown->SetSquadFlags(pxUnknown->GetSquadFlags() | Squad::SQUAD_FLAG_DEFAULT_SQUAD);
    std::unique_ptr<Kelto_Chunk_Memory_Stream> pxUnknownRecord(Write(*pxUnknown));
    // Capturing starts after the write, so the report checked here comes from reading the record.
    Kelto_TestAssertCapture xCapture;
    Read(*pxUnknown, *pxUnknownRecord);
    EXPECT_TRUE(xCapture.Has("Seem to think we are a default squad, but have an invalid allegiance BP hash ID set"));
}

// Soldiers the level put in no squad join their allegiance's default squad: at the start of play
// one is made for each allegiance that needs one and has none from the level.
TEST_F(InfantrySquadTest, PlayStartsWithADefaultSquadForEachAllegianceOfSquadlessSoldiers)
{
    Infantry* pxAllied = MakeSquad(SQUAD, Infantry::uALLEGIANCE_ALLIED);
    pxAllied->SetSquadFlags(pxAllied->GetSquadFlags() | Squad::SQUAD_FLAG_DEFAULT_SQUAD);
    std::unique_ptr<Kelto_Chunk_Memory_Stream> pxRecord(Write(*pxAllied));
    Read(*pxAllied, *pxRecord);
    ASSERT_EQ(Infantry::GetDefaultSquad(Infantry::uALLEGIANCE_ALLIED), pxAllied);
    MakeMember(A);
    // A and B are both squadless Germans, yet they need one squad between them. B + 1 is served by
    // the allied squad loaded above and B + 2 is a player, so exactly one squad gets made.
    MakeMember(B);
    MakeMember(B + 1, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Infantry::uALLEGIANCE_ALLIED);
    MemberActor* pxPlayer = MakeMember(B + 2, Kelto_Vector_3(0.0f, 0.0f, 0.0f), RUSSIAN);
    pxPlayer->BecomePlayer(1000);

    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(Infantry::CreateMissingDefaultSquads(), 1u);
    Infantry* pxGerman = Infantry::GetDefaultSquad(GERMAN);
    ASSERT_NE(pxGerman, nullptr);
    EXPECT_EQ(pxGerman->GetAllegiance(), GERMAN);
    EXPECT_TRUE(pxGerman->IsDefaultSquad());
    EXPECT_TRUE(pxGerman->IsActive());
    EXPECT_LT(pxGerman->GetGuid(), static_cast<u32>(KELTO_GUID_GAMECREATEDENTITY_START))
        << "the players' actors keep the GUIDs the game gives them first";
    EXPECT_TRUE(pxGerman->CanBeAddedToThisSquad(A));
    EXPECT_EQ(Infantry::GetDefaultSquad(Infantry::uALLEGIANCE_ALLIED), pxAllied) << "the level's own stays";
    EXPECT_EQ(Infantry::GetDefaultSquad(RUSSIAN), nullptr) << "a player joins no squad";
    EXPECT_EQ(Infantry::CreateMissingDefaultSquads(), 0u) << "made once";
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    // This squad came from CreateMissingDefaultSquads and not from MakeSquad, so the test shuts it
    // down and deletes it itself.
    pxGerman->PreDestructionShutdown();
    delete pxGerman;
    EXPECT_EQ(Infantry::GetDefaultSquad(GERMAN), nullptr);
}

TEST_F(InfantrySquadTest, SearchedNodesKeepTheirFirstTimeAndLeaveAfterTwentySeconds)
{
    Infantry* pxSquad = MakeSquad();
    pxSquad->AddSearchedNode(50);
    Frame(*pxSquad, 10.0f);
    // Adding node 50 again at 10 s neither makes a second entry nor restarts its time, so the size
    // is 2 with node 51.
    pxSquad->AddSearchedNode(50);
    pxSquad->AddSearchedNode(51);
    EXPECT_EQ(pxSquad->GetSearchedNodes().GetSize(), 2u);
    EXPECT_TRUE(pxSquad->IsNodeSearched(50));
    Frame(*pxSquad, 10.0f);
    EXPECT_TRUE(pxSquad->IsNodeSearched(50)) << "exactly 20 s: still there";
    // The clock is now at 20.1 s. Node 50, added at 0 s, is past the limit, while node 51, added
    // at 10 s, is 10.1 s old.
    Frame(*pxSquad, 0.1f);
    EXPECT_FALSE(pxSquad->IsNodeSearched(50)) << "20 s after the first add";
    EXPECT_TRUE(pxSquad->IsNodeSearched(51));
    // At 30.1 s node 51 is 20.1 s old and leaves too. Node 52 was never added.
    Frame(*pxSquad, 10.0f);
    EXPECT_FALSE(pxSquad->IsNodeSearched(51));
    EXPECT_FALSE(pxSquad->IsNodeSearched(52));
}

TEST_F(InfantrySquadTest, AlertEventsFireOncePerEpisode)
{
    Infantry* pxSquad = MakeSquad();
    EXPECT_TRUE(pxSquad->HasFiredAllPassive()) << "set at construction";
    MakeMember(A);
    MakeMember(B);
    pxSquad->AddMember(A);
    pxSquad->AddMember(B);
    struct Step
    {
        const char* szWhat;
        u32 uStateA;
        u32 uStateB;
        bool bInitiallyA;
        std::vector<bool> axFlags; // all passive, suspicious, initially alerted, aggressive
    };
    // The rows run in order on one squad, and each builds on the flags left by the one before.
    // Suspicious, initially alerted and aggressive stay set once fired: in the third row A has
    // moved from 1 to 2, yet suspicious still reads true. They clear together when all passive
    // fires, which is why the last row can raise suspicious again. In the fourth row both states
    // are 0, but A's initial alert keeps the squad from counting as passive.
    const Step axSteps[] = {
        {"both passive", 0, 0, false, {true, false, false, false}},
        {"suspicious and aggressive at once", 1, 3, false, {false, true, false, true}},
        {"an alert member counts for nothing", 2, 3, false, {false, true, false, true}},
        {"initially alerted", 0, 0, true, {false, true, true, true}},
        {"all passive again", 0, 0, false, {true, false, false, false}},
        {"suspicious again", 1, 0, false, {false, true, false, false}},
    };
    for (const Step& s : axSteps)
    {
        m_xServices.m_xBrains[A].uAlertState = s.uStateA;
        m_xServices.m_xBrains[B].uAlertState = s.uStateB;
        m_xServices.m_xBrains[A].bInitiallyAlerted = s.bInitiallyA;
        Frame(*pxSquad);
        EXPECT_EQ(Fired(*pxSquad, s.axFlags[0], s.axFlags[1], s.axFlags[2], s.axFlags[3]),
                  (std::vector<bool>{true, true, true, true}))
            << s.szWhat;
    }
    // A member without a brain keeps the squad from being all passive.
    m_xServices.m_xBrains[A].uAlertState = 0;
    m_xServices.m_xBrains[B].uAlertState = 0;
    Frame(*pxSquad);
    ASSERT_TRUE(pxSquad->HasFiredAllPassive());
    // The all passive flag has to drop first. Left set from the frame above, it would hide whether
    // the last frame fired it again.
    m_xServices.m_xBrains[A].uAlertState = 1;
    Frame(*pxSquad);
    m_xServices.m_xBrains[A].uAlertState = 0;
    m_xServices.m_xBrains.erase(B);
    Frame(*pxSquad);
    EXPECT_FALSE(pxSquad->HasFiredAllPassive());
}

TEST_F(InfantrySquadTest, OlderInfantryRecordsTakeDefaultFactorsAndFlags)
{
    Infantry* pxSquad = MakeSquad();
    // These values differ from the 0.5 and 0.6 written below and from the default of 1, so a
    // factor taken from the wrong place would show.
    pxSquad->SetTurretUseFactors(0.3f, 0.4f);
    for (s32 iVersion : {1, 2, 3, 4, 5})
    {
        Kelto_Chunk_Memory_Stream xOut(4096, true);
        xOut << iVersion;
        // The qualified call writes the base squad's part alone. The infantry fields are then
        // added by hand, as far as the version has them: version 3 gets both factors but no flags.
        pxSquad->Squad::WriteToChunkStream(xOut);
        if (iVersion >= 2)
            xOut << 0.5f;
        if (iVersion >= 3)
            xOut << 0.6f;
        // Version 5 gets the same fields as version 4. It is reported as unknown, yet its values
        // are still read.
        if (iVersion >= 4)
            xOut << false << true << false << false;
        Kelto_TestAssertCapture xCapture;
        Infantry* pxRead = MakeSquad(SQUAD + 10 + static_cast<u32>(iVersion), 0);
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
        pxRead->ReadFromChunkStream(xIn);
        // The reader must consume exactly what was written; one field too many or too few would
        // shift everything stored after the record.
        EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition()) << iVersion;
        EXPECT_EQ(pxRead->GetTurretUseFactor(), iVersion >= 2 ? 0.5f : 1.0f) << iVersion;
        EXPECT_EQ(pxRead->GetTurretUseFactorAlt(), iVersion >= 3 ? 0.6f : 1.0f) << iVersion;
        // Without stored flags the squad keeps its constructed state, with all passive set and
        // suspicious clear. The stored flags are the reverse, so the two cases can't be confused.
        EXPECT_EQ(pxRead->HasFiredAllPassive(), iVersion < 4) << iVersion;
        EXPECT_EQ(pxRead->HasFiredSuspicious(), iVersion >= 4) << iVersion;
        EXPECT_EQ(xCapture.Has("ReadFromChunkStream() - Unknown chunk version 5"), iVersion == 5);
    }
}

TEST_F(InfantrySquadTest, LevelsCreateInfantrySquadsByClass)
{
    Kelto_EntityClass_Registry::RegisterAll();
    Kelto_Entity_Server* pxEntity = Kelto_EntityClass_Registry::CreateServerEntity(TALMOR_ENTITYCLASS_SQUAD_INFANTRY, SQUAD);
    ASSERT_NE(pxEntity, nullptr);
    EXPECT_EQ(Infantry::FindByGUID(SQUAD), pxEntity);
    EXPECT_EQ(Squad::FindByGUID(SQUAD), pxEntity);
    EXPECT_EQ(Infantry::FindByGUID(999), nullptr);
    EXPECT_FALSE(pxEntity->SendsActivationToClients());
    EXPECT_TRUE(pxEntity->IsWrittenToEntityChunk());
    // A marked entity disappears from the plain lookup at once, but passing false still finds it
    // until ProcessDeletions removes it.
    pxEntity->MarkForDestruction();
    EXPECT_EQ(Infantry::FindByGUID(SQUAD), nullptr);
    EXPECT_EQ(Infantry::FindByGUID(SQUAD, false), pxEntity);
    Kelto_Entity_System::ProcessDeletions();
    EXPECT_EQ(Infantry::FindByGUID(SQUAD, false), nullptr);
    {
        Kelto_TestAssertCapture xCapture;
        // pxDuplicate is the first squad made and the one that gets listed; pxSecond is turned
        // away. Deleting pxSecond must not remove the entry that shares its GUID.
        Infantry* pxDuplicate = static_cast<Infantry*>(Infantry::Create(SQUAD + 1));
        // The entity system keeps only the first of a GUID: the second is the caller's to delete.
        Kelto_Entity_Server* pxSecond = Infantry::Create(SQUAD + 1);
        EXPECT_TRUE(xCapture.Has("already exists in hashed list"));
        EXPECT_EQ(Infantry::FindByGUID(SQUAD + 1), pxDuplicate);
        delete pxSecond;
        EXPECT_EQ(Infantry::FindByGUID(SQUAD + 1), pxDuplicate) << "the first stays listed";
    }
    Kelto_EntityClass_Registry::Shutdown();
}

// The actors' squad-mate reaction asks for the member stored nearest a point.
TEST_F(InfantrySquadTest, TheNearestMemberIsFoundByStoredPosition)
{
    Talmor_ServerActor_World xWorld;
    u32 uMember = 0;
    f32 fDistance = -1.0f;
    // False means that no such squad exists. A squad without members returns true with GUID 999,
    // so callers must check the GUID as well as the result.
    EXPECT_FALSE(xWorld.FindNearestSquadMember(SQUAD, Kelto_Vector_3(0.0f, 0.0f, 0.0f), uMember, fDistance));
    Infantry* pxSquad = MakeSquad();
    EXPECT_TRUE(xWorld.FindNearestSquadMember(SQUAD, Kelto_Vector_3(0.0f, 0.0f, 0.0f), uMember, fDistance));
    EXPECT_EQ(uMember, 999u) << "no members";
    MakeMember(A, Kelto_Vector_3(3.0f, 0.0f, 0.0f));
    MakeMember(B, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    // A is added first but stands 3 away, while B stands 1 away, so the order of adding can't
    // produce the right answer.
    pxSquad->AddMember(A);
    pxSquad->AddMember(B);
    Frame(*pxSquad);
    EXPECT_TRUE(xWorld.FindNearestSquadMember(SQUAD, Kelto_Vector_3(0.0f, 0.0f, 0.0f), uMember, fDistance));
    EXPECT_EQ(uMember, B);
    EXPECT_EQ(fDistance, 1.0f);
}
