#ifndef TALMOR_TRIGGER_LOCALPLAYER_H
#define TALMOR_TRIGGER_LOCALPLAYER_H

// What the client halves of the game's triggers need of the machine's own player: its
// actor, the HUD, the carried trip mine and the placed ones, and the player's statistics.
// The default answers through the game core's local player and the client actor it controls;
// the dedicated server has no local player, so there it answers "nobody here" and every
// client trigger stays quiet. A test installs its own.

#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_Trigger_LocalPlayer
{
public:
    static constexpr u32 uCONTROL_INTERACT = 45;
    static constexpr u32 uCONTROL_SEARCH = 62;
    static constexpr u32 uPROMPT_INTERACT = 54;

    virtual ~Talmor_Trigger_LocalPlayer() = default;

    // 999 when there is no local player.
    virtual u32 GetPlayerGuid() const;
    // The local player's client actor; 999 when it has none.
    virtual u32 GetActorGuid() const;
    // False when there is no such actor.
    virtual bool GetActorPosition(Kelto_Vector_3& rxPosition) const;
    // The aim of the client actor GetActorGuid names; false when there is no such actor.
    virtual bool GetActorAimDirection(Kelto_Vector_3& rxDirection) const;
    // The local actor's stance (its client actor's IsProne, IsIncapacitated, and ChangeStance to
    // crouching with the transition); false and nothing without the actor.
    virtual bool IsActorProne() const;
    virtual bool IsActorIncapacitated() const;
    virtual void ChangeActorStanceToCrouching();
    // The actor's m_bInteractionStanceChange flag.
    virtual bool GetActorInteractionWait() const;
    virtual void SetActorInteractionWait(bool bWait);

    // Where the local player's trip mine shows its mine while he lays it; false while it shows none.
    virtual bool GetHeldTripMinePosition(Kelto_Vector_3& rxPosition) const;
    // The wire anchors of the placed trip mines.
    virtual void GetPlacedTripMinePositions(std::vector<Kelto_Vector_3>& raxPositions) const;

    // The HUD prompts: whether the prompt of a control mapping may show, a prompt (ID, kind, the
    // text's page and string hash, owner) raised, and a prompt of an owner removed. Nothing
    // without a local player's HUD.
    virtual bool IsPromptEnabled(u32 uControl) const;
    virtual void AddPrompt(u32 uID, u32 uKind, u32 uTextPage, u32 uTextHash, u32 uOwner);
    virtual void RemovePrompt(u32 uID, u32 uOwner);
    // The HUD's console variables "TLM.HUD.CarryingPart", "TLM.HUD.DisplaySearchProgressBar" and
    // "TLM.HUD.SearchProgress"; while no HUD has registered them, nothing carries a part and
    // writes go nowhere. The label variant of the bar is the HUD's own.
    virtual bool IsCarryingPart() const;
    virtual void SetCarryingPart(bool bCarrying);
    virtual void ShowSearchProgressBar(bool bShow, bool bNeedsPart);
    virtual void SetSearchProgress(f32 fProgress);
    // The local player's statistics.
    virtual void AddToStat(u32 uStat, s32 iAmount);

    static Talmor_Trigger_LocalPlayer& Get();
    // Null puts the default back.
    static void Install(Talmor_Trigger_LocalPlayer* pxLocalPlayer);
};

#endif
