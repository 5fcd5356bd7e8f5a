/*
 * Reads reverb volumes from a level's stream and, at each update, passes the hash and level of the
 * one around listener 0 to the audio system. One controller, shared through a static pointer,
 * makes the volumes and answers point lookups, with the negated size as the rank among overlapping
 * boxes. Initialise must come before any lookup, and Shutdown takes the controller away again.
 */
#include "kelto/independent/sound/kelto_reverbvolume.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/sound/kelto_audio_system.h"

Kelto_ReverbVolume_Controller* Kelto_ReverbVolume_System::m_pxReverbVolumeController = nullptr;

// A box of size 10 gives -10 and so beats one of size 1000, which gives -1000.
float Kelto_ReverbVolume::GetVolumePriority(s32 iVolumeIndex) const { return -GetVolumeSize(iVolumeIndex); }

bool Kelto_ReverbVolume::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uStart = xStream.GetByteCount();
    s32 iVersion = 0;
    xStream >> iVersion;
    if (xStream.GetByteCount() - uStart != 4)
        return false;
    KELTO_ASSERTF(iVersion <= KELTO_REVERBVOLUME_CHUNK_VERSION, "Unknown chunk version %d for reverb volume", iVersion);
    if (!Kelto_Zone::ReadFromChunkStream(xStream))
        return false;
    // Counting restarts after the zone, so only the tail is measured: version 0 must use 4 bytes
    // and later versions 8, and a short read fails.
    const u32 uTail = xStream.GetByteCount();
    xStream >> m_uReverbHash;
    u32 uExpected = 4;
    // Older records have no level: the reverb plays at full level, not silent.
    m_fReverbLevel = 1.0f;
    if (iVersion >= 1)
    {
        xStream >> m_fReverbLevel;
        uExpected += 4;
    }
    return xStream.GetByteCount() - uTail == uExpected;
}

Kelto_Zone* Kelto_ReverbVolume_Controller::CreateZone(bool bNoID) { return KELTO_NEW Kelto_ReverbVolume(bNoID); }

// ---------------------------------------------------------------------------------------------

void Kelto_ReverbVolume_System::Initialise()
{
    if (!m_pxReverbVolumeController)
        m_pxReverbVolumeController = KELTO_NEW Kelto_ReverbVolume_Controller();
}

void Kelto_ReverbVolume_System::Shutdown()
{
    delete m_pxReverbVolumeController;
    // Cleared so that lookups return null and a later Initialise builds a new controller.
    m_pxReverbVolumeController = nullptr;
}

void Kelto_ReverbVolume_System::Reset()
{
    if (m_pxReverbVolumeController)
        m_pxReverbVolumeController->Reset();
}

void Kelto_ReverbVolume_System::Update()
{
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Audio_System::GetListenerTransform(&xPosition, nullptr, 0);
    if (const Kelto_ReverbVolume* pxVolume = FindReverbVolume(xPosition))
        Kelto_Audio_System::SetReverb(pxVolume->GetReverbHash(), pxVolume->GetReverbLevel());
}

Kelto_ReverbVolume* Kelto_ReverbVolume_System::FindReverbVolume(const Kelto_Vector_3& xPoint)
{
    KELTO_ASSERT(m_pxReverbVolumeController, "");
    // The occlusion of the voices asks too, whether or not the volumes were set up.
    if (!m_pxReverbVolumeController)
        return nullptr;
    // The cast holds because CreateZone makes nothing but reverb volumes.
    return static_cast<Kelto_ReverbVolume*>(m_pxReverbVolumeController->FindZone(xPoint));
}

Kelto_ReverbVolume_Controller* Kelto_ReverbVolume_System::GetController() { return m_pxReverbVolumeController; }
