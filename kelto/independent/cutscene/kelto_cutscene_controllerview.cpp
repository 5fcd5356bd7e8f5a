/*
 * Forwards the controllers' calls to one cutscene and looks cutscenes up by name hash. The view
 * keeps no playback state: time, flags, mask and bounds are read from the cutscene at each call,
 * so changes made elsewhere show at once. FindCutscene gives a controller the view through which
 * it then plays, updates and renders.
 */
#include "kelto/independent/cutscene/kelto_cutscene_controllerview.h"

#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"

const char* Kelto_Cutscene_ControllerView::GetName() const
{
    // A name without a string is returned as "", so callers never get null.
    return m_rxCutscene.Name.GetString() ? m_rxCutscene.Name.GetString() : "";
}
bool Kelto_Cutscene_ControllerView::RunsOnServer() const { return m_rxCutscene.ServerCutscene; }
bool Kelto_Cutscene_ControllerView::StartsAutomatically() const
{
    return (m_rxCutscene.Flags & Kelto_Cutscene::FLAG_AUTO_START) != 0;
}
bool Kelto_Cutscene_ControllerView::Loops() const { return (m_rxCutscene.Flags & Kelto_Cutscene::FLAG_LOOP) != 0; }
f32 Kelto_Cutscene_ControllerView::GetDuration() const { return m_rxCutscene.EndTime; }
f32 Kelto_Cutscene_ControllerView::GetCurrentTime() const { return m_rxCutscene.Timer; }
u32 Kelto_Cutscene_ControllerView::GetEventMask() const { return m_rxCutscene.EventVariantMask; }
// Events test this mask when they come due, so a change affects those still to trigger and does
// not undo one that has fired.
void Kelto_Cutscene_ControllerView::SetEventMask(u32 uMask) { m_rxCutscene.EventVariantMask = uMask; }
bool Kelto_Cutscene_ControllerView::IsPlaying() const { return m_rxCutscene.IsPlaying(); }
void Kelto_Cutscene_ControllerView::Play(bool bUpdateNow) { m_rxCutscene.Play(bUpdateNow); }
void Kelto_Cutscene_ControllerView::Stop() { m_rxCutscene.Stop(); }
void Kelto_Cutscene_ControllerView::Update(f32 fFrameTime) { m_rxCutscene.Update(fFrameTime); }
void Kelto_Cutscene_ControllerView::AdvanceToTime(f32 fTime) { m_rxCutscene.AdvanceToTime(fTime); }
void Kelto_Cutscene_ControllerView::SetCamera(u32 uCameraHash) { m_rxCutscene.SetCameraByHash(uCameraHash); }
void Kelto_Cutscene_ControllerView::Render()
{
    // This step draws nothing itself: it poses the cutscene and asks for its textures, while
    // RenderActors calls the cutscene's Render.
    m_rxCutscene.UpdateAnimation();
    m_rxCutscene.RequestTextures();
}
void Kelto_Cutscene_ControllerView::RenderActors() { m_rxCutscene.Render(); }
void Kelto_Cutscene_ControllerView::SetProfiling(bool bProfiling) { m_rxCutscene.SetProfiling(bProfiling); }
void Kelto_Cutscene_ControllerView::RefreshEvents() { m_rxCutscene.FireStaticMessageEvents(); }
void Kelto_Cutscene_ControllerView::GetBoundingBox(Kelto_Bounding_Box& rxBox) const { rxBox = m_rxCutscene.Bounds; }
bool Kelto_Cutscene_ControllerView::GetCameraFlag() const { return m_rxCutscene.m_bHasSoundtrack; }
// The flag is kept in the cutscene's m_bHasSoundtrack, so setting it here changes what every other
// reader of that member sees.
void Kelto_Cutscene_ControllerView::SetCameraFlag(bool bCamera) { m_rxCutscene.m_bHasSoundtrack = bCamera; }
// While this is set, static message events still count as triggered but send nothing.
void Kelto_Cutscene_ControllerView::SetResuming(bool bResuming) { m_rxCutscene.SuppressEndMessages = bResuming; }

Kelto_CutsceneController_Cutscene* Kelto_Cutscene_ControllerCutscenes::FindCutscene(u32 uNameHash)
{
    Kelto_Cutscene* pxCutscene = Kelto_Cutscene_System::FindCutscene(uNameHash);
    // Null when no cutscene has the hash. The view refers to its cutscene and must not be used
    // once that is gone.
    return pxCutscene ? &pxCutscene->GetControllerView() : nullptr;
}
bool Kelto_Cutscene_ControllerCutscenes::IsCameraSuppressed() { return Kelto_Cutscene::IsLetterboxSuppressed(); }
void Kelto_Cutscene_ControllerCutscenes::SetCameraSuppressed(bool bSuppressed)
{
    // The setting is static in Kelto_Cutscene: it holds for all cutscenes, not for one view.
    Kelto_Cutscene::SetLetterboxSuppressed(bSuppressed);
}
