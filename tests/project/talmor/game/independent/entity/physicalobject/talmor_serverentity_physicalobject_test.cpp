#include <gtest/gtest.h>

#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
const u32 GUID = 20001;

class TalmorPhysicalObjectTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        Kelto_EntityClass_Registry::UnregisterAll();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }
};

TEST_F(TalmorPhysicalObjectTest, LevelObjectsOfClassTwoBecomeTheGamesObject)
{
    // The game's list runs before the engine's, which also registers class 2: the game's record must win.
    Kelto_EntityClass_Registry::RegisterAll();
    const Kelto_EntityClass_Server* pxRecord = Kelto_EntityClass_Registry::GetServerClass(KeltoEntityClass_PhysicalObject);
    ASSERT_NE(pxRecord, nullptr);
    EXPECT_EQ(pxRecord->m_pfnCreateServer, &Talmor_ServerEntity_PhysicalObject::Create);

    Kelto_Entity_Server* pxEntity = Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_PhysicalObject, GUID);
    ASSERT_NE(pxEntity, nullptr);
    Talmor_ServerEntity_PhysicalObject* pxObject = dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(pxEntity);
    ASSERT_NE(pxObject, nullptr);
    EXPECT_EQ(pxObject->GetGuid(), GUID);
    EXPECT_TRUE(pxObject->IsClassification(KeltoEntityClass_PhysicalObject));
    EXPECT_EQ(Kelto_ServerEntity_PhysicalObject::FindByGUID(GUID), pxObject);
    pxObject->MarkForDestruction();
    EXPECT_EQ(Kelto_ServerEntity_PhysicalObject::FindByGUID(GUID), nullptr);
}
} // namespace
