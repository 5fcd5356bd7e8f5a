#ifndef KELTO_PRIMITIVERENDER_H
#define KELTO_PRIMITIVERENDER_H

// The engine's debug drawing: any system queues wireframe shapes, screen
// rectangles and text, each tagged with the draw context (display time, debug
// category, depth test), as byte commands in two fixed lists: the frame list
// (display time 0, one rendered frame) and the persistent list (display time
// above 0, copied into the frame list every frame until it expires). The render
// walk turns the commands into platform lines, quads and text.
//
// Categories are named switches, each a bool console variable "PrimitiveRender."
// + name; a category hash never registered counts as enabled. Main thread only.
//
// Nothing on the console server calls BeginFrame or EndFrame, so the lists fill
// and then drop further commands silently until a level reset empties the frame
// list (the persistent list until shutdown).

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_AVector3;
class Kelto_Bounding_Box;
class Kelto_Frustum;
class Kelto_Matrix_3x3;
class Kelto_Quat;


// The 12 bytes at the start of every command.
struct Kelto_Primitive_Render_CommandHeader
{
    u32 m_uSize;
    // Bits 0-15 the kind, bit 16 world space, bit 17 no depth test.
    u32 m_uKindWord;
    f32 m_fEndTime;
};
static const u32 KELTO_PRIMITIVE_RENDER_HEADER_SIZE = 12;
static const u32 KELTO_PRIMITIVE_RENDER_FRAME_LIST_SIZE = 0x10000;
static const u32 KELTO_PRIMITIVE_RENDER_PERSISTENT_LIST_SIZE = 0x40000;
static const u32 KELTO_PRIMITIVE_RENDER_TEXT_BUFFER = 2048;
static const u32 KELTO_PRIMITIVE_RENDER_NUM_PASSES = 11;

class Kelto_Primitive_Render
{
public:
    // The kinds of command (named apart from the debug overlay's own kinds).
    enum eCommand : u32
    {
        KELTO_DO_SPHERE = 0,
        KELTO_DO_LINE,
        KELTO_DO_ARROW,
        KELTO_DO_CROSS,
        KELTO_DO_OBB,
        KELTO_DO_AXIS,
        KELTO_DO_BOUNDING_BOX,
        KELTO_DO_ELLIPSOID,
        KELTO_DO_FRUSTUM,
        KELTO_DO_CYLINDER,
        KELTO_DO_CAPSULE,
        KELTO_DO_CONSOLE_STRING,
        KELTO_DO_DEBUG_STRING,
        KELTO_DO_FONT_STRING,
        KELTO_DO_RECTANGLE,
        KELTO_DO_QUAD,
        KELTO_DO_NUM_COMMANDS
    };

    // Lifecycle.
    static void Initialise();
    static void Shutdown();
    static void ResetFrameList();
    static bool IsActive();
    static void SetActive(bool bActive);
    static void BeginFrame();
    static void EndFrame();
    // Closes the screen-space drawing of a pass.
    static void End2D();

    // Off: depth test and depth write go off together, so shapes lying on a surface
    // (decal faces) show through it instead of fighting it; on puts both back.
    static void SetStateSwitch(bool bOn);

    // The triangles each render pass drew in the last frame (the platform back end
    // records them; nothing draws on the console server, so they stay 0).
    static void SetPassTriangleCount(u32 uPass, u32 uTriangles);
    static u32 GetPassTriangleCount(u32 uPass);
    // The sum over all passes.
    static u32 GetTriangleCount();

    // Draw context.
    static void SetDrawParameters(f32 fDisplayTime, u32 uCategoryHash, bool bDepthTest);
    static void ResetContext();

    // Categories.
    static u32 RegisterDebugFlag(const char* szName, bool bInitialValue);
    static void SetCategoryEnabled(u32 uHash, bool bEnabled);
    static bool IsCategoryEnabled(u32 uHash);
    static bool* FindCategory(u32 uHash);
    // The names other pieces use for the same category switches.
    static void SetDebugFlag(u32 uHash, bool bEnabled) { SetCategoryEnabled(uHash, bEnabled); }
    static bool IsDebugFlagSet(u32 uHash) { return IsCategoryEnabled(uHash); }

    static f32 GetDebugTextCharWidth() { return 10.0f; }
    static f32 GetDebugTextLineHeight() { return 14.0f; }

