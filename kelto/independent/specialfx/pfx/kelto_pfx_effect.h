#ifndef KELTO_PFX_EFFECT_H
#define KELTO_PFX_EFFECT_H

// A live particle effect as the particle system drives it: its ID, state, place, status
// word and the operations the system's queues apply to it. The sources, lights, sound and
// bounds of an effect build on this base.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_PFX_Effect_Template;
class Kelto_PFX_Source;
struct Kelto_PFX_MoveRequest;

const u32 KELTO_PFX_INVALID_EFFECT_ID = 0;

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
        FLAG_COLLISION_PLANE = 0x2,
        FLAG_PREGENERATE = 0x8,
        FLAG_HIDDEN = 0x20,
        FLAG_ADDED_TO_THREADED_UPDATE = 0x400,
        RENDER_TYPE_SHIFT = 11,
        RENDER_TYPE_MASK = 0xFu << RENDER_TYPE_SHIFT,
        INITIAL_STATUS = FLAG_PREGENERATE,
    };
    // Creation flags.
    enum : u16
    {
        CREATE_CARRY_PARTICLES = 0x40,
        CREATE_STANDBY_ON_KILL = 0x80,
        CREATE_MAIN_THREAD = 0x400,
        CREATE_RENDER_BOUNDS = 0x800,
    };
    static const u32 NO_CREATOR_GUID = 999;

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
    void SetNormalisedAge(float fAge) { m_fNormalisedAge = fAge; }
    u32 GetCreatorGuid() const { return m_uCreatorGuid; }
    u16 GetCreationFlags() const { return m_usCreationFlags; }
    u32 GetStatusFlags() const { return m_uStatusFlags; }
    bool IsHidden() const { return (m_uStatusFlags & FLAG_HIDDEN) != 0; }
    bool IsAddedToThreadedUpdate() const { return (m_uStatusFlags & FLAG_ADDED_TO_THREADED_UPDATE) != 0; }
    void SetAddedToThreadedUpdate(bool bAdded);
    u32 GetRenderType() const { return (m_uStatusFlags & RENDER_TYPE_MASK) >> RENDER_TYPE_SHIFT; }
    void SetRenderType(u32 uRenderType);
    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    const Kelto_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    const Kelto_Vector_3& GetDisplacement() const { return m_xDisplacement; }
    const Kelto_Bounding_Box& GetBoundingBox() const { return m_xBoundingBox; }
    u8 GetVisibleCameraMask() const { return m_ucVisibleCameraMask; }

    static const char* GetStateName(s32 iState);

protected:
    void SetState(Kelto_PFX_EffectState eState) { m_eState = eState; }
    void SetBoundingBoxValue(const Kelto_Bounding_Box& rxBox) { m_xBoundingBox = rxBox; }

private:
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
};

#endif
