/*
 * Checks how the server light shaft entity reads, writes and sends its description.
 * RecordLightshaft lays out the bytes by hand for a given version, and Load wraps them in an
 * entity chunk and reads that into a new entity. Comparing the result with the description that
 * went in shows which fields a version supplies and which stay at their defaults. The same
 * hand-made bytes serve as the expected payload of the create message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/lightshaft/kelto_serverentity_lightshaft.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/objective/kelto_objective_test_support.h"

using namespace kelto_objective_test;

namespace
{
typedef Kelto_LightShaft_Description ShaftDesc;
typedef Kelto_ServerEntity_LightShaft ShaftLightshaft;
const u32 LIGHTSHAFT_SHAFT = 6180;

// The minimum near half width is 4 here and 3 by default, for instance, so a value that was read
// can be told from one left alone. Fields not set here, such as the orientation, keep their
// defaults.
ShaftDesc DistinctLightshaft()
{
    ShaftDesc d;
    d.m_xPosition = Kelto_Vector_3(1, 2, 3);
    d.m_uShaftWord = 9;
    d.m_fNearHalfWidth = 0.5f;
    d.m_fFarDistance = 12;
    d.m_xFarColour = Kelto_RGBA(0.25f, 0.5f, 0.75f, 1);
    d.m_axLayers[1].m_uTexture = 0x77;
    d.m_axLayers[1].m_xTextureName = Kelto_String("dust_layer");
    d.m_axLayers[1].m_fValueB = 0.5f;
    // Each value is its index plus one, so index 3 holds 4 and index 4 holds 5, and a value read
    // into the wrong slot shows up.
    for (u32 u = 0; u < 5; ++u)
        d.m_afShaftValues[u] = 1.0f + u;
    d.m_uThirdTexture = 0x88;
    d.m_xThirdTextureName = Kelto_String("glow");
    d.m_fMinNearHalfWidth = 4;
    d.m_fMinFarDistance = 6;
    d.m_xTint = Kelto_RGBA(1, 0, 0, 1);
    return d;
}

// The description as a writer of the given version stored it.
std::vector<u8> RecordLightshaft(const ShaftDesc& d, u32 uVersion)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << d.m_xPosition << d.m_xOrientation << d.m_uShaftWord << d.m_fNearHalfWidth << d.m_fNearDistance
          << d.m_xNearColour << d.m_fFarHalfWidth << d.m_fFarDistance << d.m_xFarColour;
        for (const ShaftDesc::Layer& l : d.m_axLayers)
        {
            x << l.m_uTexture;
            x.WriteStringObject(l.m_xTextureName);
            x << l.m_fValueA << l.m_fValueB;
        }
        // The blocks are not in version order: the two values of version 4 sit between those of
        // version 1 and the block of version 2. A version 3 record therefore has values 0 and 1,
        // then the third texture, with value 4 inside that last block.
        if (uVersion >= 1)
            x << d.m_afShaftValues[0] << d.m_afShaftValues[1];
        if (uVersion >= 4)
            x << d.m_afShaftValues[2] << d.m_afShaftValues[3];
        if (uVersion >= 2)
        {
            x << d.m_uThirdTexture;
            x.WriteStringObject(d.m_xThirdTextureName);
            x << d.m_fMinNearHalfWidth << d.m_afShaftValues[4] << d.m_fMinFarDistance << d.m_xTint;
        }
    });
}

class LightShaftTest : public ObjectiveFixture
{
protected:
    ShaftLightshaft* Load(u32 uGuid, u32 uVersion, const ShaftDesc& d, bool bActive = true)
    {
        ShaftLightshaft* px = static_cast<ShaftLightshaft*>(ShaftLightshaft::Create(uGuid));
        Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
            x << uVersion;
            // Before version 3 the chunk has no server entity part, so bActive has no effect on
            // the bytes there.
            if (uVersion >= 3)
                ServerEntityPart(x, bActive, false);
            const std::vector<u8> auc = RecordLightshaft(d, uVersion);
            x.Write((u32)auc.size(), auc.data());
        }));
        px->PostLoadInitialise();
        return px;
    }
};
} // namespace

TEST_F(LightShaftTest, OlderVersionsKeepTheDefaultsOfWhatTheyLack)
{
    const ShaftDesc xDefaults;
    const ShaftDesc d = DistinctLightshaft();
    const ShaftDesc x0 = Load(LIGHTSHAFT_SHAFT, 0, d)->GetDescription();
    EXPECT_EQ(x0.m_fNearHalfWidth, 0.5f);
    EXPECT_EQ(x0.m_axLayers[1].m_fValueB, 0.5f);
    for (u32 u = 0; u < 5; ++u)
        EXPECT_EQ(x0.m_afShaftValues[u], xDefaults.m_afShaftValues[u]) << u;
    EXPECT_EQ(x0.m_uThirdTexture, 0u);
    EXPECT_EQ(x0.m_fMinNearHalfWidth, 3.0f);
    EXPECT_EQ(x0.m_fMinFarDistance, 2.0f);
    EXPECT_EQ(x0.m_xTint.g, 1.0f);

    ShaftLightshaft* px3 = Load(LIGHTSHAFT_SHAFT + 1, 3, d, false);
    EXPECT_FALSE(px3->IsActive()) << "version 3 carries the server entity part";
    const ShaftDesc& x3 = px3->GetDescription();
    EXPECT_EQ(x3.m_afShaftValues[0], 1.0f);
    EXPECT_EQ(x3.m_afShaftValues[1], 2.0f);
    EXPECT_EQ(x3.m_afShaftValues[2], 0.0f) << "values 3 and 4 came with version 4";
    EXPECT_EQ(x3.m_afShaftValues[3], 10.0f);
    EXPECT_EQ(x3.m_afShaftValues[4], 5.0f);
    EXPECT_EQ(x3.m_xTint.g, 0.0f);
    EXPECT_FALSE(px3->IsInUpdatableList());

    Kelto_TestAssertCapture xCapture;
    // The chunk claims version 5 but holds version 4 bytes. Index 3 coming back as 4 rather than
    // the default 10 shows that the values added by version 4 were read.
    ShaftLightshaft* pxNewer = static_cast<ShaftLightshaft*>(ShaftLightshaft::Create(LIGHTSHAFT_SHAFT + 2));
    Read(*pxNewer, Bytes([&](Kelto_Chunk_Stream& x) {
        x << 5u;
        ServerEntityPart(x, true, false);
        const std::vector<u8> auc = RecordLightshaft(d, 4);
        x.Write((u32)auc.size(), auc.data());
    }));
    EXPECT_TRUE(xCapture.Has("Unhandled Kelto_ServerEntity_LightShaft chunk version"));
    EXPECT_EQ(pxNewer->GetDescription().m_afShaftValues[3], 4.0f) << "read in the newest layout";
}

TEST_F(LightShaftTest, TheCreateMessageCarriesTheDescriptionWithItsTextureNames)
{
    const ShaftDesc d = DistinctLightshaft();
    ShaftLightshaft* px = Load(LIGHTSHAFT_SHAFT, 4, d, false);
    new RecordingClient(KeltoEntityClass_LightShaft, LIGHTSHAFT_SHAFT);
    ReceivedMessages().clear();
    px->SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
    std::vector<Received> ax = TakeReceived(KELTO_MSG_CLIENTCREATE);
    ASSERT_EQ(ax.size(), 1u);
    // The expected bytes hold neither a version word nor the server entity part, so the payload is
    // the bare description, even though the shaft was loaded inactive.
    EXPECT_EQ(ax[0].aucData, RecordLightshaft(d, 4)) << "the names travel as written";
    px->SendClientUpdate();
    ax = TakeReceived(KELTO_MSG_CLIENTUPDATE);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_TRUE(ax[0].aucData.empty());
    // The chunk goes round unchanged.
    const std::vector<u8> aucWritten = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    // The second entity has another guid, so equal bytes also mean that the guid is not part of
    // the chunk.
    ShaftLightshaft* pxAgain = static_cast<ShaftLightshaft*>(ShaftLightshaft::Create(LIGHTSHAFT_SHAFT + 1));
    Read(*pxAgain, aucWritten);
    EXPECT_EQ(Bytes([&](Kelto_Chunk_Stream& x) { pxAgain->WriteToChunkStream(x); }), aucWritten);
    EXPECT_STREQ(pxAgain->GetDescription().m_xThirdTextureName.GetString(), "glow");
}
