/*
 * Builds modifier blocks byte by byte, reads them into a modifier and checks the kind, value,
 * state mask and reports that come out. ModifierBlock writes the layout, ReadModifier feeds it
 * through a chunk stream, and ValueText turns whichever value is stored into text, so that one
 * table can hold cases of different kinds. Other tests go through the setters instead, to check
 * getters of the wrong kind, text storage, states and conditions, and copies. A report capture has
 * to be alive before the call whose report it checks.
 */
#include "kelto/independent/guimenu/kelto_guimenu_modifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_testsupport.h"

namespace
{
typedef Kelto_GUIMenu_Modifier Modifier;

// A modifier block: version, an empty condition manager from version 1, state mask, modify type,
// data type, then the value's bytes.
Kelto_TestBytes ModifierBlock(u32 uVersion, u32 uStateMask, u32 eModifyType, u32 eDataType, const Kelto_TestBytes& xValue)
{
    Kelto_TestBytes x;
    x.U32(uVersion);
    // Version 0 has no condition manager, and writing one would shift every field after it. The
    // version 0 position block is four words (0, 2, 1, 5) and three floats, 28 bytes in all.
    if (uVersion >= 1)
        x.Bytes(Kelto_TestGUIManagerBlock(KELTO_GUIMENU_CONDITION_LOGIC_AND, {}).Get());
    return x.U32(uStateMask).U32(eModifyType).U32(eDataType).Bytes(xValue.Get());
}

bool ReadModifier(Modifier& rxModifier, const Kelto_TestBytes& xBlock, u32* puLeft = nullptr)
{
    // puLeft receives what the read left over, so a caller can check that the whole block was
    // used; it stays null where a refusal is expected.
    return Kelto_TestGUIRead(xBlock, [&](Kelto_Chunk_Stream& s) { return rxModifier.ReadFromChunkStream(s); }, puLeft);
}

// The stored value as text, whatever its kind.
std::string ValueText(const Modifier& rxModifier)
{
    char ac[160] = {};
    // The getter has to match the stored kind: any other one raises a report, which would fail the
    // rows that expect none.
    switch (rxModifier.GetDataType())
    {
    case Modifier::DATA_TYPE_UINT:
        return std::to_string(rxModifier.GetUIntData());
    case Modifier::DATA_TYPE_INT:
        return std::to_string(rxModifier.GetIntData());
    case Modifier::DATA_TYPE_FLOAT:
        return std::to_string(rxModifier.GetFloatData());
    case Modifier::DATA_TYPE_RGBA: {
        const Kelto_RGBA x = rxModifier.GetColourData();
        std::snprintf(ac, sizeof(ac), "%g %g %g %g", x.r, x.g, x.b, x.a);
        return ac;
    }
    case Modifier::DATA_TYPE_VECTOR_2: {
        const Kelto_Vector_2 x = rxModifier.GetVector2Data();
        std::snprintf(ac, sizeof(ac), "%g %g", x.x, x.y);
        return ac;
    }
    case Modifier::DATA_TYPE_UNICODE_STRING:
        return Kelto_ToUTF8(rxModifier.GetUnicodeCharStringData());
    case Modifier::DATA_TYPE_CHAR_STRING:
        return rxModifier.GetCharStringData();
    case Modifier::DATA_TYPE_UV_SET: {
        const Kelto_GUIMenu_UV_Set x = rxModifier.GetUVSetData();
        std::snprintf(ac, sizeof(ac), "%g %g %g %g", x.uL, x.vT, x.uR, x.vB);
        return ac;
    }
    case Modifier::DATA_TYPE_TEXTUREINDEX:
        return std::to_string(rxModifier.GetTextureIndexData());
    case Modifier::DATA_TYPE_TEXTPAGEANDID: {
        const Kelto_GUIMenu_TextPageAndID x = rxModifier.GetTextPageAndIDData();
        return std::to_string(x.uTextPage) + "/" + std::to_string(x.uTextID);
    }
    default:
        return "none";
    }
}
} // namespace

