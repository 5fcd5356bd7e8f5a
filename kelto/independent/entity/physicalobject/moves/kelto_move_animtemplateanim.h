#ifndef KELTO_MOVE_ANIMTEMPLATEANIM_H
#define KELTO_MOVE_ANIMTEMPLATEANIM_H

// The move that plays a game-scene animation template on an object: the
// object's sequence handler asks for it with a start request naming the
// template, where the object is to end up and how its motion is driven. The
// move never starts by itself. BASE is the move class it extends (the engine's
// move, or a game's move class built on it).

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_animation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_orientationinterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"

// The start request of an anim-template move: the 8 bytes of every start request,
// then these fields (56 bytes in all, little-endian).
struct Kelto_Message_MoveStart_AnimTemplate
{
    static const u32 uSIZE = 56;

    u32 m_uControllerGroupHash = 0;
    u32 m_uTemplateID = 0;
    s32 m_iPriority = 0;
    // Seconds of the template already past (the time since the sequence started).
    f32 m_fElapsed = 0.0f;
    Kelto_Vector_3 m_xFinalPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Quat m_xFinalOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    // A: the animation's root motion drives the object; B: interpolate to the final transform.
    bool m_bRootMotion = false;
    bool m_bInterpolate = false;

    // False when the request is shorter than 56 bytes or holds a value that is not finite.
    bool Read(const Kelto_Message_MoveStart& xRequest);
    // Writes the 48 bytes behind the first 8 (offsets 8 to 55).
    void Write(u8* pucPayload) const;
};

// The identifier of the anim-template move: peers and the game-scene sequence player start it
// under this number, which the class's name no longer hashes to.
constexpr u32 KELTO_MOVE_ANIMTEMPLATEANIM_HASH = 0x591CE83Du;

template <class BASE> class Kelto_Move_AnimTemplateAnim : public BASE
{
public:
    static constexpr f32 fMIN_INTERPOLATION_TIME = 0.2f;

    static u32 GetClassHash() { return KELTO_MOVE_ANIMTEMPLATEANIM_HASH; }

    explicit Kelto_Move_AnimTemplateAnim(Kelto_Movement_System* pxMovementSystem)
        : BASE(pxMovementSystem, GetClassHash()), m_pxTemplateAnimationData(nullptr)
    {
    }
    ~Kelto_Move_AnimTemplateAnim() override { delete m_pxTemplateAnimationData; }

    const char* GetName() const override { return "Kelto_Move_AnimTemplateAnim"; }
    bool CanStart() override { return false; }
    using BASE::CanStart;

    bool Start(const Kelto_Message_MoveStart* pxRequest) override
    {
        Kelto_Message_MoveStart_AnimTemplate xTemplate;
        if (!pxRequest || !xTemplate.Read(*pxRequest))
            return false;
        delete m_pxTemplateAnimationData;
        m_pxTemplateAnimationData =
            new Kelto_MoveData_GS2AnimationTemplate(this->m_pxMovementSystem->GetOwner(), xTemplate.m_uTemplateID,
                                                    xTemplate.m_iPriority, xTemplate.m_uControllerGroupHash);
        m_pxTemplateAnimationData->m_uFlags |= Kelto_MoveData_Animation::FLAG_KEEP_CONTROLLER;
        m_pxTemplateAnimationData->m_fTimer = xTemplate.m_fElapsed;
        this->SetAnimationData(m_pxTemplateAnimationData);
        if (!xTemplate.m_bInterpolate)
            this->SetPositionControl(1);
        else if (xTemplate.m_bRootMotion)
        {
            this->SetPositionControl(2);
            this->SetOrientationControl(1);
        }
        else
        {
            f32 fDuration = m_pxTemplateAnimationData->GetLength() - xTemplate.m_fElapsed;
            if (!(fDuration > fMIN_INTERPOLATION_TIME))
                fDuration = fMIN_INTERPOLATION_TIME;
            m_xOrientationData.SetMovementOffsetOperation(3);
            m_xOrientationData.SetDuration(fDuration);
            m_xOrientationData.SetFinal(xTemplate.m_xFinalOrientation);
            m_xOrientationData.SetSingularityHintAxis(Kelto_AVector3(0.0f, 1.0f, 0.0f));
            m_xPositionData.SetMovementOffsetOperation(3);
            m_xPositionData.SetDuration(fDuration);
            m_xPositionData.SetFinal(Kelto_AVector3(xTemplate.m_xFinalPosition));
            this->SetOrientationInterpolationData(&m_xOrientationData);
            this->SetPositionInterpolationData(&m_xPositionData);
        }
        return BASE::Start(pxRequest);
    }

    void Abort() override
    {
        BASE::Abort();
        TellSequenceHandler();
    }

    void Finish() override
    {
        BASE::Finish();
        TellSequenceHandler();
    }

    Kelto_MoveData_GS2AnimationTemplate* GetTemplateAnimationData() const { return m_pxTemplateAnimationData; }
    Kelto_MoveData_PositionInterpolation& GetPositionData() { return m_xPositionData; }
    Kelto_MoveData_OrientationInterpolation& GetOrientationData() { return m_xOrientationData; }

private:
    void TellSequenceHandler()
    {
        Kelto_MoveGameScene* pxGameScene = Kelto_MoveData_Animation::GetGameScene();
        Kelto_ClientEntity_PhysicalObject* pxOwner = this->m_pxMovementSystem->GetOwner();
        if (!pxGameScene || !pxOwner || !pxGameScene->HasSequenceHandler(*pxOwner))
            return;
        pxGameScene->OnTemplateMoveEnded(
            *pxOwner, m_pxTemplateAnimationData ? m_pxTemplateAnimationData->GetCurrentBlendOut() : 0.0f);
    }

    Kelto_MoveData_GS2AnimationTemplate* m_pxTemplateAnimationData;
    Kelto_MoveData_PositionInterpolation m_xPositionData;
    Kelto_MoveData_OrientationInterpolation m_xOrientationData;
};

extern template class Kelto_Move_AnimTemplateAnim<Kelto_Move>;

#endif
