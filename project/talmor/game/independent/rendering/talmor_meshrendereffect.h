#ifndef TALMOR_MESHRENDEREFFECT_H
#define TALMOR_MESHRENDEREFFECT_H

// A change to how one animated model is drawn. A character's skin instance owns at most
// one and draws through it only while it is enabled; the bullet camera gives its victim the
// X-ray look, a see-through sphere around the bullet's path. Drawing is the platform's
// (nothing on the console server); the X-ray tuning values live on the console for the
// operator. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_MeshRenderEffect
{
public:
    enum Type : u32
    {
        TYPE_XRAY = 1,
    };

    // A new effect of the type (the platform's form of it), or null: an unknown type is
    // reported, and allocation may fail.
    static Talmor_MeshRenderEffect* Create(u32 uType);
    static void Delete(Talmor_MeshRenderEffect* pxEffect);

    // Registers the X-ray tuning items once per process (later calls keep the items and
    // their values) and starts the platform's side.
    static void InitialiseSystem();
    // Stops the platform's side; the tuning items stay for the next match.
    static void ShutdownSystem();

    Talmor_MeshRenderEffect() = default;
    virtual ~Talmor_MeshRenderEffect() = default;
    Talmor_MeshRenderEffect(const Talmor_MeshRenderEffect&) = delete;
    Talmor_MeshRenderEffect& operator=(const Talmor_MeshRenderEffect&) = delete;

    virtual void Render() = 0;
    virtual u32 GetType() const = 0;

    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    bool IsEnabled() const { return m_bEnabled; }

protected:
    bool m_bEnabled = false;
    // For the platform renderer.
    bool m_bSecondSwitch = true;
};

class Talmor_MeshRenderEffect_XRay : public Talmor_MeshRenderEffect
{
public:
    Talmor_MeshRenderEffect_XRay();

    u32 GetType() const override { return TYPE_XRAY; }

    void SetSphereCentre(const Kelto_Vector_3& xPosition);
    const Kelto_Vector_3& GetSphereCentre() const { return m_xSphereCentre; }
    const Kelto_Vector_3& GetRenderCentre() const { return m_xRenderCentre; }
    // A radius of 0 or less turns the inner sphere off.
    void SetInnerSphereRadius(f32 fRadius);
    bool IsInnerSphereEnabled() const { return m_bInnerSphereEnabled; }
    void SetSphereRadius(f32 fRadius) { m_fSphereRadius = fRadius; }
    // The second point the look opens around (the inner sphere's).
    void SetSecondaryCentre(const Kelto_Vector_3& xPosition) { m_xSpare = xPosition; }
    const Kelto_Vector_3& GetSecondaryCentre() const { return m_xSpare; }
    // 0: the bullet's, 1: the second point's.
    void SetOrientation(u32 uIndex, const Kelto_Matrix_3x3& xOrientation)
    {
        m_axOrientations[uIndex & 1] = xOrientation;
    }
    const Kelto_Matrix_3x3& GetOrientation(u32 uIndex) const { return m_axOrientations[uIndex & 1]; }
    // Both scaled by "Talmor.BulletCam.X-Ray.SphereScaleFactorDefault".
    f32 GetSphereRadius() const;
    f32 GetInnerSphereRadius() const;

protected:
    // The rest is for the platform renderer.
    Kelto_Matrix_3x3 m_axOrientations[2];
    Kelto_Vector_3 m_xOffset;
    Kelto_Vector_3 m_xSphereCentre;
    Kelto_Vector_3 m_xSpare;
    Kelto_Vector_3 m_xRenderCentre;
    bool m_bFlag = false;
    bool m_bInnerSphereEnabled = true;
    void* m_pvRendererData = nullptr;
    f32 m_fSphereRadius = 0.25f;
    f32 m_fInnerSphereRadius = 0.075f;
};

#endif
