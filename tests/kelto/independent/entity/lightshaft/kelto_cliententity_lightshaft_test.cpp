/*
 * Runs the client light shaft entity against doubles of the shaft objects, so that its effects can
 * be read back from plain fields. A test fills a description, Join turns it into the bytes of a
 * create message, and the entity built from that message copies it into a shaft double. From there
 * the tests switch the entity on and off, hold back textures or objects and hand it to a light,
 * then look at the double. The double's call log is cleared before a step that must leave the
 * object alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/lightshaft/kelto_cliententity_lightshaft.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/dynamiclight/kelto_lighting_test_doubles.h"
#include "tests/kelto/independent/entity/objective/kelto_objective_test_support.h"

using namespace kelto_objective_test;
using namespace kelto_lighting_test;

namespace
{
typedef Kelto_ClientEntity_LightShaft Shaft;
typedef Kelto_LightShaft_Description ShaftDesc;
const u32 CLIENT_SHAFT = 6190;

class ClientShaftTest : public ObjectiveFixture
{
protected:
    void SetUp() override
    {
        ObjectiveFixture::SetUp();
        Kelto_LightShaft_Objects::Install(&m_xShafts);
    }
    void TearDown() override
    {
        // The shaft doubles stay installed until the base fixture is done, so a shaft torn down
        // there can still reach them.
        ObjectiveFixture::TearDown();
        Kelto_LightShaft_Objects::Install(nullptr);
    }
    Shaft* Join(u32 uGuid, const ShaftDesc& d)
    {
        const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { d.WriteToChunkStream(x); });
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)auc.size(), KeltoEntityClass_LightShaft, auc.data());
        // The sender's guid becomes the entity's own: the first test finds the shaft by it through
        // FindByGUID.
        pxMessage->SetFromGuid(uGuid);
        Shaft* px = static_cast<Shaft*>(Shaft::CreateFromCreateMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        return px;
    }
    ShaftObjectsDouble m_xShafts;
};
} // namespace

TEST_F(ClientShaftTest, TheCreateMessageFillsTheObjectAndMissingTexturesAreRetried)
{
    const Kelto_EntityClass_Client* pxClass = Kelto_EntityClass_Registry::GetClientClass(KeltoEntityClass_LightShaft);
    ASSERT_NE(pxClass, nullptr);
    EXPECT_EQ(pxClass->m_pfnCreateFromCreateMsg, &Shaft::CreateFromCreateMessage);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(Shaft::CreateFromCreateMessage(nullptr), nullptr);
        EXPECT_TRUE(xCapture.Has("No message to create from!"));
    }

    ShaftDesc d;
    d.m_xPosition = Kelto_Vector_3(1, 2, 3);
    d.m_fFarHalfWidth = 7.0f;
    d.m_axLayers[0].m_uTexture = 0x1234;
    d.m_axLayers[1].m_uTexture = 0x5678;
    d.m_axLayers[1].m_xTextureName = Kelto_String("dust");
    d.m_afShaftValues[3] = 4.5f;
    d.m_uThirdTexture = 0x9A;
    d.m_xTint = Kelto_RGBA(0.5f, 0.5f, 1, 1);
    // Just the second layer's texture is held back. The first resolves to 0x34 from 0x1234, while
    // the second reads -1 until a later update finds it as 0x78.
    m_xShafts.m_auMissing = {0x5678};
    Shaft* px = Join(CLIENT_SHAFT, d);
    EXPECT_EQ(Shaft::FindByGUID(CLIENT_SHAFT), px);
    EXPECT_STREQ(px->GetDescription().m_axLayers[1].m_xTextureName.GetString(), "dust");
    ASSERT_EQ(m_xShafts.m_axShafts.size(), 1u);
    ShaftDouble* pxObject = m_xShafts.m_axShafts[0].get();
    EXPECT_EQ(pxObject->m_xPosition.z, 3.0f);
    EXPECT_EQ(pxObject->m_xShape.m_fFarHalfWidth, 7.0f);
    EXPECT_EQ(pxObject->m_xShape.m_aiLayerTexture[0], 0x34);
    EXPECT_EQ(pxObject->m_xShape.m_aiLayerTexture[1], -1);
    EXPECT_EQ(pxObject->m_xShape.m_afShaftValues[3], 4.5f);
    EXPECT_EQ(pxObject->m_xShape.m_iThirdTexture, 0x9A);
    EXPECT_EQ(pxObject->m_xShape.m_xTint.r, 0.5f);
    EXPECT_TRUE(pxObject->m_bVisible) << "a client entity starts active";

    // The texture arrives later; the next update finds it.
    m_xShafts.m_auMissing.clear();
    px->Update();
    EXPECT_EQ(pxObject->m_xShape.m_aiLayerTexture[1], 0x78);
    // The log is emptied after the update that found the texture, so what it holds next comes from
    // the second Update alone.
    pxObject->m_asCalls.clear();
    px->Update();
    EXPECT_TRUE(pxObject->m_asCalls.empty()) << "nothing to do once every texture is found";

    px->SetActive(false);
    EXPECT_FALSE(pxObject->m_bVisible);
    EXPECT_FALSE(px->IsInUpdateList());

    // Without a free object the shaft waits and retries.
    m_xShafts.m_bAvailable = false;
    Shaft* pxLater = Join(CLIENT_SHAFT + 1, d);
    EXPECT_EQ(pxLater->GetShaftObject(), nullptr);
    m_xShafts.m_bAvailable = true;
    pxLater->Update();
    EXPECT_NE(pxLater->GetShaftObject(), nullptr);

    // The check waits for a pass of the entity system and compares with this count, so objects
    // destroyed earlier don't matter.
    const int nBefore = m_xShafts.m_nDestroyed;
    pxLater->MarkForDestruction();
    Kelto_Entity_System::Update();
    EXPECT_EQ(m_xShafts.m_nDestroyed, nBefore + 1);
}

TEST_F(ClientShaftTest, ALightOwnsVisibilityUntilItReleasesTheShaft)
{
    ShaftDesc d;
    Shaft* px = Join(CLIENT_SHAFT, d);
    ShaftDouble* pxObject = m_xShafts.m_axShafts[0].get();
    px->SetDrivenByLight();
    // These values differ from what the entity would write itself: its description keeps the
    // default position, with x at 0, and an inactive shaft would be hidden. If the driven shaft
    // still wrote them, the checks after SetActive would show it.
    pxObject->m_xPosition = Kelto_Vector_3(9, 9, 9);
    pxObject->m_bVisible = true;
    pxObject->m_xColour = Kelto_RGBA(0.2f, 0.2f, 0.2f, 1);

    // A driven shaft copies the rest but leaves transform, visibility and colour alone.
    px->SetActive(false);
    EXPECT_TRUE(pxObject->m_bVisible);
    EXPECT_EQ(pxObject->m_xPosition.x, 9.0f);
    EXPECT_EQ(pxObject->m_xColour.r, 0.2f);

    // Released while inactive: invisible, white and back at its own place.
    px->ReleaseFromLight();
    EXPECT_FALSE(px->IsDrivenByLight());
    EXPECT_FALSE(pxObject->m_bVisible);
    EXPECT_EQ(pxObject->m_xPosition.x, 0.0f);
    const f32 afWhite[4] = {pxObject->m_xColour.r, pxObject->m_xColour.g, pxObject->m_xColour.b, pxObject->m_xColour.a};
    for (f32 f : afWhite)
        EXPECT_EQ(f, 1.0f);

    // A client update is handled and changes nothing.
    pxObject->m_asCalls.clear();
    EXPECT_TRUE(Deliver(px, KELTO_MSG_CLIENTUPDATE));
    EXPECT_TRUE(pxObject->m_asCalls.empty());
}
