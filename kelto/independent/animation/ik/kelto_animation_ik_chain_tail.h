/*
 * Declares a chain driven by gravity, stiffness and momentum, whose tuning values can be changed
 * between frames.
 */
#ifndef KELTO_ANIMATION_IK_CHAIN_TAIL_H
#define KELTO_ANIMATION_IK_CHAIN_TAIL_H

// A chain with no target: its bones swing with gravity, spring back towards the animation and
// carry momentum from frame to frame (tails, straps, antennas).

#include "kelto/independent/animation/ik/kelto_animation_ik_chain.h"

class Kelto_Animation_IK_Chain_Tail : public Kelto_Animation_IK_Chain
{
public:
    Kelto_Animation_IK_Chain_Tail(const s32* piBoneIDs, const s32* piSecondBoneIDs);

    void CalculateBendAxes(const Kelto_Hierarchy_RestPose* pxRestPose) override;
    // Succeeds without writing a target, since there is nothing to reach.
    bool ComputeTarget() override { return true; }
    bool ExtraIteration() override;
    bool PostSolve() override;
    // No aiming step: the motion comes from ExtraIteration and PostSolve.
    bool SolveChain() override { return false; }

    void SetVelocityGain(f32 f) { m_fVelocityGain = f; }
    void SetDamping(f32 f) { m_fDamping = f; }
    void SetGravityStep(f32 f) { m_fGravityStep = f; }
    void SetStiffness(f32 f) { m_fStiffness = f; }
    void SetParentCounterRotation(f32 f) { m_fParentCounterRotation = f; }
    f32 GetVelocityGain() const { return m_fVelocityGain; }
    f32 GetDamping() const { return m_fDamping; }
    f32 GetGravityStep() const { return m_fGravityStep; }
    f32 GetStiffness() const { return m_fStiffness; }
    f32 GetParentCounterRotation() const { return m_fParentCounterRotation; }

private:
    f32 m_fVelocityGain;
    // Share of the velocity removed by each PostSolve, clamped to 0..1 there and not in the
    // setter.
    f32 m_fDamping;
    // Distance added per link in each ExtraIteration call, not scaled by frame time.
    f32 m_fGravityStep;
    f32 m_fStiffness;
    f32 m_fParentCounterRotation;
};

#endif