    // Shapes (world space unless the name says 2D).
    static void AddSphereIfEnabled(const Kelto_Vector_3& xCentre, f32 fRadius, u32 uARGB, u32 uSegments, u32 uSlices);
    static void AddLineIfEnabled(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xEnd, u32 uARGB);
    static void AddLineIfEnabled(const Kelto_AVector3& xStart, const Kelto_AVector3& xEnd, u32 uARGB);
    static void AddLine2DIfEnabled(const Kelto_Vector_2& xStart, const Kelto_Vector_2& xEnd, u32 uARGB);
    static void AddLine2DNormalised(const Kelto_Vector_2& xStart, const Kelto_Vector_2& xEnd, u32 uARGB);
    static void AddArrowIfEnabled(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xEnd, u32 uARGB,
                                  f32 fHeadProportion, f32 fCrossSize);
    static void AddCrossIfEnabled(const Kelto_Vector_3& xPosition, u32 uARGB, f32 fSize);
    static void AddOBBIfEnabled(const Kelto_Vector_3& xCentre, const Kelto_Matrix_3x3& xOrientation,
                                const Kelto_Vector_3& xHalfExtents, u32 uARGB);
    static void AddAxisIfEnabled(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, f32 fSize,
                                 f32 fAlpha);
    static void AddAxesIfEnabled(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, f32 fSize,
                                 f32 fAlpha)
    {
        AddAxisIfEnabled(xPosition, xOrientation, fSize, fAlpha);
    }
    static void AddBoundingBoxIfEnabled(const Kelto_Bounding_Box& xBox, const Kelto_Vector_3& xPosition,
                                        const Kelto_Quat& xOrientation, u32 uARGB);
    static void AddBoundingBoxWithMatrixIfEnabled(const Kelto_Bounding_Box& xBox, const Kelto_Vector_3& xPosition,
                                                  const Kelto_Matrix_3x3& xOrientation, u32 uARGB);
    static void AddCylinderIfEnabled(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation, f32 fHeight,
                                     f32 fRadius, u32 uSegments, u32 uARGB);
    static void AddCapsuleIfEnabled(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                    const Kelto_Vector_3& xExtents, u32 uARGB);
    static void AddRectangleIfEnabled(const Kelto_Vector_2& xFirst, const Kelto_Vector_2& xSecond, u32 uARGB);

    // The internal adds (kinds without a public gate take the space from the caller).
    static void Internal_AddEllipsoid(bool bWorldSpace, bool bNoDepthTest, const Kelto_Vector_3& xCentre,
                                      const Kelto_Quat& xOrientation, const Kelto_Vector_3& xRadii, u32 uARGB,
                                      u32 uSegments, u32 uSlices);
    static void Internal_AddFrustum(bool bWorldSpace, bool bNoDepthTest, const Kelto_Frustum& xFrustum,
                                    const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation, u32 uARGB);
    static void Internal_AddQuad(bool bWorldSpace, bool bNoDepthTest, const Kelto_Vector_2 axCorners[4], u32 uARGB);
    static void Internal_AddSphere(bool bWorldSpace, bool bNoDepthTest, const Kelto_Vector_3& xCentre, f32 fRadius,
                                   u32 uARGB, u32 uSegments, u32 uSlices);
    static void Internal_AddArrow(bool bWorldSpace, bool bNoDepthTest, const Kelto_Vector_3& xStart,
                                  const Kelto_Vector_3& xEnd, u32 uARGB, f32 fHeadProportion, f32 fCrossSize);
    static void Internal_AddLine(bool bWorldSpace, bool bNoDepthTest, const Kelto_Vector_3& xStart,
                                 const Kelto_Vector_3& xEnd, u32 uARGB);
    static void Internal_AddDebugString(bool bWorldSpace, bool bNoDepthTest, const Kelto_Vector_3& xPosition,
                                        u32 uARGB, const char* szText);

    // Text: formatted into a 2048-character buffer (longer text is cut to 2047).
    static void DebugPrintf(const Kelto_Vector_2& xPixels, u32 uARGB, const char* szFormat, ...);
    static void DebugStringAt(const Kelto_Vector_2& xNormalised, u32 uARGB, const char* szFormat, ...);
    static void FontPrintf(const Kelto_Vector_3& xPosition, u32 uARGB, const char* szFormat, ...);
    static void FontPrintfScaled(const Kelto_Vector_3& xPosition, u32 uARGB, f32 fScale, u32 uFormatFlags,
                                 const char* szFormat, ...);
    static void FontPrintfWithFont(const Kelto_Vector_3& xPosition, u32 uARGB, s32 iFont, f32 fScale,
                                   u32 uFormatFlags, const char* szFormat, ...);
    static void ConsolePrintf(const char* szFormat, ...);
    static void ConsolePrintfColour(u32 uARGB, const char* szFormat, ...);
    static void DebugOutputPrintf(const char* szFormat, ...);

    // The render walk (EndFrame's body while active), and the persistent copy (BeginFrame's).
    static void Render();
    static void CopyPersistentCommands();

    // The fixed total size of a kind (string kinds without their text).
    static u32 GetCommandSize(u32 uKind);
    // The recorded bytes of the two lists, for diagnostics and tests.
    static const u8* GetFrameListData();
    static u32 GetFrameListUsed();
    static const u8* GetPersistentListData();
    static u32 GetPersistentListUsed();
    static s32 GetDebugFont();
    static u32 GetDefaultConsoleColour();
    // Draws the text with the vector font's strokes or on the debug-text grid.
    static void DrawVectorText(const Kelto_Vector_2& xPosition, const Kelto_Vector_2& xSize, const char* szText,
                               u32 uARGB);
};

#endif
