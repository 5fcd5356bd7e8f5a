#ifndef TALMOR_GS2_ANIMSEQUENCEDATA_HANDLER_H
#define TALMOR_GS2_ANIMSEQUENCEDATA_HANDLER_H

// The game's player of game-scene sequences on its client objects: the framework's
// handler, which also decides how an entry's animation blends in, attaches and removes
// the prop a template names, and turns the flags of the playing entries into weapon
// stow and unstow requests of the actor to itself.

#include "kelto/independent/core/kelto_types.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"
#include "project/vesk/animtemplates/vesk_gs2_animsequencedata_handler.h"

class Kelto_AnimationBlend;

class Talmor_GS2_AnimSequenceData_Handler : public Vesk_GS2_AnimSequenceData_Handler
{
public:
    static constexpr u32 uGROUP_PRIORITY = 512;
    static constexpr u32 uPLAY_FLAGS = 0x80007;
    static constexpr u32 uPROP_BLUEPRINT_TYPE = 0xD3F3CBB0u;
    static constexpr u32 uPROP_CONTAINER_STATE = 0xACA6EACEu;
    // Flags of the playing group.
    static constexpr u32 uFLAG_STOW = 0x80;
    static constexpr u32 uFLAG_UNSTOW = 0x100;
    static constexpr u32 uFLAG_BINK_STOW = 0x2000;
    static constexpr u32 uFLAG_ATTACH_PROP = 0x1000000;
    static constexpr u32 uFLAG_REMOVE_PROP = 0x8000000;
    // The animation's controllers ask for the exit entry with this flag.
    static constexpr u32 uCONTROLLER_FLAG_EXIT = 0x4000;
    static constexpr u32 uEXIT_ENTRY_ANSWER = 0x4001;

    // The weight scale of a secondary tween, drawn between two values; tests put their own in.
    typedef f32 (*RandomRange)(f32 fMin, f32 fMax);
    static void SetRandomRange(RandomRange pfnRandom);

    Talmor_GS2_AnimSequenceData_Handler();
    ~Talmor_GS2_AnimSequenceData_Handler() override {}

    bool IsFinished() const override;
    void OnUpdated() override;
    u32 CanPlayExitEntry() override;
    void PlayExitEntry(const Kelto_MetaTag_Query& xQuery, const Vesk_Gamescene_AnimTemplate_Entry* pxEntry) override;

    // The blend an entry plays with (owned by the caller).
    static Kelto_AnimationBlend* MakeEntryBlend(const Vesk_Gamescene_AnimTemplate_Entry& xEntry);
    u32 GetPlayingAnimation() const { return m_uPlayingAnimation; }
    u32 GetAttachedProp() const { return m_uAttachedProp; }

private:
    u32 GetGroupFlags();
    void UpdateProp(u32 uFlags);
    void UpdateWeaponRequest(u32 uFlags);

    // Attachment ID, 0 for none.
    u32 m_uAttachedProp;
    // Controller hash of the animation added for the entry played, 0 for none.
    u32 m_uPlayingAnimation;
};

// The game's object of the game-scene animation module: it holds nothing.
class Talmor_Gamescene_AnimTemplate_GameInterface : public Vesk_Gamescene_AnimTemplate_GameInterface
{
public:
    ~Talmor_Gamescene_AnimTemplate_GameInterface() override {}
    static Vesk_Gamescene_AnimTemplate_GameInterface* Create();
};

#endif
