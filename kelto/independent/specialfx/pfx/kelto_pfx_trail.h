#ifndef KELTO_PFX_TRAIL_H
#define KELTO_PFX_TRAIL_H

// Trails: a ribbon left behind a moving point, kept as a short history of elements (oldest
// first) in a ring of fixed capacity. The newest element always sits at the point followed;
// behind it an element is pinned every segment length or every time slice. A trail source
// owns one trail that follows its own position, a path or a ray, or one trail per particle
// of the particle source that feeds it.

#include "kelto/independent/collections/kelto_collection_ringbuffer.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source.h"

class Kelto_PFX_Trail_Template;

struct Kelto_PFX_TrailElement
{
    Kelto_Vector_3 m_xPosition;
    // Zero for camera-facing templates and where no orientation was given.
    Kelto_Vector_3 m_xSide;
};

class Kelto_PFX_Trail
{
public:
    // A renderer's strip callbacks: the first is asked for room for the vertices of the cameras
    // in the mask and answers its handle (0 refuses); the second takes one drawn element,
    // oldest first, with its side, strip parameter (0 at the head) and the trail's age.
    using StripAllocateFunction = uintptr_t (*)(void* pUser, u32 uNumVertices, u32 uCameraMask);
    using StripEmitFunction = void (*)(void* pUser, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xSide,
                                       float fStripParameter, float fAge);
    // Facing mode that draws relative to each camera's position.
    static const u32 STRIP_FACING_CAMERA_RELATIVE = 2;
    enum : u32
    {
        FLAG_DISTANCE_BASED = 0x1,
        FLAG_DRIFT = 0x2,
        FLAG_NOISE = 0x4,
        FLAG_CAMERA_FACING = 0x10,
        FLAG_GRAPHS_BY_AGE = 0x80,
        FLAG_SHAPE_OFFSETS = 0x100,
        FLAG_RAY = 0x200,
        FLAG_GRAPHS_BY_LENGTH = 0x800,
        FLAG_SMOOTH = 0x1000,
        FLAG_AGE_WHEN_STOPPED = 0x2000,
        FLAG_KILL_CLEARS = 0x10000,
    };
    // Capacities from template data are held to this range (reported once per template).
    static const u32 MIN_CAPACITY = 2;
    static const u32 MAX_CAPACITY = 4096;

    // Without a template the trail has no ring.
    explicit Kelto_PFX_Trail(const Kelto_PFX_Trail_Template* pxTemplate);
    Kelto_PFX_Trail(const Kelto_PFX_Trail&) = delete;
    Kelto_PFX_Trail& operator=(const Kelto_PFX_Trail&) = delete;

    // The capacity a template's trails get.
    static u32 GetCapacityFor(const Kelto_PFX_Trail_Template& rxTemplate);

    void Reset(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xSide);
    void ResetAge() { m_fAge = 0.0f; }
    // Follows a moving point; pxOrientation null gives zero side vectors.
    void AddPoint(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation);
    // Replaces the elements with the first positions that fit; pxSides null gives zero sides.
    void SetPath(const Kelto_Vector_3* pxPositions, u32 uCount, const Kelto_Vector_3* pxSides);
    void BuildFromSpline(const Kelto_Spline* pxSpline);
    void BuildFromRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, float fLength);
    // With bRun and a positive trail lifetime the trail ages by the game frame time.
    void UpdateAge(bool bRun);
    bool IsFinished() const { return m_fAge > 1.0f; }
    void PushElement(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xSide);
    void Translate(const Kelto_Vector_3& xOffset);
    // A drawn point: the element moved by drift and noise at graph parameter fU.
    Kelto_Vector_3 Displace(const Kelto_Vector_3& xPosition, float fU, float fNoiseTime) const;
    // The trail as a strip of vertex pairs for every enabled camera of the mask; the
    // allocation's handle, or 0 for fewer than two elements, no template or a refused room.
    uintptr_t BuildStrip(u32 uCameraMask, u32 uFacingMode, void* pUser, StripAllocateFunction pfnAllocate,
                         StripEmitFunction pfnEmit) const;

    void SetAlpha(float fAlpha) { m_fAlpha = fAlpha; }
    float GetAlpha() const { return m_fAlpha; }
    uintptr_t GetPlatformRenderData() const { return m_uPlatformRenderData; }
    void SetPlatformRenderData(uintptr_t uData) { m_uPlatformRenderData = uData; }
    float GetAge() const { return m_fAge; }
    float GetReleaseTimer() const { return m_fReleaseTimer; }
    const Kelto_Collection_RingBuffer<Kelto_PFX_TrailElement>& GetElements() const { return m_xElements; }
    const Kelto_PFX_TrailElement* GetNewestElement() const;
    const Kelto_PFX_Trail_Template* GetTemplate() const { return m_pxTemplate; }

