#ifndef TALMOR_BULLETCAM_PHASE_H
#define TALMOR_BULLETCAM_PHASE_H

// One camera phase of a bullet-camera sequence (the start near the firer, the travel along the
// bullet's path, the hit round the victim), built from a phase blueprint whose "Type" names the
// kind. Every kind registers a creator with the phase factory at start-up.

#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"

class Kelto_Blueprint;
class Talmor_Bullet_Camera;

class Talmor_BulletCam_Phase
{
public:
    static constexpr u32 uBLUEPRINT_TYPE = 0x0FDE560Eu;
    static constexpr u32 uPARAM_MIN_CLEAR_FRACTION = 0x05E5DE52u;
    static constexpr f32 fDEFAULT_FIELD_OF_VIEW_DEGREES = 46.7f;

    // The local player's bullet camera (none without a local player).
    Talmor_BulletCam_Phase();
    explicit Talmor_BulletCam_Phase(Talmor_Bullet_Camera* pxBulletCamera);
    Talmor_BulletCam_Phase(const Talmor_BulletCam_Phase&) = default;
    Talmor_BulletCam_Phase& operator=(const Talmor_BulletCam_Phase&) = default;

    virtual u32 GetClassHashID() const = 0;
    // A copy made by the phase factory; null when the factory has no creator of the kind.
    virtual Talmor_BulletCam_Phase* Clone() const;
    virtual ~Talmor_BulletCam_Phase() = default;
    // Each family hands its own blueprint to InitialiseFromBlueprint.
    virtual void Initialise(const Kelto_Blueprint* pxStart, const Kelto_Blueprint* pxTravel,
                            const Kelto_Blueprint* pxHit) = 0;
    virtual void Link(Talmor_BulletCam_Phase* pxPrevious, Talmor_BulletCam_Phase* pxNext);
    virtual void Start();
    virtual void End();
    // False when the phase is over: the time is then at the duration and rfDt holds what is left.
    virtual bool Update(f32& rfDt);
    virtual void Render();
    virtual void OnBulletHit();
    virtual void GetCameraState(Kelto_Vector_3& rxBulletPosition, Kelto_Vector_3& rxCameraPosition,
                                Kelto_Matrix_3x3& rxCameraOrientation) = 0;
    virtual bool IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode, bool bSynchronised);
    virtual void Mirror();
    virtual bool GetStartSide() const;
    virtual bool GetEndSide() const;
    virtual bool UsesVignette() const;
    virtual void GetBulletDrawState(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation, f32& rfRadius) const;
    virtual void GetSecondaryDrawState(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation,
                                       f32& rfRadius) const;
    virtual bool HasReachedImpact() const;
    virtual f32 GetTimeScale() const;
    virtual f32 GetBulletSpinRate() const;
    virtual f32 GetFieldOfView() const;
    virtual f32 GetBulletStartDistance() const;
    virtual f32 GetBulletEndDistance() const;
    // The parameters every phase reads; a null blueprint is reported and changes nothing.
    virtual void InitialiseFromBlueprint(const Kelto_Blueprint* pxMainBlueprint);

    // The class factory's name for the class hash.
    u32 GetClassHash() const { return GetClassHashID(); }

    // The longest piece of the straight camera path from xFrom to xTo whose two ends see the target
    // (and are seen from it), of at least the minimum clear fraction of the path; false for none.
    bool ClipCameraPathToClearance(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xTo, const Kelto_Vector_3& xTarget,
                                   u32 uTargetEntity, Kelto_Vector_3& rxOutFrom, Kelto_Vector_3& rxOutTo) const;
    // Into [-pi, pi).
    static f32 WrapAngle(f32 fAngle);
    // Both ways between the point and the target are clear, ignoring the entity.
    static bool SeesTargetBothWays(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xTarget, u32 uIgnoreGuid);

    f32 GetDuration() const { return m_fDuration; }
    f32 GetTime() const { return m_fTime; }
    f32 GetMinClearFraction() const { return m_fMinClearFraction; }
    f32 GetCameraOffsetInitial() const { return m_fCameraOffsetInitial; }
    f32 GetCameraOffsetFinal() const { return m_fCameraOffsetFinal; }
    Talmor_Bullet_Camera* GetBulletCamera() const { return m_pxBulletCamera; }
    // The camera that made the phase; the local player's is the only one in a game.
    void SetBulletCamera(Talmor_Bullet_Camera* pxBulletCamera) { m_pxBulletCamera = pxBulletCamera; }

protected:
    Talmor_Bullet_Camera* m_pxBulletCamera;
    f32 m_fDuration = 0.0f;
    f32 m_fTime = 0.0f;
    f32 m_fTimeScale = 0.0f;
    f32 m_fBulletSpinRate = 0.0f;
    f32 m_fFieldOfViewInitial = 0.0f;
    f32 m_fFieldOfViewFinal = 0.0f;
    f32 m_fCameraOffsetInitial = 0.0f;
    f32 m_fCameraOffsetFinal = 0.0f;
    f32 m_fMinClearFraction = 1.0f;
};

// The phase kinds by class hash ID.
class Talmor_BulletCam_PhaseFactory
{
public:
    static Kelto_ClassFactory<Talmor_BulletCam_Phase>& Get();
    // False for no blueprint or "Type" 0 (no phase, no report); an unregistered type is reported.
    static bool CreatePhaseFromBlueprint(const Kelto_Blueprint* pxBlueprint, Talmor_BulletCam_Phase*& rpxOut);
    static void Destroy(Talmor_BulletCam_Phase*& rpxPhase);
};

// The static creator of one phase kind: constructing it registers the kind.
template <class TPhase>
using Talmor_BulletCam_PhaseCreator = Kelto_ClassFactory_Registrar<Talmor_BulletCam_Phase, TPhase>;

#endif
