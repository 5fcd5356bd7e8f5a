#ifndef TALMOR_VEHICLE_IKUPDATE_H
#define TALMOR_VEHICLE_IKUPDATE_H

// Wheel ground following: a bone-data modifier on a vehicle's (or a track's) animation that
// probes the ground under each wheel bone on alternate frames, smooths the offsets between
// neighbouring wheels and over time, and writes the raised or lowered wheel positions into the
// pose. No query is made beyond the camera-distance cut-off, and with no camera (the dedicated
// server) every vehicle is beyond it. Main thread only.

#include "kelto/independent/animation/kelto_animation_bonedatamodifier.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

class Talmor_ClientEntity_Vehicle;
class Talmor_Vehicle_IKUpdate;

// The current camera answers this once a game camera gives it a view (the actor camera's update); the
// dedicated server's camera is nobody's view, so none is installed and no camera looks.
class Talmor_Vehicle_IKCamera
{
public:
    virtual ~Talmor_Vehicle_IKCamera() {}
    // False when there is no current camera.
    virtual bool GetCurrentCamera(Kelto_Vector_3& rxPosition, f32& rfVerticalFOV) = 0;

    static void Set(Talmor_Vehicle_IKCamera* pxCamera);
    static Talmor_Vehicle_IKCamera* Get();
};

class Talmor_Vehicle_IKModifier : public Kelto_Animation_BoneDataModifier
{
public:
    static constexpr s32 iLIST_SLOT = 4096;
    static constexpr f32 fPROBE_EXTRA_LENGTH = 1.0f;

    Talmor_Vehicle_IKModifier(Talmor_ClientEntity_Vehicle* pxVehicle, Kelto_Animation* pxAnimation);

    // The offset of the ground below the bone, within the travel limits; false without a bone transform.
    bool GetBoneGroundOffset(s32 iBone, f32& rfOffset);
    // The ground offset below a world point.
    bool ProbeGround(const Kelto_Vector_3& xPoint, f32& rfOffset);

    void SetUpTravel(f32 f) { m_fUpTravel = f; }
    void SetDownTravel(f32 f) { m_fDownTravel = f; }
    void SetOffset(f32 f) { m_fOffset = f; }
    f32 GetUpTravel() const { return m_fUpTravel; }
    f32 GetDownTravel() const { return m_fDownTravel; }
    f32 GetOffset() const { return m_fOffset; }
    f32 ClampToTravel(f32 f) const { return f < -m_fDownTravel ? -m_fDownTravel : (f > m_fUpTravel ? m_fUpTravel : f); }

protected:
    Talmor_ClientEntity_Vehicle* m_pxVehicle;
    f32 m_fDownTravel;
    f32 m_fUpTravel;
    f32 m_fOffset;
};

class Talmor_Vehicle_IKPart
{
public:
    explicit Talmor_Vehicle_IKPart(Talmor_Vehicle_IKUpdate& rxOwner) : m_rxOwner(rxOwner) {}
    virtual ~Talmor_Vehicle_IKPart() {}
    virtual void Update(bool bProbe) = 0;
    virtual void Smooth(const Talmor_Vehicle_IKPart* pxPrevious, const Talmor_Vehicle_IKPart* pxNext) = 0;
    virtual f32 GetFirstOffset() const = 0;
    virtual f32 GetLastOffset() const = 0;
    virtual void Apply(u32 uFirstBone, u32 uLastBone) = 0;

protected:
    // The owner's animation: null once that animation is gone.
    Kelto_Animation* GetAnimation() const;

    Talmor_Vehicle_IKUpdate& m_rxOwner;
};

class Talmor_Vehicle_IKWheel : public Talmor_Vehicle_IKPart
{
public:
    static constexpr f32 fNO_HEIGHT = 1.0e30f;
    static constexpr f32 fRISE_PER_SECOND = 1.0f;
    static constexpr f32 fFALL_PER_SECOND = 2.5f;

    Talmor_Vehicle_IKWheel(Talmor_Vehicle_IKUpdate& rxOwner, s32 iBone);
    void Update(bool bProbe) override;
    void Smooth(const Talmor_Vehicle_IKPart* pxPrevious, const Talmor_Vehicle_IKPart* pxNext) override;
    f32 GetFirstOffset() const override { return m_fTargetOffset; }
    f32 GetLastOffset() const override { return m_fTargetOffset; }
    void Apply(u32 uFirstBone, u32 uLastBone) override;

    s32 GetBone() const { return m_iBone; }
    f32 GetTargetOffset() const { return m_fTargetOffset; }
    f32 GetAppliedOffset() const { return m_fAppliedOffset; }
    f32 GetLastHeight() const { return m_fLastHeight; }
    void SetOffsets(f32 fTarget, f32 fApplied)
    {
        m_fTargetOffset = fTarget;
        m_fAppliedOffset = fApplied;
    }

private:
    s32 m_iBone;
    f32 m_fTargetOffset;
    f32 m_fAppliedOffset;
    f32 m_fLastHeight;
};

class Talmor_Vehicle_IKUpdate : public Talmor_Vehicle_IKModifier
{
public:
    static constexpr int iCPU_PROFILE = 41;

    Talmor_Vehicle_IKUpdate(Talmor_ClientEntity_Vehicle* pxVehicle, Kelto_Animation* pxAnimation);
    ~Talmor_Vehicle_IKUpdate() override;

    // False (reported) for a bone that skin 0 of the animation does not have: its pose entry
    // would not be the wheel's.
    bool AddWheel(s32 iBone);
    void UpdateBoneData(u32 uFirstBone, u32 uLastBone) override;

    u32 GetNumParts() const { return m_uNumParts; }
    // The wheel at a list position (null past the end or for another kind of part).
    Talmor_Vehicle_IKWheel* GetWheel(u32 uIndex) const;
    s32 GetLowestBone() const { return m_iLowestBone; }
    s32 GetHighestBone() const { return m_iHighestBone; }
    static Kelto_ReportLimiter& GetBoneReportLimiter();

private:
    Kelto_Collection_LinkedList<Talmor_Vehicle_IKPart*> m_xParts;
    u32 m_uNumParts;
    s32 m_iLowestBone;
    s32 m_iHighestBone;
};

#endif
