#ifndef KELTO_REVERBVOLUME_H
#define KELTO_REVERBVOLUME_H

// Zones of the level that name a reverb preset. Every audio update the reverb around
// listener 0 follows the smallest reverb volume box that holds it; the voices' occlusion asks
// the same question of two points to soften occlusion between places that share a room.

#include "kelto/independent/zone/kelto_zone.h"

class Kelto_ReverbVolume : public Kelto_Zone
{
public:
    static const s32 KELTO_REVERBVOLUME_CHUNK_VERSION = 3;
    static const s32 s_iCHUNKVERSION = KELTO_REVERBVOLUME_CHUNK_VERSION;

    explicit Kelto_ReverbVolume(bool bNoID) : Kelto_Zone(bNoID) {}

    bool IsActive() const override { return true; }
    // Smaller boxes rank higher.
    float GetVolumePriority(s32 iVolumeIndex) const override;
    // s32 version (a newer one is reported and read as the newest known), the zone, u32 reverb
    // hash, from version 1 the float reverb level.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

    u32 GetReverbHash() const { return m_uReverbHash; }
    f32 GetReverbLevel() const { return m_fReverbLevel; }

private:
    u32 m_uReverbHash = 0;
    f32 m_fReverbLevel = 1.0f;
};

class Kelto_ReverbVolume_Controller : public Kelto_Zone_Controller
{
public:
    Kelto_Zone* CreateZone(bool bNoID) override;
    bool CheckCurrentZoneFirst() const override { return false; }
    bool ChooseByPriority() const override { return true; }
};

class Kelto_ReverbVolume_System
{
public:
    static void Initialise();
    static void Shutdown();
    // Empties the controller: a level's volumes are loaded again.
    static void Reset();
    // The reverb follows the volume around listener 0; outside every volume (and no default
    // one) the last reverb stays.
    static void Update();
    // Null when no volume holds the point, or before Initialise (reported).
    static Kelto_ReverbVolume* FindReverbVolume(const Kelto_Vector_3& xPoint);
    // Null before Initialise.
    static Kelto_ReverbVolume_Controller* GetController();

private:
    static Kelto_ReverbVolume_Controller* m_pxReverbVolumeController;
};

#endif
