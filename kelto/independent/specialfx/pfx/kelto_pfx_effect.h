#ifndef KELTO_PFX_EFFECT_H
#define KELTO_PFX_EFFECT_H

// A live particle effect as the particle system drives it: its ID, state, place, status
// word and the operations the system's queues apply to it. The sources, lights, sound and
// bounds of an effect build on this base.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/light/kelto_objectlighting.h"

#include <memory>
#include <vector>

class Kelto_Photon;
class Kelto_PFX_Effect_Template;
class Kelto_PFX_Source;
class Kelto_Spline;
class Kelto_RandomGenerator;
struct Kelto_PFX_MoveRequest;

const u32 KELTO_PFX_INVALID_EFFECT_ID = 0;

class Kelto_PFX_Effect;

// Makes the particle and trail sources of effects; installed by the particle sources' owner.
class Kelto_PFX_SourceFactory
{
public:
    virtual ~Kelto_PFX_SourceFactory() {}
    virtual Kelto_PFX_Source* CreateParticleSource(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition,
                                                   const Kelto_Matrix_3x3& xOrientation, u32 uSourceTemplateHash,
                                                   const void* pParameterBlock) = 0;
    virtual Kelto_PFX_Source* CreateTrailSource(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition,
                                                const Kelto_Matrix_3x3& xOrientation, u32 uTrailTemplateHash) = 0;
};

// Finishes an effect before Create hands out its ID (collision plane, render type, drag...).
class Kelto_PFX_EffectInitialiser
{
public:
    virtual ~Kelto_PFX_EffectInitialiser() {}
    virtual void Apply(Kelto_PFX_Effect* pxEffect) = 0;
};

// What lights a lit effect: the light around its position, kept as one colour.
class Kelto_PFX_EffectLighting
{
public:
    Kelto_RGBA m_xColour{1.0f, 1.0f, 1.0f, 1.0f};
    Kelto_ObjectLighting m_xSample;
};

enum Kelto_PFX_EffectState : s32
{
    KELTO_PFX_EFFECT_RUNNING = 0,
    // Past the end of its duration without looping: sources no longer emit.
    KELTO_PFX_EFFECT_STOPPING = 1,
    KELTO_PFX_EFFECT_STANDBY = 2,
    // Swept from the system at the next dependency update.
    KELTO_PFX_EFFECT_DESTROYED = 3,
};

class Kelto_PFX_Effect
{
public:
    // The status word.
    enum : u32
    {
        FLAG_SOURCES_USE_TRANSFORM = 0x1,
        FLAG_COLLISION_PLANE = 0x2,
        FLAG_PREGENERATE = 0x8,
        FLAG_SOUND_PENDING = 0x10,
        FLAG_HIDDEN = 0x20,
        FLAG_VISIBLE = 0x40,
        FLAG_LIGHT_ZERO = 0x80,
        FLAG_BOX_VALID = 0x100,
        FLAG_TRACKING = 0x4,
        FLAG_SPLINE_OWNED = 0x200,
        FLAG_ADDED_TO_THREADED_UPDATE = 0x400,
        RENDER_TYPE_SHIFT = 11,
        RENDER_TYPE_MASK = 0xFu << RENDER_TYPE_SHIFT,
        MODE_SHIFT = 15,
        MODE_MASK = 0xFu << MODE_SHIFT,
        INITIAL_STATUS = FLAG_PREGENERATE,
    };
    // Creation flags.
    enum : u16
    {
        CREATE_CAMERA_MASK = 0x000F,
        CREATE_NO_LIGHTS = 0x20,
        CREATE_CARRY_PARTICLES = 0x40,
        CREATE_STANDBY_ON_KILL = 0x80,
        CREATE_PARKED = 0x100,
        CREATE_HUD = 0x200,
        CREATE_MAIN_THREAD = 0x400,
        CREATE_RENDER_BOUNDS = 0x800,
    };
    static const u32 NO_CREATOR_GUID = 999;
    // Template flags read by the effect.
    enum : u32
    {
        TEMPLATE_HAS_LIGHT = 0x1,
        TEMPLATE_LIGHT_PER_PARTICLE = 0x100,
        TEMPLATE_LIGHT_FLAG = 0x4000,
        TEMPLATE_LOOPING = 0x2,
        TEMPLATE_LOCAL_SPACE = 0x8,
        TEMPLATE_PREGENERATE = 0x40,
        TEMPLATE_FORCE_HUD = 0x200,
        TEMPLATE_FORCE_MAIN_THREAD = 0x800,
        TEMPLATE_RENDER_HUD = 0x1000,
        TEMPLATE_RENDER_PROJECT_EFFECTS = 0x2000,
    };

    // The ID of a new effect of the template, or 0 when none was made (an effect whose
    // template is missing stays registered until the next dependency update sweeps it).
    // Main thread.
    static u32 Create(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
                      const void* pParameterBlock, u32 uCreationFlags, u32 uCreatorGuid,
                      Kelto_PFX_EffectInitialiser* pxInitialiser);
    // Null removes it; the caller keeps ownership. Without one no source is made.
    static void SetSourceFactory(Kelto_PFX_SourceFactory* pxFactory);
    static u32 CreateWithDirection(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                   u32 uTemplateHash, const void* pParameterBlock, u32 uCreationFlags,
                                   u32 uCreatorGuid, Kelto_PFX_EffectInitialiser* pxInitialiser);

