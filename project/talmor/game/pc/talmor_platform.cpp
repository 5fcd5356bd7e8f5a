/*
 * Answers control and icon questions with constants that ignore their arguments; the menu controls
 * alone are fetched, from the game font system.
 */
#include "project/talmor/game/pc/talmor_platform.h"

#include "project/talmor/game/independent/rendering/talmor_font_system.h"

u16 Talmor_Platform::GetButtonCharacter(u32, u32, u32) { return TALMOR_PLATFORM_NO_MAPPING; }
// This answer, the zero width and the false draw result below agree with each other, so change the
// three together.
bool Talmor_Platform::DrawsSpecialCharacterAsText(u16) { return false; }
f32 Talmor_Platform::GetSpecialCharacterTextWidth(u16) { return 0.0f; }
bool Talmor_Platform::DrawSpecialCharacterText(u16) { return false; }
u16 Talmor_Platform::GetPlatformCharacterControl(u32, u32) { return TALMOR_PLATFORM_NO_MAPPING; }
u16 Talmor_Platform::GetIconCharacter(u32, u32) { return TALMOR_PLATFORM_NO_MAPPING; }
u32 Talmor_Platform::GetIconTile(u16, u32) { return 0; }
bool Talmor_Platform::IsIconConfirmed(u16, u32) { return true; }
u32 Talmor_Platform::GetActionControl(u32, u32) { return 0; }

const Kelto_ControlMap* Talmor_Platform::GetMenuControls() { return Talmor_Font_System::GetMenuControls(); }