TEST(GUIMenuModifier, BlocksAreReadByTheirDataTypeAndVersion)
{
    // Older versions are converted while reading. A position before version 3 has three floats and
    // keeps two, so 1, 2, 3 reads as "1 2"; version 3 writes just two. A version 1 text ID is a
    // plain int and gets text page 0, so 57 reads as "0/57"; stored as a float, it is reported and
    // stays a float.
    const struct
    {
        const char* szName;
        Kelto_TestBytes xBlock;
        // The kind expected after the read, which can differ from the one written: an old text ID
        // goes in as 2, an int, and comes out as DATA_TYPE_TEXTPAGEANDID, and the unknown 11 ends
        // as DATA_TYPE_NONE.
        u32 eDataType;
        std::string sValue;
        const char* szReport; // null: none expected
    } axCases[] = {
        {"version 2 position: three floats, two kept", ModifierBlock(2, 2, 1, 5, Kelto_TestBytes().F32(1).F32(2).F32(3)),
         Modifier::DATA_TYPE_VECTOR_2, "1 2", nullptr},
        {"version 0 position: three floats", ModifierBlock(0, 2, 1, 5, Kelto_TestBytes().F32(4).F32(5).F32(6)),
         Modifier::DATA_TYPE_VECTOR_2, "4 5", nullptr},
        {"version 3 position: two floats", ModifierBlock(3, 2, 1, 5, Kelto_TestBytes().F32(7).F32(8)),
         Modifier::DATA_TYPE_VECTOR_2, "7 8", nullptr},
        {"version 1 text ID as an int", ModifierBlock(1, 2, 10, 2, Kelto_TestBytes().U32(57)),
         Modifier::DATA_TYPE_TEXTPAGEANDID, "0/57", nullptr},
        {"version 1 text ID of another type", ModifierBlock(1, 2, 10, 3, Kelto_TestBytes().F32(0.5f)),
         Modifier::DATA_TYPE_FLOAT, std::to_string(0.5f), "Unexpected data type for old text ID modified"},
        {"version 3 text page and ID", ModifierBlock(3, 2, 10, 10, Kelto_TestBytes().U32(3).U32(9)),
         Modifier::DATA_TYPE_TEXTPAGEANDID, "3/9", nullptr},
        {"unsigned", ModifierBlock(3, 2, 9, 1, Kelto_TestBytes().U32(0xFFFFFFFFu)), Modifier::DATA_TYPE_UINT,
         "4294967295", nullptr},
        {"int", ModifierBlock(3, 2, 23, 2, Kelto_TestBytes().S32(-3)), Modifier::DATA_TYPE_INT, "-3", nullptr},
        {"colour", ModifierBlock(3, 2, 2, 4, Kelto_TestBytes().F32(0.25f).F32(0.5f).F32(0.75f).F32(1)),
         Modifier::DATA_TYPE_RGBA, "0.25 0.5 0.75 1", nullptr},
        {"wide text", ModifierBlock(3, 2, 6, 6, Kelto_TestBytes().U32(2).U16('H').U16(0x263A)),
         Modifier::DATA_TYPE_UNICODE_STRING, "H\xE2\x98\xBA", nullptr},
        {"narrow text", ModifierBlock(3, 2, 12, 7, Kelto_TestBytes().U32(4).Raw("Font", 4)), Modifier::DATA_TYPE_CHAR_STRING,
         "Font", nullptr},
        {"UV set", ModifierBlock(3, 2, 14, 8, Kelto_TestBytes().F32(0).F32(0.5f).F32(1).F32(0.25f)),
         Modifier::DATA_TYPE_UV_SET, "0 0.5 1 0.25", nullptr},
        {"no texture name", ModifierBlock(3, 2, 13, 9, Kelto_TestBytes().String("")), Modifier::DATA_TYPE_TEXTUREINDEX,
         "-1", nullptr},
        {"no value", ModifierBlock(3, 2, 0, 0, Kelto_TestBytes()), Modifier::DATA_TYPE_NONE, "none", nullptr},
        {"an unknown data type", ModifierBlock(3, 2, 4, 11, Kelto_TestBytes()), Modifier::DATA_TYPE_NONE, "none",
         "Unhandled case"},
    };
    for (const auto& k : axCases)
    {
        Kelto_TestAssertCapture xReports;
        Modifier xModifier;
        // Starts at 1 so that a read which never sets it fails the check for 0.
        u32 uLeft = 1;
        // The rows with a report succeed too: an unknown data type or an odd old text ID is
        // reported, not refused.
        EXPECT_TRUE(ReadModifier(xModifier, k.xBlock, &uLeft)) << k.szName;
        // A value that is dropped still has to be consumed, such as the third float of an old
        // position, or the next reader of the stream would start inside this block.
        EXPECT_EQ(uLeft, 0u) << k.szName;
        EXPECT_EQ(xModifier.GetDataType(), k.eDataType) << k.szName;
        EXPECT_EQ(ValueText(xModifier), k.sValue) << k.szName;
        EXPECT_EQ(xModifier.GetStateMask(), 2u) << k.szName;
        if (k.szReport)
            EXPECT_TRUE(xReports.Has(k.szReport)) << k.szName << "\n" << xReports.Text();
        else
            EXPECT_EQ(xReports.Count(), 0u) << k.szName << "\n" << xReports.Text();
    }
}

