#ifndef KELTO_PFX_SOURCE_H
#define KELTO_PFX_SOURCE_H

// One emitter of a particle effect: a particle source or a trail source. The effect, the
// particle system and the render queue drive both kinds through this base without knowing
// which they hold.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

#include <vector>

class Kelto_Bounding_Box;
class Kelto_PFX_Effect;
class Kelto_Spline;
class Kelto_Photon;

class Kelto_PFX_Source
{
public:
    // The orientation maps a local vector v to world as M * v (rows dotted with v).
    Kelto_PFX_Source(Kelto_PFX_Effect* pxEffect, u32 uTemplateHash, const Kelto_Vector_3& xPosition,
                     const Kelto_Matrix_3x3& xOrientation)
        : m_pxEffect(pxEffect), m_uTemplateHash(uTemplateHash), m_xPosition(xPosition), m_xOrientation(xOrientation)
    {
    }
    virtual ~Kelto_PFX_Source() {}
    Kelto_PFX_Source(const Kelto_PFX_Source&) = delete;
    Kelto_PFX_Source& operator=(const Kelto_PFX_Source&) = delete;

    // Called by the effect once its entry's start time has passed.
    virtual void Update(bool bVisible, const Kelto_Spline* pxPath) = 0;
    // Hands the contents to the platform renderer, which draws nothing on this server.
    virtual void Render() = 0;
    virtual void Kill(bool bForce) = 0;
    virtual void Restart() = 0;
    // Grows the box by what the source may cover within fTime seconds.
    virtual void ComputeBounds(Kelto_Bounding_Box& rxBox, float fTime) = 0;
    virtual bool HasParticles() const = 0;
    // With bFlag the contents move along; pxOrientation null keeps the orientation.
    virtual void Move(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation, bool bFlag) = 0;
    // For an effect that starts part-way through.
    virtual void SetAge(float fSeconds) = 0;
    virtual void Pregenerate(float fEffectDuration) = 0;
    // Main thread only: the lights of the particles, from ruIndex on in the effect's list.
    virtual void UpdatePhotons(std::vector<Kelto_Photon*>& rxPhotons, u32& ruIndex) = 0;
    // False when the source has no live position to give.
    virtual bool GetRandomParticlePosition(Kelto_Vector_3& rxPosition, float fTimeOffset) = 0;
    // The render queue's key for this source at a priority (its index in its effect); 0
    // without a template.
    virtual u32 GetRenderSortKey(u32 uPriority) const = 0;

    Kelto_PFX_Effect* GetEffect() const { return m_pxEffect; }
    u32 GetTemplateHash() const { return m_uTemplateHash; }
    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    const Kelto_Matrix_3x3& GetOrientation() const { return m_xOrientation; }

protected:
    Kelto_PFX_Effect* m_pxEffect;
    u32 m_uTemplateHash;
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
};

#endif
