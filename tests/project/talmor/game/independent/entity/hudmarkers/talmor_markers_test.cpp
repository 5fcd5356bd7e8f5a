/*
 * Follows objective and ammo markers from a saved record to the server entity, from there into
 * client create data, and on to the client entity made from it. Records are built by hand with the
 * chunk helpers, read into a server marker and compared byte for byte with what the marker writes
 * back. Create data is then wrapped in a message and delivered through the entity system, which
 * relies on the class registry the fixture fills. Captured assert text shows which inputs are
 * reported and which pass silently.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/hudmarkers/talmor_cliententity_ammomarker.h"
#include "project/talmor/game/independent/entity/hudmarkers/talmor_serverentity_ammomarker.h"
#include "project/talmor/game/independent/entity/objective/talmor_cliententity_objectivemarker.h"
#include "project/talmor/game/independent/entity/objective/talmor_serverentity_objectivemarker.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
// The tests count upwards from these, to AMMO + 2 and MARKER + 4, so the two ranges do not meet.
const u32 AMMO = 7400;
const u32 MARKER = 7410;

// The position directly follows the server entity's part, with no field between them.
std::vector<u8> AmmoChunk(u32 uVersion, const Kelto_Vector_3& xPosition)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << uVersion;
        ServerEntityPart(x, true, false);
        x << xPosition;
    });
}

// The engine marker's record (version 2, no volumes), then the game's section when asked.
std::vector<u8> MarkerChunk(bool bGameSection, u32 uGameVersion, s32 iIcon)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << 2u;
        ServerEntityPart(x, true, false);
        // The 0.5 is the marker value that the client test expects to get back from
        // GetMarkerValue.
        x << Kelto_Vector_3(1.0f, 2.0f, 3.0f) << (u32)KELTO_GUID_UNREGISTERED << 0.5f << false;
        Kelto_VolumeGroup xGroup;
        // The empty group is written too, since a record without volumes still holds whatever an
        // empty group writes.
        xGroup.Write(x, false);
        if (bGameSection)
            x << uGameVersion << iIcon;
    });
}

std::vector<u8> StreamBytes(const Kelto_Chunk_Memory_Stream& x)
{
    // The write position marks the end of the data, so unused space in the buffer stays out of
    // comparisons.
    return std::vector<u8>(x.GetBuffer(), x.GetBuffer() + x.GetPosition());
}

class MarkersTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        // Delivery creates client entities by class, so the classes have to be registered before a
        // test calls Deliver.
        Kelto_EntityClass_Registry::RegisterAll();
    }
    void TearDown() override
    {
        TriggerFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
    }
    // The caller owns the message and has to free it. An empty body is passed as a null pointer
    // with size 0.
    static Kelto_Message* CreateMessage(u16 usID, u16 usClassification, const std::vector<u8>& aucBody, u32 uFrom)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucBody.size(), usClassification,
                                                                  aucBody.empty() ? nullptr : aucBody.data());
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        pxMessage->SetFromGuid(uFrom);
        return pxMessage;
    }
    // The client entity a create message from uFrom makes on this machine.
    static Kelto_Entity_Client* Deliver(u32 uFrom, u16 usClassification, const std::vector<u8>& aucBody)
    {
        Kelto_Message* pxMessage = CreateMessage(KELTO_MSG_CLIENTCREATE, usClassification, aucBody, uFrom);
        Kelto_Entity_System::DeliverToClientEntities(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        // The new entity takes its GUID from the sender, so looking up uFrom finds it; the result
        // is null if nothing was made.
        return Kelto_Entity_System::FindClientEntity(uFrom, true);
    }
};

TEST_F(MarkersTest, ObjectiveMarkerIconsLoadFromTheGameSection)
{
    // An icon is taken from a version 1 section, where 4 and 11 are kept and the negative -3
    // becomes 0. Version 2, or no section at all, also gives 0.
    struct Case
    {
        bool bSection;
        u32 uVersion;
        s32 iIcon;
        s32 iExpected;
    } axCases[] = {{true, 1, 4, 4}, {true, 1, -3, 0}, {true, 1, 11, 11}, {true, 2, 4, 0}, {false, 0, 0, 0}};
    u32 uGuid = MARKER;
    for (const Case& c : axCases)
    {
        Talmor_ServerEntity_ObjectiveMarker* px =
            static_cast<Talmor_ServerEntity_ObjectiveMarker*>(Talmor_ServerEntity_ObjectiveMarker::Create(uGuid++));
        // A value that no case expects, so a result of 0 has to come from the read and not from a
        // field that was left alone.
        px->SetMarkerType(7);
        Kelto_TestAssertCapture xCapture;
        Read(*px, MarkerChunk(c.bSection, c.uVersion, c.iIcon));
        EXPECT_EQ(xCapture.Count(), 0u) << "a record without the game's section is no fault: " << xCapture.Text();
        EXPECT_EQ(px->GetMarkerType(), c.iExpected) << c.bSection << " " << c.uVersion << " " << c.iIcon;
        EXPECT_EQ(px->GetMarkerPosition(), Kelto_Vector_3(1.0f, 2.0f, 3.0f)) << "the engine's part comes first";
        EXPECT_EQ(px->GetClassification(), KeltoEntityClass_ObjectiveMarker);
        // Found through the engine class's lookup too, although the game's class created it.
        EXPECT_EQ(Kelto_ServerEntity_ObjectiveMarker::FindByGUID(px->GetGuid()), px) << "the objectives find it";
        // What it writes is what a current record holds.
        Kelto_Chunk_Memory_Stream xOut(64, true);
        px->WriteToChunkStream(xOut);
        // Writing normalises the record: the case with version 2 and icon 4, for example, comes
        // back as version 1 with icon 0, and a record that had no section gains one.
        EXPECT_EQ(StreamBytes(xOut), MarkerChunk(true, 1, c.iExpected));
    }
}

TEST_F(MarkersTest, ObjectiveMarkerCreateDataEndsWithTheIconAndTheClientReadsIt)
{
    Talmor_ServerEntity_ObjectiveMarker* px =
        static_cast<Talmor_ServerEntity_ObjectiveMarker*>(Talmor_ServerEntity_ObjectiveMarker::Create(MARKER));
    Read(*px, MarkerChunk(true, 1, 4));
    Kelto_Chunk_Memory_Stream xBody(64, true);
    px->WriteClientCreateData(xBody);
    const std::vector<u8> auc = StreamBytes(xBody);
    // Makes sure that stepping back four bytes from the end stays inside the vector.
    ASSERT_GE(auc.size(), 4u);
    // The icon is the last field, a 32-bit 4 with its low byte first.
    EXPECT_EQ(std::vector<u8>(auc.end() - 4, auc.end()), (std::vector<u8>{4, 0, 0, 0}));

    Kelto_TestAssertCapture xCapture;
    // The cast succeeds only if the registry made the game's client class for the engine's class
    // number.
    Talmor_ClientEntity_ObjectiveMarker* pxClient =
        dynamic_cast<Talmor_ClientEntity_ObjectiveMarker*>(Deliver(MARKER, KeltoEntityClass_ObjectiveMarker, auc));
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(pxClient->GetMarkerType(), 4);
    EXPECT_TRUE(pxClient->IsHidden());
    EXPECT_TRUE(pxClient->IsCreated());
    EXPECT_EQ(pxClient->GetMarkerValue(), 0.5f);
    EXPECT_EQ(Talmor_ClientEntity_ObjectiveMarker::FindByGUID(MARKER), pxClient);
    // Shows that the client consumed the create data to its end, icon included.
    EXPECT_FALSE(xCapture.Has("Failed to read all data")) << xCapture.Text();
}

TEST_F(MarkersTest, AmmoMarkerChunkCreateDataAndClient)
{
    Talmor_ServerEntity_AmmoMarker* px = static_cast<Talmor_ServerEntity_AmmoMarker*>(Talmor_ServerEntity_AmmoMarker::Create(AMMO));
    EXPECT_FALSE(px->IsInUpdatableList());
    EXPECT_FALSE(px->IsInClientUpdateLists());
    Read(*px, AmmoChunk(0, Kelto_Vector_3(4.0f, 5.0f, 6.0f)));
    EXPECT_EQ(px->GetMarkerPosition(), Kelto_Vector_3(4.0f, 5.0f, 6.0f));
    Kelto_Chunk_Memory_Stream xOut(64, true);
    px->WriteToChunkStream(xOut);
    EXPECT_EQ(StreamBytes(xOut), AmmoChunk(0, Kelto_Vector_3(4.0f, 5.0f, 6.0f)));
    {
        // The versioned reader takes version 0 only.
        Kelto_TestAssertCapture xCapture;
        Talmor_ServerEntity_AmmoMarker* pxNewer =
            static_cast<Talmor_ServerEntity_AmmoMarker*>(Talmor_ServerEntity_AmmoMarker::Create(AMMO + 1));
        // A version 1 record is reported and the marker keeps its zero position, so nothing after
        // the version reaches it.
        Read(*pxNewer, AmmoChunk(1, Kelto_Vector_3(4.0f, 5.0f, 6.0f)));
        EXPECT_GE(xCapture.Count(), 1u);
        EXPECT_EQ(pxNewer->GetMarkerPosition(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    }
    Kelto_Chunk_Memory_Stream xBody(64, true);
    px->WriteClientCreateData(xBody);
    // Create data is the position alone, three floats of 4 bytes, without the version or the
    // server entity's part.
    EXPECT_EQ(xBody.GetPosition(), 12u);

    Talmor_ClientEntity_AmmoMarker* pxClient =
        dynamic_cast<Talmor_ClientEntity_AmmoMarker*>(Deliver(AMMO, TALMOR_ENTITYCLASS_AMMOMARKER, StreamBytes(xBody)));
    ASSERT_NE(pxClient, nullptr);
    EXPECT_TRUE(pxClient->IsHidden()) << "hidden from its creation on";
    EXPECT_FALSE(pxClient->IsInRenderList());
    EXPECT_EQ(pxClient->GetMarkerPosition(), Kelto_Vector_3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(Talmor_ClientEntity_AmmoMarker::FindByGUID(AMMO), pxClient);

    // Create data longer than the reader takes is reported with the count left.
    Kelto_TestAssertCapture xCapture;
    std::vector<u8> aucLong = StreamBytes(xBody);
    // The reader takes 12 of the 15 bytes, which leaves the 3 named in the text. The client is
    // still created, and 7402 is AMMO + 2.
    aucLong.resize(aucLong.size() + 3, 0);
    ASSERT_NE(Deliver(AMMO + 2, TALMOR_ENTITYCLASS_AMMOMARKER, aucLong), nullptr);
    EXPECT_TRUE(xCapture.Has("Failed to read all data in client creation chunk for entity 7402, 3 bytes unread, this is "
                             "bad, call a coder"))
        << xCapture.Text();
}

TEST_F(MarkersTest, ClientMarkersAreMadeOnlyFromCreateMessages)
{
    // Both classes offer the same static creation function, so one loop can put them through the
    // same two refusals.
    typedef Kelto_Entity_Client* (*CreateFn)(Kelto_Message*);
    const struct
    {
        CreateFn pfnCreate;
        u16 usClassification;
    } axClasses[] = {{&Talmor_ClientEntity_AmmoMarker::CreateFromCreateMessage, TALMOR_ENTITYCLASS_AMMOMARKER},
                     {&Talmor_ClientEntity_ObjectiveMarker::CreateFromCreateMessage, KeltoEntityClass_ObjectiveMarker}};
    for (const auto& c : axClasses)
    {
        // A fresh capture for each class keeps the first one's text from satisfying the checks on
        // the second.
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(c.pfnCreate(nullptr), nullptr);
        EXPECT_TRUE(xCapture.Has("No message to create from!"));
        // The class is right and only the message ID is wrong, so the refusal has to come from the
        // ID check.
        Kelto_Message* pxMessage = CreateMessage(KELTO_MSG_CLIENTUPDATE, c.usClassification, {0, 0, 0, 0}, AMMO);
        EXPECT_EQ(c.pfnCreate(pxMessage), nullptr);
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_TRUE(xCapture.Has("can only create from create message"));
    }
}
} // namespace