TEST(GUIMenuModifier, ATextureNameBecomesTheTextureManagersIndex)
{
    Kelto_Texture_Management::Initialise();
    bool bNew = false;
    const s32 iPanel = Kelto_Texture_Management::AddTexture("gui\\panel.tga", bNew);
    // If the index were KELTO_TEXTURE_NONE, the row for the known texture couldn't be told from
    // the rows for missing ones.
    ASSERT_NE(iPanel, KELTO_TEXTURE_NONE);
    // The first name differs from the added one in case alone and has to give the same index.
    const struct
    {
        const char* szName;
        s32 iIndex;
    } axCases[] = {{"GUI\\Panel.tga", iPanel}, {"gui\\nothing.tga", KELTO_TEXTURE_NONE}, {"", KELTO_TEXTURE_NONE}};
    for (const auto& k : axCases)
    {
        Kelto_TestAssertCapture xReports;
        Modifier xModifier;
        // A name the manager doesn't know is no failure: the read succeeds, stores
        // KELTO_TEXTURE_NONE and reports nothing.
        EXPECT_TRUE(ReadModifier(xModifier, ModifierBlock(3, 2, 13, 9, Kelto_TestBytes().String(k.szName)))) << k.szName;
        EXPECT_EQ(xModifier.GetTextureIndexData(), k.iIndex) << k.szName;
        EXPECT_EQ(xReports.Count(), 0u) << k.szName << "\n" << xReports.Text();
    }
    // Streaming is stopped first, so that no loading thread is running while the texture manager
    // shuts down.
    Kelto_Texture_Streaming_System::StopLoadingThread();
    Kelto_Texture_Management::Shutdown();
}

TEST(GUIMenuModifier, BlocksThatCannotBeReadAreRefusedAndTheModifierKept)
{
    // Lengths are checked against the bytes left before anything is read: two wide characters
    // leave 4 bytes where 1000 characters are claimed, and a colour needs 16 bytes where 8 are
    // left. The length 0xFFFFFFFF would wrap to 0 if one were added for a terminator in 32 bits,
    // so it has to be refused by its full value. The last block is written by hand because
    // ModifierBlock writes a condition manager that reads without error; here the manager's
    // version is 2.
    const struct
    {
        const char* szName;
        Kelto_TestBytes xBlock;
        const char* szReport;
    } axCases[] = {
        {"version 4", ModifierBlock(4, 2, 4, 3, Kelto_TestBytes().F32(1)), "GUIMenu Modifier version unknown (4 > 3)"},
        {"a wide text longer than its bytes", ModifierBlock(3, 2, 6, 6, Kelto_TestBytes().U32(1000).U16('a').U16('b')),
         "GUIMenu Modifier: 1000 characters do not fit the 4 bytes left"},
        {"a narrow text of the largest length", ModifierBlock(3, 2, 12, 7, Kelto_TestBytes().U32(0xFFFFFFFFu).U32(0)),
         "GUIMenu Modifier: 4294967295 characters do not fit the 4 bytes left"},
        {"a colour cut short", ModifierBlock(3, 2, 2, 4, Kelto_TestBytes().F32(1).F32(1)),
         "GUIMenu Modifier: 4 floats do not fit the 8 bytes left"},
        {"conditions of an unknown version", Kelto_TestBytes().U32(1).U32(2).U32(0).U32(0).U32(2).U32(4).U32(3).F32(1),
         "GUIMenu condition var manager  version unknown (2 > 1)"},
    };
    for (const auto& k : axCases)
    {
        Modifier xModifier;
        // Known contents, set before the read, show whether a refused block has changed anything.
        // A reader that stored fields as it went would fail the checks below.
        xModifier.SetModifyType(KELTO_GUIMENU_MODIFY_TYPE_WIDTH);
        xModifier.SetFloatData(0.5f);
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(ReadModifier(xModifier, k.xBlock)) << k.szName;
        EXPECT_TRUE(xReports.Has(k.szReport)) << k.szName << "\n" << xReports.Text();
        EXPECT_EQ(xModifier.GetModifyType(), (u32)KELTO_GUIMENU_MODIFY_TYPE_WIDTH) << k.szName;
        EXPECT_EQ(xModifier.GetFloatData(), 0.5f) << k.szName;
    }
}

