/*
 * Turns a move identifier into a new move object for one actor's movement system. A table pairs
 * each class name with a small function that constructs that class; the names are hashed to
 * identifiers on first use, and CreateMove scans those identifiers and calls the matching
 * function. The table and the identifier array share their index, so a row's name and maker stay
 * together. Adding a move means adding one row here and including the header that declares its
 * class. An identifier without a row yields null, which callers have to expect.
 */
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_factory.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move_animtemplateanim.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_ai.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_cover.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_paired.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_crew.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"

// The game-scene template move over the game move.
using Talmor_Move_AnimTemplateAnim = Kelto_Move_AnimTemplateAnim<Talmor_Move>;
// The explicit instantiation emits the template's members for this base in this translation unit,
// so other units can link against them. The class needs a complete Talmor_Move at this point,
// hence the include above.
template class Kelto_Move_AnimTemplateAnim<Talmor_Move>;

namespace
{
// Gives every class in the table the same function signature, so that constructors, whose
// addresses cannot be taken, can be reached through one pointer type. MOVE must derive from
// Kelto_Move and be constructible from the system pointer alone.
template <class MOVE> Kelto_Move* MakeMove(Talmor_Movement_System* pxSystem)
{
    // The factory keeps no pointer to what it makes: the new object is handed to the caller with
    // each call, and two calls with one identifier give two separate moves.
    return KELTO_NEW MOVE(pxSystem);
}

// One row of the table. The name is text to be hashed and the maker is a plain function pointer,
// so the rows need no construction order or clean-up.
struct MoveMaker
{
    const char* szClassName;
    Kelto_Move* (*pfnMake)(Talmor_Movement_System*);
};

// The string has to be spelled exactly as the identifier's users spell it, because the match is
// made on the hash of this text and not on the type in the second column; a misspelt row still
// builds but is not found. Row order matters just for duplicates, where the first row wins.
const MoveMaker axMOVE_MAKERS[] = {
    {"Talmor_Move_AnimTemplateAnim", &MakeMove<Talmor_Move_AnimTemplateAnim>},
    {"Talmor_GenericMove_With_Pos_And_Ori", &MakeMove<Talmor_GenericMove_With_Pos_And_Ori>},
    {"Talmor_Move_AICover_Enter", &MakeMove<Talmor_Move_AICover_Enter>},
    {"Talmor_Move_AICover_EnterHigh", &MakeMove<Talmor_Move_AICover_EnterHigh>},
    {"Talmor_Move_AICover_In", &MakeMove<Talmor_Move_AICover_In>},
    {"Talmor_Move_AICover_InHigh", &MakeMove<Talmor_Move_AICover_InHigh>},
    {"Talmor_Move_AICover_Return", &MakeMove<Talmor_Move_AICover_Return>},
    {"Talmor_Move_AICover_ReturnHigh", &MakeMove<Talmor_Move_AICover_ReturnHigh>},
    {"Talmor_Move_AITurn", &MakeMove<Talmor_Move_AITurn>},
    {"Talmor_Move_ShotReaction", &MakeMove<Talmor_Move_ShotReaction>},
    {"Talmor_Move_LookAround", &MakeMove<Talmor_Move_LookAround>},
    {"Talmor_Move_ReturnToPassive", &MakeMove<Talmor_Move_ReturnToPassive>},
    {"Talmor_Move_PointForward", &MakeMove<Talmor_Move_PointForward>},
    {"Talmor_Move_GrenadeReaction", &MakeMove<Talmor_Move_GrenadeReaction>},
    {"Talmor_Move_ToProne", &MakeMove<Talmor_Move_ToProne>},
    {"Talmor_Move_ToStand", &MakeMove<Talmor_Move_ToStand>},
    {"Talmor_Move_ToCrouch", &MakeMove<Talmor_Move_ToCrouch>},
    {"Talmor_Move_ToIncapacitated", &MakeMove<Talmor_Move_ToIncapacitated>},
    {"Talmor_Move_ToPlayerIncapacitated", &MakeMove<Talmor_Move_ToPlayerIncapacitated>},
    {"Talmor_Move_MovementStateTransition", &MakeMove<Talmor_Move_MovementStateTransition>},
    {"Talmor_Move_Prone_EdgeTurn", &MakeMove<Talmor_Move_Prone_EdgeTurn>},
    {"Talmor_Move_EnterCover", &MakeMove<Talmor_Move_EnterCover>},
    {"Talmor_Move_ExitCover", &MakeMove<Talmor_Move_ExitCover>},
    {"Talmor_Move_Cover_CornerTurn", &MakeMove<Talmor_Move_Cover_CornerTurn>},
    {"Talmor_Move_Cover_StopAtEnd", &MakeMove<Talmor_Move_Cover_StopAtEnd>},
    {"Talmor_Move_CoverEmerge", &MakeMove<Talmor_Move_CoverEmerge>},
    {"Talmor_Move_Fall", &MakeMove<Talmor_Move_Fall>},
    {"Talmor_Move_Impact", &MakeMove<Talmor_Move_Impact>},
    {"Talmor_Move_ClimbUp", &MakeMove<Talmor_Move_ClimbUp>},
    {"Talmor_Move_MantleOn", &MakeMove<Talmor_Move_MantleOn>},
    {"Talmor_Move_Vault", &MakeMove<Talmor_Move_Vault>},
    // Paired and interaction moves.
    {"Talmor_Move_StealthKill", &MakeMove<Talmor_Move_StealthKill>},
    {"Talmor_Move_StealthKilled", &MakeMove<Talmor_Move_StealthKilled>},
    {"Talmor_Move_GrabBody", &MakeMove<Talmor_Move_GrabBody>},
    {"Talmor_Move_PickupBody", &MakeMove<Talmor_Move_PickupBody>},
    {"Talmor_Move_Grabbed", &MakeMove<Talmor_Move_Grabbed>},
    {"Talmor_Move_Pickedup", &MakeMove<Talmor_Move_Pickedup>},
    {"Talmor_Move_Carried", &MakeMove<Talmor_Move_Carried>},
    {"Talmor_Move_DropBody", &MakeMove<Talmor_Move_DropBody>},
    {"Talmor_Move_Dropped", &MakeMove<Talmor_Move_Dropped>},
    {"Talmor_Move_ResuscitationStart", &MakeMove<Talmor_Move_ResuscitationStart>},
    {"Talmor_Move_ResuscitationLoop", &MakeMove<Talmor_Move_ResuscitationLoop>},
    {"Talmor_Move_ResuscitationEnd", &MakeMove<Talmor_Move_ResuscitationEnd>},
    {"Talmor_Move_SearchCorpse", &MakeMove<Talmor_Move_SearchCorpse>},
    {"Talmor_Move_UseCrate", &MakeMove<Talmor_Move_UseCrate>},
    // Turrets.
    {"Talmor_Move_Mount", &MakeMove<Talmor_Move_Mount>},
    {"Talmor_Move_Turret_Turn", &MakeMove<Talmor_Move_Turret_Turn>},
    {"Talmor_Move_Dismount", &MakeMove<Talmor_Move_Dismount>},
    // Vehicle passengers and crews.
    {"Talmor_Move_VehiclePassengerIdle", &MakeMove<Talmor_Move_VehiclePassengerIdle>},
    {"Talmor_Move_VehiclePassengerDismount", &MakeMove<Talmor_Move_VehiclePassengerDismount>},
    {"Talmor_Move_VehiclePassengerDismountStand", &MakeMove<Talmor_Move_VehiclePassengerDismountStand>},
    {"Talmor_Move_VehiclePassengerDismountWalk", &MakeMove<Talmor_Move_VehiclePassengerDismountWalk>},
    {"Talmor_Move_VehiclePassengerDismountJump", &MakeMove<Talmor_Move_VehiclePassengerDismountJump>},
    {"Talmor_Move_VehiclePassengerDismountLand", &MakeMove<Talmor_Move_VehiclePassengerDismountLand>},
    {"Talmor_Move_VehiclePassengerDismountLandSide", &MakeMove<Talmor_Move_VehiclePassengerDismountLandSide>},
    {"Talmor_Move_VehiclePassengerDismountJumpSide", &MakeMove<Talmor_Move_VehiclePassengerDismountJumpSide>},
    {"Talmor_Move_TankCommanderIdle", &MakeMove<Talmor_Move_TankCommanderIdle>},
    {"Talmor_Move_TankCommanderEmerge", &MakeMove<Talmor_Move_TankCommanderEmerge>},
    {"Talmor_Move_TankCommanderEmergedIdle", &MakeMove<Talmor_Move_TankCommanderEmergedIdle>},
    {"Talmor_Move_TankCommanderUnemerge", &MakeMove<Talmor_Move_TankCommanderUnemerge>},
    {"Talmor_Move_VehicleDeath", &MakeMove<Talmor_Move_VehicleDeath>},
    {"Talmor_Move_VehicleDeathIdle", &MakeMove<Talmor_Move_VehicleDeathIdle>},
    {"Talmor_Move_VehicleDeathIdleFromCheckPoint", &MakeMove<Talmor_Move_VehicleDeathIdleFromCheckPoint>},
    {"Talmor_Move_VehicleDeathSpecial", &MakeMove<Talmor_Move_VehicleDeathSpecial>},
};
} // namespace

