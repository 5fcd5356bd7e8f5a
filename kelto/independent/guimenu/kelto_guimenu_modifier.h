#ifndef KELTO_GUIMENU_MODIFIER_H
#define KELTO_GUIMENU_MODIFIER_H

// A GUI menu modifier: one typed value that overrides one property of a menu object (position,
// colour, size, text, font, texture, UVs, alpha and so on) while the object is drawn in one of a
// set of render states and the modifier's own display conditions hold. Every menu object keeps
// an array of them; the drawing code of each element walks it with the state it draws in.
//
// The value is owned by the modifier and has one of ten data types; every typed getter asked
// for another type than the one stored reports it and answers that type's neutral value (0,
// 0.0, opaque white, the zero vector or UV set, no text, no texture, text page and ID 0),
// never the stored bytes read as another type.
//
// Threads: read on the loader's thread under the GUI lock, used on the main thread.

#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/guimenu/kelto_guimenu_conditionvar.h"

class Kelto_Chunk_Stream;
class Kelto_GUIMenu_BlockReader;

// A UV rectangle: left u, top v, right u, bottom v.
struct Kelto_GUIMenu_UV_Set
{
    f32 uL = 0.0f;
    f32 vT = 0.0f;
    f32 uR = 0.0f;
    f32 vB = 0.0f;
};

// A localised text: its text page and its ID in the page.
struct Kelto_GUIMenu_TextPageAndID
{
    u32 uTextPage = 0;
    u32 uTextID = 0;
};

// The properties a modifier (or an animator sequence) drives; 22 is none.
enum Kelto_GUIMenu_ModifyType : u32
{
    KELTO_GUIMENU_MODIFY_TYPE_NONE = 0,
    KELTO_GUIMENU_MODIFY_TYPE_POSITION = 1,
    KELTO_GUIMENU_MODIFY_TYPE_COLOUR = 2,
    KELTO_GUIMENU_MODIFY_TYPE_TRANSLUCENCY_MODE = 3,
    KELTO_GUIMENU_MODIFY_TYPE_WIDTH = 4,
    KELTO_GUIMENU_MODIFY_TYPE_HEIGHT = 5,
    KELTO_GUIMENU_MODIFY_TYPE_TEXT_STRING = 6,
    KELTO_GUIMENU_MODIFY_TYPE_TEXT_X_OFFSET = 7,
    KELTO_GUIMENU_MODIFY_TYPE_TEXT_Y_OFFSET = 8,
    KELTO_GUIMENU_MODIFY_TYPE_TEXT_RENDER_FLAGS = 9,
    KELTO_GUIMENU_MODIFY_TYPE_TEXT_ID = 10,
    KELTO_GUIMENU_MODIFY_TYPE_FONT_SCALE = 11,
    KELTO_GUIMENU_MODIFY_TYPE_FONT = 12,
    KELTO_GUIMENU_MODIFY_TYPE_TEXTURE = 13,
    KELTO_GUIMENU_MODIFY_TYPE_UVS = 14,
    KELTO_GUIMENU_MODIFY_TYPE_ALPHA_SCALE = 15,
    KELTO_GUIMENU_MODIFY_TYPE_WIDTH_SCALE = 16,
    KELTO_GUIMENU_MODIFY_TYPE_HEIGHT_SCALE = 17,
    KELTO_GUIMENU_MODIFY_TYPE_TEXT_SCROLL_RATE = 18,
    KELTO_GUIMENU_MODIFY_TYPE_IMAGE_ROTATE = 19,
    KELTO_GUIMENU_MODIFY_TYPE_RELATIVE_POSITION = 20,
    KELTO_GUIMENU_MODIFY_TYPE_SIZE_SCALE = 21,
    // An int bit mask that silences the object's interface sounds.
    KELTO_GUIMENU_MODIFY_TYPE_DISABLE_SOUND_EFFECTS = 23,
    KELTO_GUIMENU_MODIFY_TYPE_DF_RENDER_TOLERANCE = 24,
    KELTO_GUIMENU_MODIFY_TYPE_DF_DROPSHADOW_OFFSET = 25,
    KELTO_GUIMENU_MODIFY_TYPE_DF_DROPSHADOW_MIN_MAX = 26,
    KELTO_GUIMENU_MODIFY_TYPE_DF_DROPSHADOW_COLOUR = 27,
    KELTO_GUIMENU_MODIFY_TYPE_DF_OUTERGLOW_MIN_MAX = 28,
    KELTO_GUIMENU_MODIFY_TYPE_DF_OUTERGLOW_COLOUR = 29,
    KELTO_GUIMENU_MODIFY_TYPE_DF_OUTERGLOW_INNER_ALPHA = 30,
    KELTO_GUIMENU_MODIFY_TYPE_DF_OUTLINE_THICKNESS = 31,
    KELTO_GUIMENU_MODIFY_TYPE_DF_OUTLINE_COLOUR = 32,
};