TEST(GUIMenuModifier, AGetterOfAnotherKindReportsAndAnswersItsNeutralValue)
{
    Modifier xModifier;
    // Wider kinds than the int stored, so that reading the int's storage as them would run past it.
    xModifier.SetIntData(-1);
    const struct
    {
        const char* szReport;
        // A function and not a ready value, because the getter has to run inside the loop, while
        // that row's capture is alive. Called while the table is built, its report would come too
        // early.
        std::function<std::string()> xGet;
        std::string sValue;
    } axCases[] = {
        {"GetUIntData - the stored data is not UINT type.", [&] { return std::to_string(xModifier.GetUIntData()); }, "0"},
        {"GetFloatData - the stored data is not FLOAT type.", [&] { return std::to_string(xModifier.GetFloatData()); },
         std::to_string(0.0f)},
        {"GetColourData - the stored data is not RGBA type.",
         [&] {
             const Kelto_RGBA x = xModifier.GetColourData();
             // The neutral colour isn't zero like the other numbers: its four channels add up to
             // 4.
             return std::to_string(x.r + x.g + x.b + x.a);
         },
         std::to_string(4.0f)},
        {"GetVector2Data - the stored data is not Kelto_Vector_2 type.",
         [&] { return std::to_string(xModifier.GetVector2Data().x + xModifier.GetVector2Data().y); }, std::to_string(0.0f)},
        {"GetUnicodeCharStringData - the stored data is not Kelto_UnicodeChar* type.",
         [&] { return std::to_string(xModifier.GetUnicodeCharStringData() == nullptr); }, "1"},
        {"GetCharStringData - the stored data is not char* type.",
         [&] { return std::to_string(xModifier.GetCharStringData() == nullptr); }, "1"},
        {"GetUVSetData - the stored data is not Kelto_GUIMenu_UV_Set type.",
         [&] {
             const Kelto_GUIMenu_UV_Set x = xModifier.GetUVSetData();
             return std::to_string(x.uL + x.vT + x.uR + x.vB);
         },
         std::to_string(0.0f)},
        {"GetTextureIndexData - the stored data is not TEXTUREINDEX type.",
         [&] { return std::to_string(xModifier.GetTextureIndexData()); }, "-1"},
        {"GetTextPageAndIDData - the stored data is not Kelto_GUIMenu_TextPageAndID type.",
         [&] {
             const Kelto_GUIMenu_TextPageAndID x = xModifier.GetTextPageAndIDData();
             return std::to_string(x.uTextPage) + "/" + std::to_string(x.uTextID);
         },
         "0/0"},
    };
    for (const auto& k : axCases)
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(k.xGet(), k.sValue) << k.szReport;
        EXPECT_TRUE(xReports.Has(k.szReport)) << xReports.Text();
    }
    // The int getter can't be in the table, where an int is stored and the call would be right.
    // With the unsigned 7 stored it has to answer 0, not 7.
    xModifier.SetUIntData(7);
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(xModifier.GetIntData(), 0);
    EXPECT_TRUE(xReports.Has("Kelto_GUIMenu_Modifier::GetIntData - the stored data is not INT type.")) << xReports.Text();
}

TEST(GUIMenuModifier, ATextIsStoredWithItsTerminatorAndSettingAgainFreesTheOld)
{
    Modifier xModifier;
    const std::size_t uBytesBefore = Kelto_MemoryManagement_GetCurrentBytes();
    xModifier.SetUnicodeCharStringData(u"Hello");
    const Kelto_UnicodeChar* pwcStored = xModifier.GetUnicodeCharStringData();
    std::size_t uSize = 0;
    ASSERT_TRUE(Kelto_MemoryManagement_GetAllocationInfo(pwcStored, nullptr, &uSize, nullptr));
    // Five characters and the terminator, 12 bytes at two bytes each. The total below grows by
    // exactly this, so the modifier keeps no second copy.
    EXPECT_EQ(uSize, 6 * sizeof(Kelto_UnicodeChar));
    EXPECT_EQ(std::u16string(pwcStored), u"Hello");
    EXPECT_EQ(Kelto_MemoryManagement_GetCurrentBytes(), uBytesBefore + uSize);

    const u64 uFreedBefore = Kelto_MemoryManagement_GetNumDeallocations();
    // Frees the block pwcStored points to, so that pointer must not be read from here on. "Hi"
    // takes 3 characters with its terminator, 6 bytes, and one deallocation is counted.
    xModifier.SetUnicodeCharStringData(u"Hi");
    EXPECT_EQ(Kelto_MemoryManagement_GetNumDeallocations(), uFreedBefore + 1);
    EXPECT_EQ(Kelto_MemoryManagement_GetCurrentBytes(), uBytesBefore + 3 * sizeof(Kelto_UnicodeChar));
    // A null text changes nothing.
    xModifier.SetUnicodeCharStringData(nullptr);
    EXPECT_EQ(std::u16string(xModifier.GetUnicodeCharStringData()), u"Hi");
    // A change of kind frees the text as well: the total is the baseline plus one float, with
    // nothing left of "Hi".
    xModifier.SetFloatData(1.0f);
    EXPECT_EQ(Kelto_MemoryManagement_GetCurrentBytes(), uBytesBefore + sizeof(f32));
}

