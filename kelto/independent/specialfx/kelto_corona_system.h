#ifndef KELTO_CORONA_SYSTEM_H
#define KELTO_CORONA_SYSTEM_H

// Coronas: light glows at points, kept by integer handle (-1 for none) for the lights,
// animation attachments, cutscenes and container parts that own them. The render step of
// the special-effects pass culls them through their bounding-volume tree and hands the
// visible ones to the platform, which draws nothing on the console server. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Corona;

// Told about its corona each time the render step finds it visible.
class Kelto_Corona_Observer
{
public:
    virtual ~Kelto_Corona_Observer() {}
    virtual void OnCoronaVisible(Kelto_Corona& rxCorona) = 0;
};

class Kelto_Corona
{
public:
    enum : u32
    {
        // Skipped by the render step (still culled).
        OPTION_HIDDEN = 0,
        // Render options the renderer reads (a static corona's flag bits 0, 1 and 2).
        OPTION_RENDER_A = 1,
        OPTION_RENDER_B = 3,
        OPTION_RENDER_C = 4,
    };

    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_uFlags = 0;
    f32 m_fRadius = 0.0f;
    s32 m_iTexture = 0;
    f32 m_afColour[3] = {0.0f, 0.0f, 0.0f};
    f32 m_fParameter = 0.0f;
    Kelto_Corona_Observer* m_pxObserver = nullptr;

    bool IsOptionSet(u32 uBit) const { return (m_uFlags & (1u << uBit)) != 0; }
};

template <class T> class Kelto_DynamicBVH_PoolTree;

class Kelto_Corona_System
{
public:
    // Coronas per block of the list.
    static constexpr int CORONAS_PER_BLOCK = 16;
    // The profile timer of the render step under detailed special-effects profiling.
    static constexpr int PROFILE_CORONAS = 23;
    // The render-feature flag that switches the render step on.
    static constexpr u32 RENDER_FLAG_CORONAS = 14;

    static void Initialise();
    static void Shutdown();
    // Every corona and handle goes; the tree is emptied.
    static void Reset();

    // -1 when the list cannot grow (or does not exist).
    static s32 CreateCorona();
    // A new corona with the look of the given one (not its observer); -1 when none.
    static s32 CloneCorona(s32 iCorona);
    // Nothing for -1; otherwise the handle is freed and set to -1.
    static void DestroyCorona(s32& riCorona);
    static Kelto_Corona* GetCoronaPointer(s32 iCorona);

    // Each does nothing for a handle without corona.
    static void SetPosition(s32 iCorona, const Kelto_Vector_3& xPosition);
    static void SetRadius(s32 iCorona, f32 fRadius);
    static void SetDirection(s32 iCorona, const Kelto_Vector_3& xDirection);
    static void SetTexture(s32 iCorona, s32 iTexture);
    static void SetColour(s32 iCorona, f32 fRed, f32 fGreen, f32 fBlue);
    static void SetParameter(s32 iCorona, f32 fParameter);
    // One option bit: OPTION_HIDDEN or a render option.
    static void SetOption(s32 iCorona, u32 uBit, bool bOn);
    // A corona moved or changed size; the tree picks it up at its next refit.
    static void OnCoronaMoved(Kelto_Corona& rxCorona);

    // The render step of the pass before tone mapping.
    static void Render();

    // Whether the set of coronas changed since the tree was last built.
    static bool HasChanged();
    static bool IsInitialised();
    static const Kelto_DynamicBVH_PoolTree<Kelto_Corona>& GetTree();
};

#endif