class Kelto_GUIMenu_Modifier
{
public:
    // The kind of the stored value.
    enum DataType : u32
    {
        DATA_TYPE_NONE = 0,
        DATA_TYPE_UINT = 1,
        DATA_TYPE_INT = 2,
        DATA_TYPE_FLOAT = 3,
        DATA_TYPE_RGBA = 4,
        DATA_TYPE_VECTOR_2 = 5,
        // Wide text with its terminator.
        DATA_TYPE_UNICODE_STRING = 6,
        // 8-bit text with its terminator.
        DATA_TYPE_CHAR_STRING = 7,
        DATA_TYPE_UV_SET = 8,
        // A texture index, -1 for none.
        DATA_TYPE_TEXTUREINDEX = 9,
        DATA_TYPE_TEXTPAGEANDID = 10,
    };
    static constexpr u32 HIGHEST_VERSION = 3;
    // The render state a new modifier applies in.
    static constexpr u32 DEFAULT_STATE_MASK = 2;

    Kelto_GUIMenu_Modifier() = default;
    Kelto_GUIMenu_Modifier(const Kelto_GUIMenu_Modifier& xOther) { CopyFrom(&xOther); }
    Kelto_GUIMenu_Modifier& operator=(const Kelto_GUIMenu_Modifier& xOther);
    ~Kelto_GUIMenu_Modifier() { ReleaseExistingData(); }

    // Each setter frees the stored value and stores a new one of its kind; texts are copied
    // with their terminator (length + 1 characters), a null text changes nothing.
    void SetUIntData(u32 uValue);
    void SetIntData(s32 iValue);
    void SetFloatData(f32 fValue);
    void SetColourData(const Kelto_RGBA& xValue);
    void SetVector2Data(const Kelto_Vector_2& xValue);
    void SetUnicodeCharStringData(const Kelto_UnicodeChar* wszValue);
    void SetCharStringData(const char* szValue);
    void SetUVSetData(const Kelto_GUIMenu_UV_Set& xValue);
    void SetTextureIndexData(s32 iTexture);
    void SetTextPageAndIDData(const Kelto_GUIMenu_TextPageAndID& xValue);

    // Each reports a stored value of another kind and then answers its kind's neutral value.
    u32 GetUIntData() const;
    s32 GetIntData() const;
    f32 GetFloatData() const;
    Kelto_RGBA GetColourData() const;
    Kelto_Vector_2 GetVector2Data() const;
    // Texts are the modifier's own, valid until the next setter; null for another kind.
    const Kelto_UnicodeChar* GetUnicodeCharStringData() const;
    const char* GetCharStringData() const;
    Kelto_GUIMenu_UV_Set GetUVSetData() const;
    s32 GetTextureIndexData() const;
    Kelto_GUIMenu_TextPageAndID GetTextPageAndIDData() const;

    u32 GetDataType() const { return m_eDataType; }
    u32 GetStateMask() const { return m_uStateMask; }
    void SetStateMask(u32 uStateMask) { m_uStateMask = uStateMask; }
    u32 GetModifyType() const { return m_eModifyType; }
    void SetModifyType(u32 eModifyType) { m_eModifyType = eModifyType; }
    Kelto_GUIMenu_ConditionVar_Manager& GetConditions() { return m_xConditions; }
    bool AreConditionsMet() { return m_xConditions.IsConditionMet(); }
    // Whether a draw in these render states takes the modifier: the masks share a bit and the
    // conditions hold.
    bool IsAppliedInState(u32 uDrawStateMask);

    // Frees the stored value; a value present with no known data type is reported.
    void ReleaseExistingData();
    // Conditions, state mask, modify type and value. Copying onto itself, or from a modifier
    // without a known data type, is reported.
    void CopyFrom(const Kelto_GUIMenu_Modifier* pxSource);
    // The modifier block (versions 0 to 3). False (the modifier kept as it was) for an unknown
    // version, a block cut short, a text the bytes left cannot hold, or failed conditions.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);

    // The data type a modify type takes (0, reported, for none) and its display name
    // ("unknown", reported, for none).
    static u32 GetDataTypeForModifyType(u32 eModifyType);
    static const char* GetModifyTypeName(u32 eModifyType);

private:
    template <class T> void Store(DataType eType, const T& xValue);
    template <class T> T Fetch(DataType eType, const T& xDefault) const;
    bool ReadValue(Kelto_GUIMenu_BlockReader& rxReader, u32 uVersion, u32 eDataType);

    Kelto_GUIMenu_ConditionVar_Manager m_xConditions;
    u32 m_uStateMask = DEFAULT_STATE_MASK;
    u32 m_eModifyType = KELTO_GUIMENU_MODIFY_TYPE_NONE;
    u32 m_eDataType = DATA_TYPE_NONE;
    // The stored value, of m_eDataType; owned.
    void* m_pReserved = nullptr;
};

// What owns modifiers, as the command managers see it: the first modifier of a kind.
class Kelto_GUIMenu_ModifierOwner
{
public:
    virtual ~Kelto_GUIMenu_ModifierOwner() = default;
    // The first of the owner's modifiers of that modify type, null for none.
    virtual Kelto_GUIMenu_Modifier* FindModifier(u32 eModifyType) = 0;
};

#endif
