// The menu elements the level generator writes into a menu page, read as the server reads them.
#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/guimenu/kelto_guimenu_custom.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_statustext.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_pagetestsupport.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_roottestsupport.h"
#include "tools/leveldata/talmor_leveldata_menuelements.h"

// The image finds its texture in the texture table; the custom element sets a variable of the
// GUI menu system.
class GUIMenuGeneratedElementsTest : public GUIMenuSystemTest
{
protected:
    void SetUp() override
    {
        GUIMenuSystemTest::SetUp();
        Kelto_Texture_Management::Initialise();
    }
    void TearDown() override
    {
        // The variable's storage outlives the system: later tests find it at its default.
        Kelto_GUIMenu_ConsoleVar(Kelto_String("GUIMenu.RenderAnimatorInfo")).SetBool(false);
        Kelto_Texture_Management::Shutdown();
        GUIMenuSystemTest::TearDown();
    }
};

TEST_F(GUIMenuGeneratedElementsTest, ThePagesElementsAreReadWholeAndTheCustomOneTurnsTheAnimatorInfoOn)
{
    Kelto_Chunk_Memory_Stream xWriter(64, true);
    Talmor_LevelData_WriteMenuElements(xWriter);
    Kelto_TestBytes xBytes;
    xBytes.Bytes(std::vector<u8>(xWriter.GetBuffer(), xWriter.GetBuffer() + xWriter.GetPosition()));

    Kelto_TestGUIObject xPage(KELTO_GUIMENU_TYPEID_MENUPAGE, "ServerPage");
    Kelto_TestAssertCapture xAsserts;
    u32 uLeft = 99;
    ASSERT_TRUE(Kelto_TestGUIRead(xBytes, [&](Kelto_Chunk_Stream& s) { return Kelto_GUIMenu_Factory::ReadContainerParts(s, &xPage); },
                                  &uLeft));
    EXPECT_EQ(uLeft, 0u);
    EXPECT_EQ(xAsserts.Count(), 0u);
    ASSERT_EQ(xPage.GetContainerPartCount(), 4u);
    const u32 auTypes[4] = {KELTO_GUIMENU_TYPEID_ELEMENT_CUSTOM, KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE,
                            KELTO_GUIMENU_TYPEID_ELEMENT_TEXT, KELTO_GUIMENU_TYPEID_ELEMENT_STATUSTEXT};
    for (u32 u = 0; u < 4; ++u)
        EXPECT_EQ(xPage.GetContainerPart(u)->GetType(), auTypes[u]);

    Kelto_GUIMenu_ConsoleVar xInfo(Kelto_String("GUIMenu.RenderAnimatorInfo"));
    bool bOn = true;
    ASSERT_TRUE(xInfo.GetBool(bOn));
    EXPECT_FALSE(bOn);
    xPage.Update(0.02f);
    ASSERT_TRUE(xInfo.GetBool(bOn));
    EXPECT_TRUE(bOn);
    // The status text follows the focused page: none.
    const Kelto_GUIMenu_Element_StatusText* pxStatus =
        static_cast<const Kelto_GUIMenu_Element_StatusText*>(xPage.GetContainerPart(3));
    EXPECT_EQ(pxStatus->GetCurrentTextID(), Kelto_GetHashID("NoPage"));
    EXPECT_EQ(xAsserts.Count(), 0u);
}