// Returns null for a missing system and for an identifier that matches no row. Otherwise the
// result is a fresh move bound to pxSystem.
Kelto_Move* Talmor_Moves_Factory::CreateMove(u32 uMoveID, Talmor_Movement_System* pxSystem)
{
    if (!pxSystem)
        return nullptr;
    // The count follows from the table itself, so a new row enlarges the identifier array and both
    // loops without another edit.
    constexpr u32 uMAKERS = sizeof(axMOVE_MAKERS) / sizeof(axMOVE_MAKERS[0]);
    // Every actor made asks for each of its moves: the makers' identifiers are found once.
    struct MakerIDs
    {
        // The array is wrapped in a struct because a lambda can return a struct by value but not a
        // bare array.
        u32 au[uMAKERS];
    };
    // A function-local static is initialised once, by the first call that gets past the null
    // check, and the language guards that initialisation between threads. Later calls just read
    // the array.
    static const MakerIDs s_xIDs = [] {
        MakerIDs xIDs{};
        for (u32 u = 0; u < uMAKERS; ++u)
            xIDs.au[u] = Talmor_GetMoveID(axMOVE_MAKERS[u].szClassName);
        return xIDs;
    }();
    // A linear scan by index: if the identifier equals entry 5, row 5's maker is called. Index and
    // row must therefore keep the same order as the loop that filled the array.
    for (u32 u = 0; u < uMAKERS; ++u)
        if (s_xIDs.au[u] == uMoveID)
            return axMOVE_MAKERS[u].pfnMake(pxSystem);
    return nullptr;
}

Talmor_Moves_Factory& Talmor_Moves_Factory::Get()
{
    // Built on the first call and shared afterwards, so it does not depend on the initialisation
    // order of other files' globals.
    static Talmor_Moves_Factory s_xFactory;
    return s_xFactory;
}
