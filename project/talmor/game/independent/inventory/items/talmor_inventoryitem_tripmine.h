#ifndef TALMOR_INVENTORYITEM_TRIPMINE_H
#define TALMOR_INVENTORYITEM_TRIPMINE_H

// A trip mine: a mine laid on the ground and a wire stretched from it to an
// anchor the player then picks. Laying has three stages: the mine body is laid
// while beginning, the player aims the wire at an anchor while using (the
// preview is green or red with CanUse), and the wire is fixed while ending,
// when the place message carries both ends. A cancel at any stage lays nothing
// and leaves no preview, wire or coil on the owner.

#include <memory>

#include "kelto/independent/animation/kelto_animation_bonedatamodifier.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_trap.h"

class Kelto_Animation;
class Talmor_InventoryItem_TripMine;

// Bends the wire model to its anchor: the wire's end bone (bone 2) is placed at the anchor, in the
// wire's own frame, each time the wire's bones are posed. Made on the wire model, which it
// outlives never; the item it reads holds it.
class Talmor_TripMineWireModifier : public Kelto_Animation_BoneDataModifier
{
public:
    static constexpr s32 iSLOT = 4096;
    static constexpr u32 uEND_BONE = 2;

    Talmor_TripMineWireModifier(Kelto_Animation* pxWire, const Talmor_InventoryItem_TripMine& rxItem);
    void UpdateBoneData(u32 uFirstBone, u32 uLastBone) override;

private:
    const Talmor_InventoryItem_TripMine& m_rxItem;
};

class Talmor_InventoryItem_TripMine : public Talmor_InventoryItem_Trap
{
public:
    static constexpr u32 uPLACE_SIZE = 60;
    static constexpr f32 fFEEDBACK_BLOCKED = 4.0f;

    static Talmor_Inventory_Item* Create(Talmor_Inventory_Group* pxGroup, u32 uItemHash);
    // The local player's trip mine whose preview is out; null when none.
    static Talmor_InventoryItem_TripMine* GetCurrentTripMine();

    Talmor_InventoryItem_TripMine(Talmor_Inventory_Group* pxGroup, u32 uItemHash);
    ~Talmor_InventoryItem_TripMine() override;

    bool InitialiseFromBlueprint() override;
    bool CanUse() const override;
    bool HasModels() const override { return IsUsing(false); }
    u32 GetForcedStance() const override { return IsUsing(false) ? 0 : 4; }
    u32 GetHandlingMode() const override;
    bool AllowsTurnWhileUsing() const override { return GetCurrentState() != USING; }
    bool CanCancel() const override { return true; }
    void OnStateChange(u32 uFrom, u32 uTo) override;
    void UpdateClientState() override;
    void UpdateServerState() override;
    f32 GetPlacementFeedback() const override;
    void CreateLayingAnimation(u32 uState) override;
    // The mine within the trap's reach, and the wire's anchor no farther from the mine than the
    // master lets a wire stretch.
    bool IsWithinReach(const u8* pucPayload, u32 uSize, const Kelto_Vector_3& xPlacerPosition) const override;

    const Kelto_Vector_3& GetMinePosition() const { return m_xMinePosition; }
    bool AreModelsOut() const { return m_bModelsOut; }
    bool IsCoilInHand() const { return (m_uFlags & FLAG_MODEL_SHOWN) != 0; }
    u32 GetWireAttachment() const { return m_uWireAttachment; }
    f32 GetStretchTimer() const { return m_fStretchTimer; }
    f32 GetMinimumLength() const { return m_fMinimumLength; }
    f32 GetMaximumLength() const { return m_fMaximumLength; }
    // Where the wire ends: the anchor model's wire marker, else the anchor model, else the mine.
    Kelto_Vector_3 GetWireTargetPoint() const;
    const Talmor_TripMineWireModifier* GetWireModifier() const { return m_pxWireModifier.get(); }

private:
    void LayMineBody();
    void PlaceTripMine();
    void DestroyModels();
    void ShowCoil();
    void HideCoil();
    void RemoveWire();
    void MoveWireToMarker();
    void ReleaseAim();
    void HoldLayingAnimation();

    // The models laid with the mine: the mine's own, and the wire and anchor on the local
    // player's machine. Each is made only while its skin is loaded.
    Kelto_Animation* m_pxMineModel;
    Kelto_Animation* m_pxWireModel;
    Kelto_Animation* m_pxAnchorModel;
    std::unique_ptr<Talmor_TripMineWireModifier> m_pxWireModifier;
    Kelto_Vector_3 m_xMinePosition;
    Kelto_Quat m_xMineOrientation;
    u32 m_uWireAttachmentHash;
    u32 m_uWireAttachment;
    bool m_bModelsOut;
    f32 m_fMinimumLength;
    f32 m_fMaximumLength;
    f32 m_fStretchFactor;
    f32 m_fStretchGraceTime;
    f32 m_fStretchTimer;
};

#endif
