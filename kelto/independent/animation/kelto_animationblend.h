/*
 * Keeps, for each gap between two sibling controllers, a weight, the pointers to both neighbours
 * and a few option bits. The weight that was set and the factor from distance are stored apart and
 * multiplied on demand, so fading by distance leaves the set weight as it was. The tween kinds add
 * a timer, two durations and one packed word that holds the state, a requested state, the curves
 * and the options. Derived kinds change behaviour through virtual hooks such as Update,
 * OnStateEntry and SetWeightFromCurve, and Clone takes the place of the deleted copy operations.
 */
#ifndef KELTO_ANIMATIONBLEND_H
#define KELTO_ANIMATIONBLEND_H

// The link between two sibling controllers: the weight with which the later one (the next
// controller) is laid over what the earlier ones produced. Tweens run that weight through
// in, held and out states over time and drive their controller with the message protocol.

#include "kelto/independent/core/kelto_types.h"

class Kelto_AnimationController;
class Kelto_AnimationController_Group;

class Kelto_AnimationBlend
{
public:
    // Single bits that are combined in m_uFlags: 0x3 is a synchronised and additive blend. A new
    // flag needs a free bit, because each setter changes its own bit and keeps the others.
    static const u32 FLAG_SYNCHRONISE = 0x1;
    static const u32 FLAG_ADDITIVE = 0x2;
    static const u32 FLAG_SPHERICAL_DELTA = 0x4;

    explicit Kelto_AnimationBlend(f32 fWeight);
    virtual ~Kelto_AnimationBlend();
    // A plain copy would hold the same next pointer, and two blends would then own one controller.
    Kelto_AnimationBlend(const Kelto_AnimationBlend&) = delete;
    Kelto_AnimationBlend& operator=(const Kelto_AnimationBlend&) = delete;

    virtual void Update(f32 fTimeStep, Kelto_AnimationController* pxPrevious);
    // ReplaceBlend and ReplaceTween call this just before they clear the links, so an override can
    // still reach both neighbouring controllers.
    virtual void OnDetach() {}
    // Lets code that holds a base pointer tell the tween kinds apart.
    // Kelto_AnimationBlend_TweenOut doesn't override it and so answers false, although it fades
    // too; a cast to Kelto_AnimationBlend_Tween has to rely on this answer and not on the fading.
    virtual bool IsTween() const { return false; }
    virtual Kelto_AnimationBlend* Clone() const;
    virtual void DebugPrint(u32& ruLine, u32 uIndent, f32& rfWeight, const Kelto_AnimationController_Group* pxParent,
                            const char* szLogFile) const;

    Kelto_AnimationController* GetNextController() const { return m_pxNext; }
    Kelto_AnimationController* GetPreviousController() const { return m_pxPrevious; }
    // Stores the pointer and does nothing else: the old neighbour is not deleted and the new one's
    // tween pointer is not set. The caller has to keep both ends in step, as ReplaceBlend does.
    void SetNextController(Kelto_AnimationController* px) { m_pxNext = px; }
    void SetPreviousController(Kelto_AnimationController* px) { m_pxPrevious = px; }