TEST(GUIMenuModifier, AModifierAppliesInItsStatesWhileItsConditionsHold)
{
    Modifier xModifier;
    EXPECT_EQ(xModifier.GetStateMask(), 2u);
    // With the default mask 2, a state applies when it shares a bit with the mask: 3 & 2 is 2, so
    // it applies, while 1 & 2 and 4 & 2 are 0. Disabled conditions overrule a state that matches.
    const struct
    {
        u32 uDrawState;
        bool bDisabled;
        bool bApplied;
    } axCases[] = {{1, false, false}, {2, false, true}, {3, false, true}, {4, false, false}, {2, true, false}};
    for (const auto& k : axCases)
    {
        xModifier.GetConditions().SetDisabled(k.bDisabled);
        EXPECT_EQ(xModifier.IsAppliedInState(k.uDrawState), k.bApplied) << k.uDrawState << " " << k.bDisabled;
    }
}

TEST(GUIMenuModifier, CopiesTakeTheValueOfTheirSourcesKind)
{
    Modifier xSource;
    xSource.SetStateMask(6);
    xSource.SetModifyType(KELTO_GUIMENU_MODIFY_TYPE_FONT);
    xSource.SetCharStringData("Big");
    Modifier xCopy(xSource);
    EXPECT_STREQ(xCopy.GetCharStringData(), "Big");
    // The pointers have to differ: with a shared text, setting or destroying one modifier would
    // free the text of the other.
    EXPECT_NE(xCopy.GetCharStringData(), xSource.GetCharStringData());
    EXPECT_EQ(xCopy.GetStateMask(), 6u);
    EXPECT_EQ(xCopy.GetModifyType(), (u32)KELTO_GUIMENU_MODIFY_TYPE_FONT);

    Kelto_TestAssertCapture xReports;
    // Copying to itself has to stop before the old value is freed, as that value is also the
    // source.
    xCopy.CopyFrom(&xCopy);
    EXPECT_TRUE(xReports.Has("unexpected copy-to-self")) << xReports.Text();
    EXPECT_STREQ(xCopy.GetCharStringData(), "Big");
    Modifier xEmpty;
    // A source without a type is reported, but the copy still takes its state: "Big" is gone and
    // the kind is DATA_TYPE_NONE.
    xCopy.CopyFrom(&xEmpty);
    EXPECT_TRUE(xReports.Has("Attempting to copy a modifier that hasn't been assigned a type yet")) << xReports.Text();
    EXPECT_EQ(xCopy.GetDataType(), (u32)Modifier::DATA_TYPE_NONE);
}

TEST(GUIMenuModifier, ModifyTypesNameTheirPropertyAndItsDataType)
{
    EXPECT_STREQ(Modifier::GetModifyTypeName(23), "Disable Sound Effects");
    EXPECT_EQ(Modifier::GetDataTypeForModifyType(23), (u32)Modifier::DATA_TYPE_INT);
    EXPECT_STREQ(Modifier::GetModifyTypeName(32), "DF Outline Colour");
    EXPECT_EQ(Modifier::GetDataTypeForModifyType(10), (u32)Modifier::DATA_TYPE_TEXTPAGEANDID);
    // The valid numbers have a gap: 22 is refused although 23 is a valid type, so a plain range
    // check wouldn't do.
    for (u32 eType : {0u, 22u, 33u})
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_STREQ(Modifier::GetModifyTypeName(eType), "unknown") << eType;
        EXPECT_EQ(Modifier::GetDataTypeForModifyType(eType), 0u) << eType;
        // Neither text contains the other, so both the name lookup and the data type lookup have
        // to report.
        EXPECT_TRUE(xReports.Has("invalid type") && xReports.Has("invalid modify type")) << xReports.Text();
    }
}
