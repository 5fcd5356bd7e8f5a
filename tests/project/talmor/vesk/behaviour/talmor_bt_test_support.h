/*
 * Brings up the engine services that behaviour tests need in dependency order, and takes them down
 * again so that the next test starts afresh. GameNodeFixture does this around each test; derived
 * fixtures call its SetUp first and its TearDown last. The two doubles let a test decide what an
 * actor brain knows, and RowRestorer undoes changes to the table of behaviour makers, which is
 * shared beyond a single test.
 */
#ifndef TALMOR_BT_TEST_SUPPORT_H
#define TALMOR_BT_TEST_SUPPORT_H

// The game's AI system over the framework fixture, with real entity classes and
// blueprints, and an actor brain whose knowledge system a test may double.

#include <gtest/gtest.h>

#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/project/vesk/vesk_test_support.h"

namespace talmor_bt_test
{
// An actor brain whose knowledge system is the one a test hands it.
class ActorBrain : public Vesk_Project_Brain
{
public:
    explicit ActorBrain(Vesk_BrainOwner* pxOwner, Vesk_Project_BrainKnowledge* pxKnowledge = nullptr)
        : Vesk_Project_Brain(pxOwner), m_pxKnowledge(pxKnowledge)
    {
    }
    ~ActorBrain() override { Shutdown(); }
    Vesk_Project_BrainKnowledge* CreateKnowledgeSystem() override
    {
        // The pointer is given out once: the member is cleared first, so a second call returns
        // null instead of the same object again.
        Vesk_Project_BrainKnowledge* px = m_pxKnowledge;
        m_pxKnowledge = nullptr;
        return px;
    }

private:
    Vesk_Project_BrainKnowledge* m_pxKnowledge;
};

// A knowledge system that only holds what a test puts in it.
class KnowledgeDouble : public Vesk_Project_BrainKnowledge
{
public:
    // Plain pointers that this class does not delete; whoever fills them in keeps the entries
    // alive while the brain may look at them.
    Vesk_Project_Knowledge* m_pxThreat = nullptr;
    std::vector<Vesk_Project_Knowledge*> m_apxEntries;
    void Initialise() override {}
    void Shutdown() override {}
    void ApplyBlueprint(Kelto_Blueprint*) override {}
    void PerFrameUpdate(f32) override {}
    void ScheduledUpdate(f32) override {}
    bool HandleMessage(const Kelto_Message*) override { return false; }
    void Deactivate() override {}
    Vesk_Project_Knowledge* GetCurrentThreat() override { return m_pxThreat; }
    Vesk_Project_Knowledge* FindKnowledgeByID(s32 iID) override
    {
        for (Vesk_Project_Knowledge* px : m_apxEntries)
            if (px->m_iKnowledgeID == iID)
                return px;
        return nullptr;
    }
};

class GameNodeFixture : public vesk_test::VeskFixture
{
protected:
    void SetUp() override
    {
        // Read before anything else starts, so that TearDown can tell whether the lists were
        // already up and shuts them down only if they were not.
        m_bClassifiedListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        VeskFixture::SetUp();
        // The hook has to be in place before Vesk_System::Initialise runs further down.
        Vesk_System::SetProjectCreateHook(m_pfnProjectSystem);
        Kelto_EntityClass_Registry::RegisterAll();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Vesk_System::Initialise();
        Kelto_Blackboard_System::Initialise();
        // A fixed seed makes random draws repeat from run to run.
        Kelto_Random::SetSeed(1234);
        m_xOwner.m_uGuid = 6101;
    }
    void TearDown() override
    {
        // Entities go first, while the blackboards, the AI system and the class registry they may
        // still use are running.
        Kelto_Entity_System::DestroyAllEntities();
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
    bool m_bClassifiedListsWereUp = false;
};

// Puts a row's makers back as they were when the test began.
class RowRestorer
{
public:
    // Copies the row as it stands, so build this before the test registers makers of its own.
    // Where no row is found the fields stay null and 0.
    RowRestorer(u32 uType, u32 uBrain) : m_uType(uType), m_uBrain(uBrain)
    {
        if (const Talmor_BT_ParamsRow* px = Talmor_BT_NodeTypes::FindParams(uType))
            m_pfnParams = px->m_pfnCreate;
        if (const Talmor_BT_BehaviourRow* px = Talmor_BT_NodeTypes::FindBehaviour(uType, uBrain))
        {
            m_uSize = px->m_uSize;
            m_pfnBehaviour = px->m_pfnCreateHere;
        }
    }
    ~RowRestorer()
    {
        // The row is looked up again so that nothing is registered for a type without one.
        if (Talmor_BT_NodeTypes::FindParams(m_uType))
            Talmor_BT_NodeTypes::RegisterParams(m_uType, m_pfnParams);
        if (Talmor_BT_NodeTypes::FindBehaviour(m_uType, m_uBrain))
            Talmor_BT_NodeTypes::RegisterBehaviour(m_uType, m_uBrain, m_uSize, m_pfnBehaviour);
    }

private:
    u32 m_uType;
    u32 m_uBrain;
    Talmor_BT_NodeTypes::ParamsMaker m_pfnParams = nullptr;
    u32 m_uSize = 0;
    Talmor_BT_NodeTypes::BehaviourMaker m_pfnBehaviour = nullptr;
};
} // namespace talmor_bt_test

#endif
