/*
 * Checks the light level that a server actor works out from a level's stored samples and from the
 * photons near it. The fixture installs a world whose SampleLighting runs the real code, starts
 * file access, photons and the GI solution, and shuts them down in reverse order. A test loads
 * samples if it wants them, makes actors, rebuilds the photon BVH and takes the result from
 * LightValue. The BVH is rebuilt after each change to a light and before the next value is taken.
 */
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_test_support.h"

#include <cmath>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_gisolution.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/light/kelto_gi_solution.h"
#include "kelto/independent/light/kelto_photon.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"

using namespace serveractor_test;

namespace
{
// The actors' lighting as the server computes it; everything else from the double.
class LitWorld : public WorldDouble
{
public:
    bool SampleLighting(const Kelto_Vector_3& xPosition, f32 aafCoefficients[4][3]) override
    {
        return Talmor_ServerActor_World::SampleLighting(xPosition, aafCoefficients);
    }
};

class ServerActorLightValueTest : public ServerActorFixture
{
protected:
    void SetUp() override
    {
        ServerActorFixture::SetUp();
        // Set after the fixture's own SetUp, so this world is the one in force whatever the
        // fixture has installed.
        Talmor_ServerActor_World::Set(&m_xLitWorld);
        Kelto_FileAccess::Initialise();
        Kelto_Photon_System::Initialise();
        Kelto_GI_Solution::Initialise();
    }
    void TearDown() override
    {
        Kelto_GI_Solution::Shutdown();
        Kelto_Photon_System::Shutdown();
        Kelto_FileAccess::Shutdown();
        ServerActorFixture::TearDown();
    }

    // A dim level: the same faint sample everywhere, light from above.
    bool LoadDimSamples()
    {
        std::vector<f32> afSamples;
        const f32 afX[4] = {0.0f, 0.0f, -200.0f, 200.0f};
        for (f32 x : afX)
        {
            afSamples.insert(afSamples.end(), {x, 0.0f, 0.0f});
            // A sample is fifteen floats: a position, then four coefficients for each of three
            // channels. Four samples make 60 floats, or 240 bytes. The coefficients are the same
            // at each position, so where an actor stands does not change its sampled light.
            for (u32 c = 0; c < 3; ++c)
                afSamples.insert(afSamples.end(), {0.02f, 0.0f, 0.0f, 0.01f});
        }
        return LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
            s.BeginChunk(KELTO_CHUNK_ID('G', 'I', 'S', 'N'), 3, 0x2u);
            s << 4u << 0u;
            s.Write(static_cast<u32>(afSamples.size() * sizeof(f32)), afSamples.data());
            s.EndChunk();
        });
    }

    static f32 LightValue(Talmor_ServerEntity_Actor* pxActor)
    {
        // The level is read after frame numbers 0, 1 and 2 have been sampled, so that all three of
        // the actor's points have been covered.
        for (u32 uFrame = 0; uFrame < 3; ++uFrame)
            pxActor->SampleLightLevel(uFrame);
        return pxActor->GetLightLevel();
    }

    LitWorld m_xLitWorld;
    ScratchFolder m_xFolder;
};
} // namespace

TEST_F(ServerActorLightValueTest, AnActorBesideALightIsBrighterThanOneInTheDark)
{
    ASSERT_TRUE(LoadDimSamples());
    Talmor_ServerEntity_Actor* pxLit = Make(ACTOR);
    Talmor_ServerEntity_Actor* pxDark = Make(ACTOR + 1);
    ASSERT_NE(pxLit, nullptr);
    ASSERT_NE(pxDark, nullptr);
    pxLit->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // At 100 units the dark actor is far outside the light's range of 6, so its value comes from
    // the samples alone.
    pxDark->SetPosition(Kelto_Vector_3(100.0f, 0.0f, 0.0f));
    // One light on the lit actor, wide enough for its three points.
    Kelto_Photon* pxLight = Kelto_Photon_System::CreatePhoton();
    ASSERT_NE(pxLight, nullptr);
    pxLight->SetPosition(Kelto_Vector_3(0.0f, -1.0f, 0.0f));
    pxLight->SetRange(0.0f, 6.0f);
    pxLight->SetColour(2.0f, 2.0f, 2.0f);
    Kelto_Photon_System::UpdatePhotonBVH();

    // The samples alone: (|0.02| + |0.01|) x 2 per channel.
    const f32 fDark = LightValue(pxDark);
    EXPECT_NEAR(fDark, 0.06f, 1e-4f);
    const f32 fLit = LightValue(pxLit);
    EXPECT_FALSE(std::isnan(fLit));
    EXPECT_GT(fLit, fDark + 0.5f);

    // Switched off, the light no longer counts.
    Kelto_Photon_System::EndRendering();
    pxLight->SetAsActive(false);
    Kelto_Photon_System::UpdatePhotonBVH();
    // With equal samples everywhere, the lit actor must fall back to the dark actor's value
    // although it stands elsewhere.
    EXPECT_NEAR(LightValue(pxLit), fDark, 1e-4f);
}

TEST_F(ServerActorLightValueTest, ALevelWithoutSamplesStillGivesAFiniteValue)
{
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR);
    ASSERT_NE(pxActor, nullptr);
    Kelto_Photon_System::UpdatePhotonBVH();
    // Only the y terms of -1: |-1| x 2 per channel.
    EXPECT_NEAR(LightValue(pxActor), 2.0f, 1e-4f);
}
