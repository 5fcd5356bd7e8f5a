#ifndef LIGHT_TEST_SUPPORT_H
#define LIGHT_TEST_SUPPORT_H

// A world for the light tests: the photon system started, camera 0 at a known
// place, frames that move only when the test moves them, and the level's
// lighting samples written through a "GISN" chunk.

#include <functional>
#include <vector>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/chunksystem/kelto_chunk_gisolution.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/light/kelto_gi_solution.h"
#include "kelto/independent/light/kelto_photon.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "kelto/independent/light/kelto_photon_tree.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"

class LightTestWorld
{
public:
    LightTestWorld()
    {
        Kelto_FileAccess::Initialise();
        Kelto_CommandConsole::Initialise();
        Kelto_Camera::ResetModule();
        Kelto_Camera::SetCurrentCamera(0);
        // At the origin looking along +z with a 90 degree view.
        LookFrom(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        Kelto_Photon_System::Initialise();
        Kelto_GI_Solution::Initialise();
        Kelto_Random::Seed(1234);
    }
    ~LightTestWorld()
    {
        for (u32 u = 0; u < Kelto_Photon_System::LIGHT_TYPE_COUNT; ++u)
            Kelto_Photon_System::SetLightTypeToggle(static_cast<Kelto_Photon_System::LightType>(u), true);
        Kelto_GI_Solution::Shutdown();
        Kelto_Photon_System::Shutdown();
        Kelto_Camera::ResetModule();
        Kelto_CommandConsole::Shutdown();
        Kelto_FileAccess::Shutdown();
    }
    LightTestWorld(const LightTestWorld&) = delete;
    LightTestWorld& operator=(const LightTestWorld&) = delete;

    static void LookFrom(const Kelto_Vector_3& xPosition)
    {
        Kelto_Matrix_3x3 xIdentity;
        xIdentity.SetIdentity();
        Kelto_Camera::SetOrientation(xIdentity, true);
        Kelto_Camera::SetPosition(xPosition, true);
        Kelto_Camera::SetHorizontalFOV(1.5707964f, 1.0f);
    }

    // Ends the frame's freeze and moves to the next frame.
    void NextFrame()
    {
        Kelto_Photon_System::EndRendering();
        m_xClock.StepFrames(1);
    }

    // Writes the samples through a "GISN" chunk into the level's solution.
    bool LoadSamples(const std::vector<Kelto_GI_Sample>& axSamples)
    {
        Kelto_Chunk_GI_Solution::FreeSamples();
        return LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
            s.BeginChunk(KELTO_CHUNK_ID('G', 'I', 'S', 'N'), 3, 0x2u);
            s << static_cast<u32>(axSamples.size());
            s << 0u;
            s.Write(static_cast<u32>(axSamples.size() * sizeof(Kelto_GI_Sample)), axSamples.data());
            s.EndChunk();
        });
    }

    Kelto_TestClock m_xClock;
    ScratchFolder m_xFolder;
};

inline Kelto_GI_Sample MakeSample(f32 x, f32 y, f32 z, u32 uAxis, f32 fValue)
{
    Kelto_GI_Sample xSample;
    xSample.m_afPosition[0] = x;
    xSample.m_afPosition[1] = y;
    xSample.m_afPosition[2] = z;
    u32 uWord;
    std::memcpy(&uWord, &xSample.m_afPosition[1], sizeof(uWord));
    uWord = (uWord & ~3u) | (uAxis & 3u);
    std::memcpy(&xSample.m_afPosition[1], &uWord, sizeof(uWord));
    for (u32 k = 0; k < Kelto_LightCoefficients::COUNT; ++k)
        xSample.m_xCoefficients.m_afValue[k] = fValue + 0.01f * static_cast<f32>(k);
    return xSample;
}

// A sphere light of that radius and colour at a position.
inline Kelto_Photon* MakeSphereLight(const Kelto_Vector_3& xPosition, f32 fRadius, f32 fColour = 1.0f)
{
    Kelto_Photon* pxPhoton = Kelto_Photon_System::CreatePhoton();
    if (pxPhoton)
    {
        pxPhoton->SetPosition(xPosition);
        pxPhoton->SetRange(0.0f, fRadius);
        pxPhoton->SetColour(fColour, fColour, fColour);
    }
    return pxPhoton;
}

#endif
