/*
 * Declares the adapters that let cutscene controllers work through abstract interfaces without
 * knowing Kelto_Cutscene. One wraps a single cutscene and passes calls on to it; the other finds a
 * cutscene by hash and returns its wrapper, and also carries the camera suppression shared by all
 * cutscenes.
 */
#ifndef KELTO_CUTSCENE_CONTROLLERVIEW_H
#define KELTO_CUTSCENE_CONTROLLERVIEW_H

// A cutscene as the cutscene controllers see it, and the loaded cutscenes as they look them
// up; installed with the cutscene system.

#include "kelto/independent/entity/cutscene/kelto_cutscenecontroller_cutscenes.h"

class Kelto_Cutscene;

class Kelto_Cutscene_ControllerView : public Kelto_CutsceneController_Cutscene
{
public:
    // Only the reference is stored, so a cutscene can build its view while it is still being
    // constructed itself.
    explicit Kelto_Cutscene_ControllerView(Kelto_Cutscene& rxCutscene) : m_rxCutscene(rxCutscene) {}

    const char* GetName() const override;
    bool RunsOnServer() const override;
    bool StartsAutomatically() const override;
    bool Loops() const override;
    f32 GetDuration() const override;
    f32 GetCurrentTime() const override;
    u32 GetEventMask() const override;
    void SetEventMask(u32 uMask) override;
    bool IsPlaying() const override;
    void Play(bool bUpdateNow) override;
    void Stop() override;
    void Update(f32 fFrameTime) override;
    void AdvanceToTime(f32 fTime) override;
    void SetCamera(u32 uCameraHash) override;
    void Render() override;
    void RenderActors() override;
    void SetProfiling(bool bProfiling) override;
    void RefreshEvents() override;
    void GetBoundingBox(Kelto_Bounding_Box& rxBox) const override;
    bool GetCameraFlag() const override;
    void SetCameraFlag(bool bCamera) override;
    void SetResuming(bool bResuming) override;

private:
    // Not owned, and it cannot be pointed at another cutscene later; the view must not outlive it.
    Kelto_Cutscene& m_rxCutscene;
};

class Kelto_Cutscene_ControllerCutscenes : public Kelto_CutsceneController_Cutscenes
{
public:
    Kelto_CutsceneController_Cutscene* FindCutscene(u32 uNameHash) override;
    bool IsCameraSuppressed() override;
    void SetCameraSuppressed(bool bSuppressed) override;
};

#endif