private:
    void Recreate(u32 uCapacity);
    Kelto_Vector_3 CurvePoint(float fX) const;
    void InsertPoint(float fX, const Kelto_Vector_3& xSide, const Kelto_PFX_TrailElement& rxPrevious);

    float m_fAge;
    float m_fReleaseTimer;
    float m_fAlpha;
    const Kelto_PFX_Trail_Template* m_pxTemplate;
    Kelto_Collection_RingBuffer<Kelto_PFX_TrailElement> m_xElements;
    uintptr_t m_uPlatformRenderData;
    // The curve of the point being added (smooth trails) or the straight line to the last
    // pinned element: H(0) is the new point, H(1) the pinned one.
    Kelto_Vector_3 m_axCurve[4];
    bool m_bCurveSmooth;
};

class Kelto_PFX_TrailSource : public Kelto_PFX_Source
{
public:
    Kelto_PFX_TrailSource(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition,
                          const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash);
    ~Kelto_PFX_TrailSource() override;

    void Update(bool bVisible, const Kelto_Spline* pxPath) override;
    void Render() override;
    void Kill(bool bForce) override;
    void Restart() override;
    void ComputeBounds(Kelto_Bounding_Box& rxBox, float fTime) override;
    bool HasParticles() const override { return m_uNumActiveTrails != 0; }
    void Move(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation, bool bMoveContents) override;
    void SetAge(float) override {}
    void Pregenerate(float) override {}
    void UpdatePhotons(std::vector<Kelto_Photon*>&, u32&) override {}
    bool GetRandomParticlePosition(Kelto_Vector_3& rxPosition, float fTimeOffset) override;
    u32 GetRenderSortKey(u32 uPriority) const override;

    void CreateTrails(u32 uCount);
    void DestroyTrails();
    void AddTrail(const Kelto_Vector_3& xPosition);
    // The active trails behind it move down in order; the removed one is kept behind them.
    void RemoveTrail(u32 uIndex);
    void ClearTrails() { m_uNumActiveTrails = 0; }
    void AddTrailPoint(u32 uIndex, const Kelto_Vector_3& xPosition);
    // From then on the source no longer follows its own position.
    void SetPath(const Kelto_Vector_3* pxPositions, u32 uCount, const Kelto_Vector_3* pxSides);
    void SetRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xVector);
    void SetAlpha(float fAlpha);
    void SetSpawningFromParticles(bool bOn) { m_bSpawningFromParticles = bOn; }
    void PrepareRenderData(u32 uIndex);

    const Kelto_PFX_Trail_Template* GetTemplate() const { return m_pxTemplate; }
    u32 GetNumTrails() const { return m_uNumTrails; }
    u32 GetNumActiveTrails() const { return m_uNumActiveTrails; }
    Kelto_PFX_Trail* GetTrail(u32 uIndex) const { return uIndex < m_uNumTrails ? m_ppxTrails[uIndex] : nullptr; }
    bool IsSpawningFromParticles() const { return m_bSpawningFromParticles; }
    bool IsPathSet() const { return m_bPathSet; }

private:
    Kelto_PFX_Trail** m_ppxTrails;
    u32 m_uNumTrails;
    u32 m_uNumActiveTrails;
    bool m_bSpawningFromParticles;
    bool m_bPathBuilt;
    bool m_bPathSet;
    const Kelto_PFX_Trail_Template* m_pxTemplate;
};

#endif
