#ifndef KELTO_ANIMATION_BOUNDSDATA_H
#define KELTO_ANIMATION_BOUNDSDATA_H

// An animation's bounding volumes: a model-space box from its skins and playing animations,
// and a world-space sphere around it, coarse (from the box) or tight (from skin 0's section
// boxes). Each is rebuilt only when what it depends on moved.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Animation;

class Kelto_Animation_BoundsData
{
public:
    Kelto_Animation_BoundsData();

    void UpdateBoundingBox(Kelto_Animation& rxAnimation);
    void UpdateBoundingSpheres(Kelto_Animation& rxAnimation);
    void UpdateSectionSpheres(Kelto_Animation& rxAnimation);

    const Kelto_Vector_3& GetCentre() const { return m_xCentre; }
    f32 GetRadius() const { return m_fRadius; }
    f32 GetSectionRadius() const { return m_fSectionRadius; }
    const Kelto_Bounding_Box& GetBoundingBox() const { return m_xBoundingBox; }
    void InvalidateVersions();
    // Rebuilds of the box, so that callers can see the cache hold.
    u32 GetBoxRebuildCount() const { return m_uBoxRebuildCount; }

private:
    // The box's centre placed with the animation's transform.
    Kelto_Vector_3 GetWorldBoxCentre(const Kelto_Animation& xAnimation) const;

    Kelto_Vector_3 m_xCentre;
    f32 m_fSectionRadius;
    f32 m_fRadius;
    Kelto_Bounding_Box m_xBoundingBox;
    // The box's radius, worked out when the box is rebuilt: a moving animation asks for its
    // sphere far more often.
    f32 m_fBoxRadius;
    u32 m_uBoxVersion;
    u32 m_uSphereBoxVersion;
    u32 m_uSphereTransformVersion;
    u32 m_uSectionVersion;
    u32 m_uBoxRebuildCount;
};

#endif