    // Registers the effect with the particle system, which gives its ID (0 when refused).
    // The template is looked up by hash, through the active override set.
    Kelto_PFX_Effect(u32 uTemplateHash, u16 usCreationFlags, u32 uCreatorGuid);
    virtual ~Kelto_PFX_Effect();
    Kelto_PFX_Effect(const Kelto_PFX_Effect&) = delete;
    Kelto_PFX_Effect& operator=(const Kelto_PFX_Effect&) = delete;

    // Draws the sources, last first, unless hidden; nothing is drawn on this server.
    virtual void Render();
    // Once a frame for a running or stopping effect: on a task worker, or for a main-thread
    // effect in the skybox render pass.
    virtual void Update();
    // Main thread; false when the effect no longer needs its lights updated.
    virtual bool UpdatePhotons();
    // The point particles are pulled towards; false for a null pointer.
    virtual bool GetGravityPosition(Kelto_Vector_3* pxPosition);
    // One particle source for a template entry; null where no source can be made.
    virtual Kelto_PFX_Source* CreateSource(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition,
                                           const Kelto_Matrix_3x3& xOrientation, u32 uSourceTemplateHash,
                                           const void* pParameterBlock);

    // Commands 1 restart, 2 stop emitting, 3 stop now, 4 release, 5 hide, 6 show; 0 and -1 are
    // reported, others ignored.
    void ExecuteCommand(s32 iCommand);
    void Restart();
    void Stop(bool bNow);
    void Release();
    void SetHidden(bool bHidden);
    void Kill();

    // Builds the sources of the template and enters the effect in the system's sets; the state
    // is destroyed when the template is missing or none of its entries could be made.
    void InitialiseFromTemplate(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                u32 uTemplateHash, const void* pParameterBlock, u16 usCreationFlags,
                                u32 uCreatorGuid);
    void Start();
    void Pregenerate();
    // Bits n of the creation flags' camera mask whose camera is active; none without cameras.
    u8 UpdateVisibility();
    // Main thread: the colour of a lit effect from the light around it while a camera sees it.
    void UpdateLighting();
    // Opaque white for an unlit effect.
    Kelto_RGBA GetLightingColour() const;
    bool IsLit() const { return m_pxLighting != nullptr; }
    // Main thread: starts the template's sound when it may play here.
    void StartSound();
    void StopSound(bool bNow);
    s32 GetSoundHandle() const { return m_iSoundHandle; }
    // The effect's lights (one unless the sources give one per particle).
    const std::vector<Kelto_Photon*>& GetPhotons() const { return m_apxPhotons; }
    u32 GetNumSources() const { return (u32)m_apxSources.size(); }
    Kelto_PFX_Source* GetSource(u32 uIndex) const;
    void SetCameraMask(u32 uMask);
    float GetDragScale() const { return m_fDragScale; }
    void SetDragScale(float fScale) { m_fDragScale = fScale; }
    void SetReleaseRateScale(float fScale);
    // Multiplies the birth speed of sources that ask for it.
    float GetEmissionSpeedScale() const { return m_fEmissionSpeedScale; }
    void SetEmissionSpeedScale(float fScale) { m_fEmissionSpeedScale = fScale; }
    // The sources' draws: the effect's own generator, seeded from the engine's on the main
    // thread when the effect is made, so that effects updated side by side never share one.
    Kelto_RandomGenerator& GetRandomGenerator() { return *m_pxRandom; }
    // Every trail source of the effect follows the ray or path from then on, or takes the
    // alpha; each asserts when the effect has no trail source.
    void SetTrailRay(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection);
    void SetTrailPath(const Kelto_Vector_3* pxPositions, u32 uCount, const Kelto_Vector_3* pxSides);
    void SetTrailValue(float fValue);
    float GetReleaseRateScale() const { return m_fReleaseRateScale; }
    void SetCollisionPlane(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xNormal);
    bool GetCollisionPlane(Kelto_Vector_3* pxPoint, Kelto_Vector_3* pxNormal) const;
    void SetMainThreadUpdate(bool bOn);
    const Kelto_Bounding_Box& GetLocalBoundingBox() const { return m_xLocalBoundingBox; }
    void CalculateBoundingBox();
    // How far a particle or trail of any entry can reach from the point it rides on, by the
    // largest size its templates give it.
    float GetLargestParticleExtent() const;
    void SetBoundingBox(const Kelto_Bounding_Box& rxBox);

    void SetPosition(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation, bool bTeleport);
    void SetPosition(const Kelto_Vector_3& xPosition, bool bTeleport) { SetPosition(xPosition, nullptr, bTeleport); }
    void SetPosition(const Kelto_PFX_MoveRequest& rxMove);

