#ifndef KELTO_EFFECTVOLUME_CAMERA_H
#define KELTO_EFFECTVOLUME_CAMERA_H

// The camera's side of the effect volumes: once a frame it finds the volumes around the
// current camera, moves each one's weight towards its target over the fade times, shares the
// weight out by priority, and turns the touched volumes' effects into states that are
// merged, applied and thrown away. Only the per-volume entries last from frame to frame.

#include <vector>

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_Vector_3;
class Kelto_EffectVolume_EffectState;

// What the pass needs of one effect volume.
class Kelto_EffectVolume_Camera_Volume
{
public:
    virtual ~Kelto_EffectVolume_Camera_Volume() {}
    virtual u32 GetGuid() const = 0;
    virtual bool IsActive() const = 0;
    virtual bool FullGroupContains(const Kelto_Vector_3& xPoint) const = 0;
    virtual bool FadeGroupContains(const Kelto_Vector_3& xPoint) const = 0;
    virtual f32 GetFadeFactor(const Kelto_Vector_3& xPoint) const = 0;
    virtual f32 GetFadeInTime() const = 0;
    virtual f32 GetFadeOutTime() const = 0;
    virtual u32 GetPriority() const = 0;
    virtual u32 GetNumEffects() const = 0;
    // A new state of the effect, owned by the caller; null for none.
    virtual Kelto_EffectVolume_EffectState* CreateState(u32 uEffect) const = 0;
};

// The volumes the pass walks: the client effect volumes, or a test's.
class Kelto_EffectVolume_Camera_Volumes
{
public:
    virtual ~Kelto_EffectVolume_Camera_Volumes() {}
    // Every volume not marked for destruction, in list order.
    virtual void GetVolumes(std::vector<const Kelto_EffectVolume_Camera_Volume*>& rapxOut) = 0;
    virtual const Kelto_EffectVolume_Camera_Volume* FindVolume(u32 uGuid) = 0;
};

struct Kelto_EffectVolume_Camera_EntityData
{
    static const u32 STREAM_VERSION = 1;

    virtual ~Kelto_EffectVolume_Camera_EntityData() {}
    // Version, GUID, priority and weight; the keep flag is not stored. Versions 0 and 1 are
    // read; false (the entry untouched) for another version or a record cut short.
    bool Read(Kelto_Chunk_Stream& rxStream);
    void Write(Kelto_Chunk_Stream& rxStream) const;

    u32 m_uVolumeGuid = 0;
    u32 m_uPriority = 5;
    f32 m_fWeight = 0.0f;
    bool m_bKeep = true;
};

class Kelto_EffectVolume_Camera
{
public:
    Kelto_EffectVolume_Camera() = default;
    ~Kelto_EffectVolume_Camera();
    Kelto_EffectVolume_Camera(const Kelto_EffectVolume_Camera&) = delete;
    Kelto_EffectVolume_Camera& operator=(const Kelto_EffectVolume_Camera&) = delete;

    static Kelto_EffectVolume_Camera& Get();
    // The special effects' steps.
    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void FrameUpdate();
    static void RenderPostToneMap() {}
    // Null restores the client effect volumes.
    static void SetVolumes(Kelto_EffectVolume_Camera_Volumes* pxVolumes);

    void Clear();
    void Update(const Kelto_Vector_3& xPosition, u32 uCameraIndex);
    void GatherVolumes(const Kelto_Vector_3& xPosition);
    void WeighAndApplyVolumes(const Kelto_Vector_3& xPosition, f32 fFrameTime);
    void ApplyVolumeEffects(u32 uVolumeGuid, f32 fWeight);
    void AddState(Kelto_EffectVolume_EffectState* pxState, f32 fWeight);
    void AddNewState(Kelto_EffectVolume_EffectState* pxState, f32 fWeight);
    void ApplyStates();

    Kelto_EffectVolume_Camera_EntityData* FindOrAddEntry(u32 uGuid);
    Kelto_EffectVolume_Camera_EntityData* FindEntry(u32 uGuid);
    void RemoveEntry(u32 uGuid);
    u32 GetNumEntries() const { return (u32)m_xEntries.GetNumberOfNodes(); }
    const std::vector<Kelto_EffectVolume_EffectState*>& GetStates() const { return m_apxStates; }

private:
    void UpdateWeight(Kelto_EffectVolume_Camera_EntityData& rxEntry, const Kelto_Vector_3& xPosition, f32 fFrameTime);

    // By volume GUID as unsigned. Removals asked for while the pass walks it wait until the
    // walk ends, so the pass's sorted list stays valid.
    Kelto_TemplateTree<u32, Kelto_EffectVolume_Camera_EntityData> m_xEntries;
    // Head first: the most recently added state leads.
    std::vector<Kelto_EffectVolume_EffectState*> m_apxStates;
};

#endif