    // 0 to 1.0001; anything else is reported and stored anyway. Inline: faces set a dozen
    // blends each frame.
    void SetWeight(f32 fWeight)
    {
        // NaN fails both comparisons, so it goes to SetWeightOutOfRange as well.
        if (fWeight >= 0.0f && fWeight <= 1.0001f)
            m_fWeight = fWeight;
        else
            SetWeightOutOfRange(fWeight);
    }
    f32 GetWeight() const { return m_fWeight; }
    // A weight of 0.8 with a distance factor of 0.5 gives 0.4 here, while GetWeight still returns
    // 0.8.
    f32 GetEffectiveWeight() const { return m_fWeight * m_fDistanceFactor; }
    f32 GetDistanceFactor() const { return m_fDistanceFactor; }
    void SetFadeDistances(f32 fStart, f32 fEnd);
    f32 GetFadeEndDistance() const { return m_fFadeEndDistance; }
    // 1 / (end - start); 1e30 without a fade.
    f32 GetFadeInverseRange() const { return m_fFadeInverseRange; }
    u32 GetFlags() const { return m_uFlags; }
    bool IsSynchronised() const { return (m_uFlags & FLAG_SYNCHRONISE) != 0; }
    bool IsAdditive() const { return (m_uFlags & FLAG_ADDITIVE) != 0; }
    void SetAdditive(bool b) { m_uFlags = b ? (m_uFlags | FLAG_ADDITIVE) : (m_uFlags & ~FLAG_ADDITIVE); }
    bool IsSpherical() const { return (m_uFlags & FLAG_SPHERICAL_DELTA) != 0; }
    void SetSpherical(bool b)
    {
        m_uFlags = b ? (m_uFlags | FLAG_SPHERICAL_DELTA) : (m_uFlags & ~FLAG_SPHERICAL_DELTA);
    }
    // "Add" or "Blend", as the debug prints name the kind.
    const char* GetKindWord(const Kelto_AnimationController_Group* pxParent) const;

protected:
    // Synchronise and distance factor: the part every kind runs on every update.
    void UpdatePlain(Kelto_AnimationController* pxPrevious);
    void CopyBlendFrom(const Kelto_AnimationBlend& xOther);
    // Protected, unlike the additive and spherical setters: outside code can read the synchronise
    // bit but can't change it.
    void SetSynchronised(bool b) { m_uFlags = b ? (m_uFlags | FLAG_SYNCHRONISE) : (m_uFlags & ~FLAG_SYNCHRONISE); }

    // Derived kinds can write this directly, which bypasses the range check in SetWeight.
    f32 m_fWeight;

private:
    void SetWeightOutOfRange(f32 fWeight);

    Kelto_AnimationController* m_pxNext;
    Kelto_AnimationController* m_pxPrevious;
    f32 m_fDistanceFactor;
    f32 m_fFadeEndDistance;
    // Kept inverted so that a position within the fade can be had by multiplying: a fade from 10
    // to 20 has 0.1 here.
    f32 m_fFadeInverseRange;
    u32 m_uFlags;
};

class Kelto_AnimationBlend_Tween : public Kelto_AnimationBlend
{
public:
    // The values have to fit in one byte, since the state word keeps the current and the requested
    // state in eight bits each.
    enum State : u32
    {
        STATE_OUT = 0,
        STATE_TWEEN_IN = 1,
        STATE_IN = 2,
        STATE_TWEEN_OUT = 3,
    };

    Kelto_AnimationBlend_Tween(f32 fTweenIn, bool bSynchronise);
    Kelto_AnimationBlend_Tween(f32 fTweenIn, f32 fTweenOut, bool bSynchronise);

    void Update(f32 fTimeStep, Kelto_AnimationController* pxPrevious) override;
    void OnDetach() override;
    bool IsTween() const override { return true; }
    Kelto_AnimationBlend* Clone() const override;
    void DebugPrint(u32& ruLine, u32 uIndent, f32& rfWeight, const Kelto_AnimationController_Group* pxParent,
                    const char* szLogFile) const override;
    virtual void SetWeightFromCurve(f32 t);
    // False when the state is refused.
    virtual bool OnStateEntry(u32 uState, Kelto_AnimationController* pxController);

    void SetDurations(f32 fTweenIn, f32 fTweenOut);
    f32 GetTweenInDuration() const { return m_fTweenInDuration; }
    f32 GetTweenOutDuration() const { return m_fTweenOutDuration; }
    f32 GetTimer() const { return m_fTimer; }
    u32 GetState() const { return m_uStateWord & 0xFFu; }
    bool IsTweeningIn(bool bIncludeRequest) const;
    bool IsTweeningOut(bool bIncludeRequest) const;
    void SetPlayNextOnTweenedIn(bool b) { SetStateBit(BIT_PLAY_ON_IN, b); }
    bool IsPlayNextOnTweenedIn() const { return (m_uStateWord & BIT_PLAY_ON_IN) != 0; }
    void SetPauseNextOnTweenedIn(bool b) { SetStateBit(BIT_PAUSE_ON_IN, b); }
    // Two bits are kept for each curve, so a larger number is cut and not refused: 5 is stored as
    // 1.
    void SetInCurve(u32 uCurve) { m_uStateWord = (m_uStateWord & ~(3u << 16)) | ((uCurve & 3u) << 16); }
    void SetOutCurve(u32 uCurve) { m_uStateWord = (m_uStateWord & ~(3u << 18)) | ((uCurve & 3u) << 18); }
    u32 GetInCurve() const { return (m_uStateWord >> 16) & 3u; }
    u32 GetOutCurve() const { return (m_uStateWord >> 18) & 3u; }