    // Main thread: keeps the effect's sound at its place.
    void UpdateSound();
    // The render pass's copy of the world box (kept only with CREATE_RENDER_BOUNDS).
    void StoreRenderBoundingBox() { m_xRenderBoundingBox = m_xBoundingBox; }
    const Kelto_Bounding_Box* GetRenderBoundingBox() const
    {
        return (m_usCreationFlags & CREATE_RENDER_BOUNDS) ? &m_xRenderBoundingBox : nullptr;
    }
    // One line per template entry to the source statistics, one to the effect statistics.
    void DumpStats() const;

    u32 GetEffectID() const { return m_uEffectID; }
    Kelto_PFX_EffectState GetState() const { return m_eState; }
    const Kelto_PFX_Effect_Template* GetTemplate() const { return m_pxTemplate; }
    float GetNormalisedAge() const { return m_fNormalisedAge; }
    void SetNormalisedAge(float fAge);
    u32 GetCreatorGuid() const { return m_uCreatorGuid; }
    u16 GetCreationFlags() const { return m_usCreationFlags; }
    u32 GetStatusFlags() const { return m_uStatusFlags; }
    bool IsHidden() const { return (m_uStatusFlags & FLAG_HIDDEN) != 0; }
    bool IsAddedToThreadedUpdate() const { return (m_uStatusFlags & FLAG_ADDED_TO_THREADED_UPDATE) != 0; }
    void SetAddedToThreadedUpdate(bool bAdded);
    u32 GetRenderType() const { return (m_uStatusFlags & RENDER_TYPE_MASK) >> RENDER_TYPE_SHIFT; }
    void SetRenderType(u32 uRenderType);
    // A 4-bit mode of the owner's, kept in the status word.
    u32 GetMode() const { return (m_uStatusFlags & MODE_MASK) >> MODE_SHIFT; }
    void SetMode(u32 uMode) { m_uStatusFlags = (m_uStatusFlags & ~(u32)MODE_MASK) | ((uMode & 0xFu) << MODE_SHIFT); }
    // Two vectors the creator hands the new effect (a direction and a velocity).
    void SetStartVectors(const Kelto_Vector_3& xFirst, const Kelto_Vector_3& xSecond)
    {
        m_axStartVectors[0] = xFirst;
        m_axStartVectors[1] = xSecond;
    }
    const Kelto_Vector_3& GetStartVector(u32 uIndex) const { return m_axStartVectors[uIndex & 1]; }
    // The path the effect follows; an owned one goes with the effect.
    void SetSpline(const Kelto_Spline* pxSpline, bool bOwned);
    const Kelto_Spline* GetSpline() const { return m_pxSpline; }
    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    const Kelto_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    const Kelto_Vector_3& GetDisplacement() const { return m_xDisplacement; }
    const Kelto_Bounding_Box& GetBoundingBox() const { return m_xBoundingBox; }
    u8 GetVisibleCameraMask() const { return m_ucVisibleCameraMask; }

    static const char* GetStateName(s32 iState);

protected:
    void SetState(Kelto_PFX_EffectState eState) { m_eState = eState; }
    // For an effect that borrows another template for one call (a game effect's lights).
    void SetTemplate(const Kelto_PFX_Effect_Template* pxTemplate) { m_pxTemplate = pxTemplate; }
    void SetBoundingBoxValue(const Kelto_Bounding_Box& rxBox) { m_xBoundingBox = rxBox; }
    // A trail source for a trail entry; none until trail sources exist.
    virtual Kelto_PFX_Source* CreateTrailSource(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                                u32 uTrailTemplateHash);

private:
    void PlaceSource(u32 uIndex, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation,
                     bool bTeleport);


    const Kelto_PFX_Effect_Template* m_pxTemplate;
    u32 m_uEffectID;
    Kelto_PFX_EffectState m_eState;
    Kelto_Vector_3 m_xDisplacement;
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    float m_fNormalisedAge;
    u32 m_uCreatorGuid;
    u32 m_uStatusFlags;
    u16 m_usCreationFlags;
    u8 m_ucVisibleCameraMask;
    Kelto_Bounding_Box m_xBoundingBox;
    Kelto_Bounding_Box m_xRenderBoundingBox;
    std::vector<Kelto_PFX_Source*> m_apxSources;
    Kelto_Vector_3 m_xCollisionPoint;
    Kelto_Vector_3 m_xCollisionNormal;
    s32 m_iSoundHandle;
    float m_fLongestLifetime;
    float m_fDragScale;
    float m_fReleaseRateScale;
    float m_fEmissionSpeedScale;
    std::unique_ptr<Kelto_RandomGenerator> m_pxRandom;
    float m_fSweptTimer;
    Kelto_Bounding_Box m_xLocalBoundingBox;
    Kelto_Bounding_Box m_xSweptBox;
    Kelto_Bounding_Box m_xPreviousSweptBox;
    bool m_bAddedInstance;
    Kelto_Vector_3 m_axStartVectors[2];
    const Kelto_Spline* m_pxSpline;
    std::vector<Kelto_Photon*> m_apxPhotons;
    std::unique_ptr<Kelto_PFX_EffectLighting> m_pxLighting;

    void CreatePhotons();
    bool IsLightSourceEntry(u32 uEntry) const;
    void DestroyPhotons(size_t uFirst);
};

#endif
