#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kelto/independent/chunksystem/kelto_chunk_dlc_retailunit.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/network/dlc/kelto_dlc_namedobject.h"
#include "kelto/independent/network/dlc/kelto_dlc_system.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

TEST(DLCSystem, IsDLCFileSlashAndCase)
{
    Kelto_DLC_System::ClearFileTable();
    ASSERT_TRUE(Kelto_DLC_System::AddFileRecord(Kelto_GetHashID("Levels/a.klt"), {0, 77}));
    EXPECT_FALSE(Kelto_DLC_System::AddFileRecord(Kelto_GetHashID("levels\\A.KLT"), {0, 78}));
    struct Case
    {
        const char* szPath;
        bool bListed;
    };
    const Case axCases[] = {
        {"Levels/a.klt", true},   {"/Levels/a.klt", true},  {"\\Levels/a.klt", true}, {"LEVELS\\A.klt", true},
        {"//Levels/a.klt", false}, {"Levels/b.klt", false}, {nullptr, false},
    };
    for (const Case& c : axCases)
        EXPECT_EQ(c.bListed, Kelto_DLC_System::IsDLCFile(c.szPath)) << (c.szPath ? c.szPath : "null");
    EXPECT_EQ(77u, Kelto_DLC_System::FindDLCFile("/levels/a.klt")->uContentID);
    EXPECT_EQ(nullptr, Kelto_DLC_System::FindDLCFile("Levels/b.klt"));
    Kelto_DLC_System::ClearFileTable();
    EXPECT_FALSE(Kelto_DLC_System::IsDLCFile("Levels/a.klt"));
}

TEST(DLCSystem, TwoRetailUnitChunksOfOneTypeKeepOneUnit)
{
    Kelto_DLC_System::UnloadNamedObjects();
    for (u32 uString : {0x11u, 0x22u})
    {
        Kelto_TestBytes b;
        b.S32(-1).U32(uString).U32(0).U32(0xBEEFu);
        Kelto_Chunk_Memory_Stream x(b.Size(), static_cast<const void*>(b.Get().data()));
        u32 auHeader[4] = {KELTO_CHUNK_ID('D', 'L', 'R', 'U'), 32, 0, 0};
        EXPECT_TRUE(Kelto_Chunk_DLC_RetailUnit::Process(auHeader, x));
    }
    EXPECT_EQ(1u, Kelto_DLC_System::GetNumRetailUnits());
    ASSERT_NE(nullptr, Kelto_DLC_System::FindRetailUnit(0xBEEFu));
    EXPECT_EQ(0x11u, Kelto_DLC_System::FindRetailUnit(0xBEEFu)->GetStringHash());
    EXPECT_EQ(nullptr, Kelto_DLC_System::FindRetailUnit(0x1234u));
    Kelto_DLC_System::UnloadNamedObjects();
    EXPECT_EQ(0u, Kelto_DLC_System::GetNumRetailUnits());
}

TEST(DLCSystem, NameWithoutPageIsFoundInAnyLoadedPage)
{
    Kelto_HashedLocalisedText::ReleaseAll();
    const Kelto_UnicodeChar awszNames[][8] = {u"Other", u"Pack"};
    const u32 auPages[] = {0x100u, 0x200u};
    for (u32 u = 0; u < 2; ++u)
    {
        Kelto_HashedLocalisedText_Page* pxPage = Kelto_HashedLocalisedText::AddPage(auPages[u], 1, 16);
        std::memcpy(pxPage->GetStringBuffer(), awszNames[u], 16);
        pxPage->AddString(0x10u + u, reinterpret_cast<const Kelto_UnicodeChar*>(pxPage->GetStringBuffer()));
    }
    Kelto_DLC_RetailUnit xUnit;
    xUnit.SetName(0x11u, 0);
    EXPECT_EQ(std::u16string(u"Pack"), std::u16string(xUnit.GetName()));
    Kelto_TestAssertCapture xAsserts;
    xUnit.SetName(0x11u, 0x100u);
    EXPECT_EQ(nullptr, xUnit.GetName());
    xUnit.SetName(0x12u, 0);
    EXPECT_EQ(nullptr, xUnit.GetName());
    EXPECT_TRUE(xAsserts.Has("DLC Named Object: Failed to find string in any page."));
    Kelto_HashedLocalisedText::ReleaseAll();
}
