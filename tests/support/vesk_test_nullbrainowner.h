/*
 * Answers with constants and keeps no state of its own: the setters discard their arguments, so
 * the getters give the same values after them, whatever the order of calls.
 */
#ifndef VESK_TEST_NULLBRAINOWNER_H
#define VESK_TEST_NULLBRAINOWNER_H

// A brain owner that stands still and answers every question with nothing: for
// harnesses that drive brains and behaviours without a world around them.

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "project/vesk/core/vesk_brainowner.h"

class Vesk_TestNullBrainOwner : public Vesk_BrainOwner
{
public:
    // Instances share this one GUID, so two of them in a harness cannot be told apart by it.
    void GetGUID(u32& ruGuid) override { ruGuid = 100; }
    void ShouldUpdate(bool& rb) override { rb = true; }
    void GetBlueprintHashes(u32& a, u32& b) override { a = b = 0; }
    void GetPosition(Kelto_Vector_3& x, u32) override { x = Kelto_Vector_3(0.0f, 0.0f, 0.0f); }
    // Returns true for any target, yet nothing moves: after a MoveTo to (5, 0, 0), GetPosition
    // still gives the origin.
    bool MoveTo(const Kelto_Vector_3&, bool) override { return true; }
    void GetDesiredVelocity(Kelto_Vector_3& x) override { x = Kelto_Vector_3(0.0f, 0.0f, 0.0f); }
    void SetDesiredDirection(const Kelto_Vector_3&) override {}
    void SetDesiredDirectionTowards(const Kelto_Vector_3&) override {}
    void GetVelocity(Kelto_Vector_3& x) override { x = Kelto_Vector_3(0.0f, 0.0f, 0.0f); }
    void SetLinearVelocity(const Kelto_Vector_3&) override {}
    void GetOrientation(Kelto_Matrix_3x3& x) override { x.SetIdentity(); }
    void SetOrientation(const Kelto_Matrix_3x3&) override {}
    void Teleport(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, bool) override {}
    void GetAnimSequenceContext(Kelto_AnimSequenceContext&) override {}
    // False comes back with the output unwritten, as in the two root queries below, so a caller's
    // vector keeps its earlier contents.
    bool GetRootMotion(Kelto_Vector_3&) override { return false; }
    bool GetRootMotionValue(Kelto_Vector_3&, f32&) override { return false; }
    bool GetRootDeltaTransform(Kelto_Vector_3&, Kelto_Quat&) override { return false; }
    void GetPhysicsType(s32& i) override { i = 4; }
    // Dropped: after SetPhysicsType(2), GetPhysicsType still gives 4.
    void SetPhysicsType(s32) override {}
    void SetInBroadphase(bool) override {}
    bool GetLocalBounds(Kelto_Bounding_Box&) override { return false; }
    // Unlike GetLocalBounds, this one returns true and fills both outputs.
    bool GetPhysicsInfo(s32& a, s32& b) override
    {
        a = 0;
        b = -1;
        return true;
    }
    void PlayDialogueEvent(u32) override {}
    bool IsDialoguePlaying(u32) override { return false; }
    void PlaySoundEvent(u32) override {}
    bool IsSoundEventPlaying(u32) override { return false; }
    // The caller's string keeps whatever it held.
    void GetDebugName(Kelto_String&) override {}
};

#endif