    static const char* GetStateName(u32 uState);
    static const char* GetCurveName(u32 uCurve);

protected:
    static const u32 BIT_REQUEST = 1u << 20;
    static const u32 BIT_PAUSE_ON_IN = 1u << 21;
    static const u32 BIT_PLAY_ON_IN = 1u << 22;

    // The animated kinds start their tween-out so that it ends with the animation.
    virtual bool IsAnimated() const { return false; }
    virtual const char* GetKindName() const { return "Tween"; }
    // Replaces an earlier request and leaves the current state in the low byte alone. The separate
    // request bit is needed because STATE_OUT is 0, so an empty byte couldn't tell a request for
    // it from no request. From state 2 with no other bits set, requesting 3 gives 0x100302.
    void RequestState(u32 uState) { m_uStateWord = (m_uStateWord & ~0xFF00u) | BIT_REQUEST | ((uState & 0xFFu) << 8); }
    void SetStateBit(u32 uBit, bool b) { m_uStateWord = b ? (m_uStateWord | uBit) : (m_uStateWord & ~uBit); }
    void EnterTweenedIn(Kelto_AnimationController* pxController);
    void CopyTweenFrom(const Kelto_AnimationBlend_Tween& xOther);

    // Bits 0 to 7 hold the current state, 8 to 15 the requested one, 16 and 17 the in curve, 18
    // and 19 the out curve; bit 20 marks a request, 21 pause on in and 22 play on in.
    u32 m_uStateWord;
    f32 m_fTimer;
    f32 m_fTweenInDuration;
    f32 m_fTweenOutDuration;
};

class Kelto_AnimationBlend_AnimatedTween : public Kelto_AnimationBlend_Tween
{
public:
    Kelto_AnimationBlend_AnimatedTween(f32 fTweenIn, bool bSynchronise);
    Kelto_AnimationBlend_AnimatedTween(f32 fTweenIn, f32 fTweenOut, bool bSynchronise);
    Kelto_AnimationBlend* Clone() const override;
    bool OnStateEntry(u32 uState, Kelto_AnimationController* pxController) override;

protected:
    bool IsAnimated() const override { return true; }
    const char* GetKindName() const override { return "Animated Tween"; }
};

// Inherits IsAnimated as true, and overrides both the curve step and the state entry, so a change
// to either in the base kinds doesn't reach this one by itself.
class Kelto_AnimationBlend_SecondaryTween : public Kelto_AnimationBlend_AnimatedTween
{
public:
    Kelto_AnimationBlend_SecondaryTween(f32 fWeightFactor, f32 fTweenIn, f32 fTweenOut);
    Kelto_AnimationBlend* Clone() const override;
    void SetWeightFromCurve(f32 t) override;
    bool OnStateEntry(u32 uState, Kelto_AnimationController* pxController) override;
    f32 GetWeightFactor() const { return m_fWeightFactor; }

protected:
    const char* GetKindName() const override { return "Secondary Tween"; }

private:
    f32 m_fWeightFactor;
};

// Holds its weight until its controller has finished (or it is forced), then fades it out and
// finishes the controller.
class Kelto_AnimationBlend_TweenOut : public Kelto_AnimationBlend
{
public:
    explicit Kelto_AnimationBlend_TweenOut(f32 fTweenOut);
    void Update(f32 fTimeStep, Kelto_AnimationController* pxPrevious) override;
    Kelto_AnimationBlend* Clone() const override;
    void DebugPrint(u32& ruLine, u32 uIndent, f32& rfWeight, const Kelto_AnimationController_Group* pxParent,
                    const char* szLogFile) const override;
    void SetForce(bool b) { m_uForce = b ? 1 : 0; }
    // Stored whole, not cut to two bits as the tween kinds do.
    void SetOutCurve(u32 uCurve) { m_uOutCurve = uCurve; }

private:
    f32 m_fTimer;
    f32 m_fDuration;
    f32 m_fStartWeight;
    u8 m_uForce;
    u32 m_uOutCurve;
};

#endif
