// The heap-string and string-buffer checks. Included at namespace scope after
// kelto_unittest.h, kelto_string.h and the chunk memory stream, by the
// program and by GoogleTests that run the same checks against a broken
// variant.

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_String_GeneralTests, "String: GeneralTests");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_StringBuffer_GeneralTests, "StringBuffer: GeneralTests");

inline void Kelto_UnitTest_String_GeneralTests::Run()
{
    const char* szTestString = "Australia";
    Kelto_String xString(szTestString);

    KELTO_CHECK_EQUAL(Kelto_UnitTestHex{0x37AA8980u}, Kelto_UnitTestHex{Kelto_GetHashID(szTestString)});
    KELTO_CHECK_EQUAL(Kelto_UnitTestHex{0x4B18F628u}, Kelto_UnitTestHex{Kelto_GetHashID("Gibraltar")});
    KELTO_CHECK_EQUAL(Kelto_UnitTestHex{101574u}, Kelto_UnitTestHex{Kelto_GetHashID("foo")});
    // Continues the hash of "foo" over "foo2".
    KELTO_CHECK_EQUAL(Kelto_UnitTestHex{0xD771C5F2u}, Kelto_UnitTestHex{Kelto_GetHashID_FromSeed(101574, "foo2")});
    KELTO_CHECK_EQUAL(Kelto_UnitTestHex{Kelto_GetHashID("blahbar")},
                      Kelto_UnitTestHex{Kelto_GetHashID_FromSeed(Kelto_GetHashID("blah"), "bar")});

    KELTO_CHECK(( Kelto_StringUtil::Contains( szTestString, "tra" ) == true ));
    KELTO_CHECK(( Kelto_StringUtil::Contains( szTestString, "quib" ) == false ));
    KELTO_CHECK(( Kelto_StringUtil::Contains( szTestString, "aUsTr" ) == false ));
    KELTO_CHECK(( Kelto_StringUtil::Contains_CaseInsensitive( szTestString, "aUsTr" ) == true ));
    KELTO_CHECK(( Kelto_StringUtil::Contains_CaseInsensitive( szTestString, "quib" ) == false ));
    KELTO_CHECK(( xString.Contains( "tra" ) == true ));
    KELTO_CHECK(( xString.Contains( "quib" ) == false ));

    float fValue = 0.0f;
    Kelto_StringUtil::GetFloatValue("-4.0", &fValue);
    KELTO_CHECK_EQUAL(-4.0f, fValue);
    Kelto_StringUtil::GetFloatValue("4.5", &fValue);
    KELTO_CHECK_EQUAL(4.5f, fValue);
    int iValue = 0;
    Kelto_StringUtil::GetIntValue("4", &iValue, false);
    KELTO_CHECK_EQUAL(4, iValue);
    Kelto_StringUtil::GetIntValue("-4", &iValue, false);
    KELTO_CHECK_EQUAL(-4, iValue);

    // A null text and an empty one compare equal to both and differ from any other.
    {
        Kelto_String xCmpTestStr;
        KELTO_CHECK((0 == xCmpTestStr.Compare(NULL)));
        KELTO_CHECK((0 == xCmpTestStr.Compare("")));
        KELTO_CHECK((0 != xCmpTestStr.Compare("Plim")));
    }
    {
        Kelto_String xCmpTestStr("");
        KELTO_CHECK((0 == xCmpTestStr.Compare(NULL)));
        KELTO_CHECK((0 == xCmpTestStr.Compare("")));
        KELTO_CHECK((0 != xCmpTestStr.Compare("Plim")));
    }
    {
        Kelto_String xCmpTestStr("Dravil");
        KELTO_CHECK((0 != xCmpTestStr.Compare(NULL)));
        KELTO_CHECK((0 != xCmpTestStr.Compare("")));
        KELTO_CHECK((0 != xCmpTestStr.Compare("Plim")));
        KELTO_CHECK((0 == xCmpTestStr.Compare("Dravil")));
    }

    Kelto_String xExtTestStr("foo.bar");
    KELTO_CHECK(( xExtTestStr.EqualsIgnoringExtension( "foo.baz" ) == true ));
}

inline void Kelto_UnitTest_StringBuffer_GeneralTests::Run()
{
    Kelto_String xTestString("Australia.guff");
    Kelto_StringBuffer<64> xTest1(xTestString.GetString());
    KELTO_CHECK(( Kelto_StringUtil::Contains( xTest1.GetString(), xTestString.GetString() ) == true ));
    KELTO_CHECK(( xTest1.GetLength() == xTestString.GetLength() ));
    KELTO_CHECK(( xTest1.GetMaxLength() == 64 ));
    KELTO_CHECK(( xTest1.GetHash() == xTestString.GetHash() ));
    KELTO_CHECK(( xTest1.GetHash_IgnoreExtension() == xTestString.GetHash_IgnoreExtension() ));
    KELTO_CHECK(( xTest1.IsBlank() == false ));
    xTest1.Clear();
    KELTO_CHECK(( xTest1.IsBlank() == true ));
    xTest1 = "Australia64";
    KELTO_CHECK(( xTest1[0] == 'A' ));

    const Kelto_StringBuffer<256> xConstTest("Australia64");
    const char cA = xConstTest[2];
    KELTO_CHECK(( cA == 's' ));

    // Never more than the capacity less one.
    Kelto_StringBuffer<8> xTest8;
    xTest8 = "Australia64";
    KELTO_CHECK(( xTest8[6] == 'l' ));
    xTest8 += "help";
    xTest8 = "Fake";
    xTest8 += "Overrun";

    Kelto_StringBuffer<16> xTest16;
    xTest16 += 1234567890;
    KELTO_CHECK(( xTest16 == "1234567890" ));
    xTest16 += 123456;
    KELTO_CHECK(( xTest16 == "123456789012345" ));
    xTest16.Clear();
    xTest16 += -1234567890;
    KELTO_CHECK(( xTest16 == "-1234567890" ));
    xTest16.Clear();
    xTest16 += -1.2e-6f;
    KELTO_CHECK(( xTest16 == "-0.000001" ));
    xTest16.Clear();
    xTest16 += "1234567890";
    KELTO_CHECK(( xTest16 == "1234567890" ));
    xTest16 += "123456";
    KELTO_CHECK(( xTest16 == "123456789012345" ));
    xTest16 = "operator+";
    Kelto_StringBuffer<16> xTest16b = xTest16 + "char*";
    KELTO_CHECK(( xTest16b == "operator+char*" ));

    // Up to and including the last '.' of the buffer's own text.
    Kelto_StringBuffer<256> xTest2("AustraliaShort.guff");
    KELTO_CHECK(( xTest2.CompareIgnoringExtension( "australiaShort.notguff" ) == 0 ));
    KELTO_CHECK(( xTest2.EqualsIgnoringExtension( "australiaShort.notguff" ) == true ));
    KELTO_CHECK(( xTest2.LessThanIgnoringExtension( "australiaShorz.notguff" ) == true ));
    KELTO_CHECK(( xTest2.GreaterThanIgnoringExtension( "AustraliaShora.notguff" ) == true ));
    KELTO_CHECK(( xTest2.EqualsIgnoringExtension( "AustraliaShort" ) == false ));
    KELTO_CHECK(( xTest2.EqualsIgnoringExtension( "australiaShort", false ) == false ));
    KELTO_CHECK(( xTest2.Compare( "australiashort" ) != 0 ));
    KELTO_CHECK(( xTest2.Compare( "australiashort.guff" ) == 0 ));
    KELTO_CHECK(( xTest2.Compare( "AustraliaShort", false ) != 0 ));
    KELTO_CHECK(( xTest2.Compare( "AustraliaShort.guff", false ) == 0 ));
    KELTO_CHECK(( xTest2 < "AustraliaShort.gufz" ));
    KELTO_CHECK(( xTest2 > "AustraliaShort.gufa" ));
    KELTO_CHECK(( xTest2 == "AustraliaShort.guff" ));
    KELTO_CHECK(( xTest2 != "Quib.guff" ));

    Kelto_StringBuffer<2048> xTest3("AustraliaLong");
    int iPlace = -1;
    KELTO_CHECK(( xTest3.StartsWith( "aus" ) == true ));
    KELTO_CHECK(( xTest3.StartsWith( "aus", false ) == false ));
    KELTO_CHECK(( xTest3.StartsWith( "Aus", false ) == true ));
    KELTO_CHECK(( xTest3.EndsWith( "long" ) == true ));
    KELTO_CHECK(( xTest3.EndsWith( "long", false ) == false ));
    KELTO_CHECK(( xTest3.EndsWith( "Long", false ) == true ));
    KELTO_CHECK(( xTest3.Contains( "liaL" ) == true ));
    KELTO_CHECK(( xTest3.Contains( "alon" ) == false ));
    KELTO_CHECK(( xTest3.Contains( "tral", &iPlace ) == true ));
    KELTO_CHECK(( iPlace == 3 ));
    xTest3.ToLower();
    KELTO_CHECK(( xTest3.Compare( "australialong", false ) == 0 ));
    xTest3.ToUpper();
    KELTO_CHECK(( xTest3.Compare( "AUSTRALIALONG", false ) == 0 ));

    Kelto_StringBuffer<256> xFullname("c:/test/him/her/quib.klt");
    Kelto_StringBuffer<256> xPath, xFilename, xExtension;
    xFullname.SplitPath(&xPath, &xFilename, &xExtension);
    KELTO_CHECK(( xPath == "c:/test/him/her" ));
    KELTO_CHECK(( xFilename == "quib" ));
    KELTO_CHECK(( xExtension == "klt" ));
    xPath.Clear();
    xFilename.Clear();
    xExtension.Clear();
    xFullname.SplitPath(NULL, &xFilename, &xExtension);
    KELTO_CHECK(( xFilename == "quib" ));
    KELTO_CHECK(( xExtension == "klt" ));
    xPath.Clear();
    xFilename.Clear();
    xExtension.Clear();
    xFullname.SplitPath(NULL, NULL, &xExtension);
    KELTO_CHECK(( xExtension == "klt" ));
    xPath.Clear();
    xFilename.Clear();
    xExtension.Clear();
    xFullname.SplitPath(&xPath, NULL, NULL);
    KELTO_CHECK(( xPath == "c:/test/him/her" ));

    xFullname.Truncate(4);
    KELTO_CHECK(( xFullname.GetLength() == 4 ));
    xFullname.Truncate(xFullname.GetMaxLength() + 10);
    KELTO_CHECK(( xFullname.GetLength() == 4 ));
    xFullname.Truncate(static_cast<u32>(-10));
    KELTO_CHECK(( xFullname.GetLength() == 4 ));
    xFullname = "c:/test/him/her/quib.klt";
    xFullname.ReplaceCharacter('/', '\\');
    KELTO_CHECK(( xFullname == "c:\\test\\him\\her\\quib.klt" ));

    Kelto_StringBuffer<16> xString16;
    xString16 = "Start End Here Goes\t\t\t\t\t\t\t";
    xString16.Trim(3);
    KELTO_CHECK(( xString16 == "Start End Here" ));
    xString16 = "\t\t\t\t\t\t Start End Here Goes\t\t\t\t\t\t\t";
    xString16.Trim(3);
    KELTO_CHECK(( xString16 == "Start En" ));
    xString16.Assign("Help me");
    KELTO_CHECK(( xString16 == "Help me" ));
    xString16.Assign("Help me", 4);
    KELTO_CHECK(( xString16 == "Help" ));
    xString16 += " me";
    KELTO_CHECK(( xString16 == "Help me" ));
    xString16 += 'J';
    KELTO_CHECK(( xString16 == "Help meJ" ));

    bool bValue = false;
    float fValue = 0.0f;
    int iValue = 0;
    xString16 = "true";
    KELTO_CHECK(( xString16.GetBoolValue( &bValue ) == true && bValue == true ));
    xString16 = "0";
    KELTO_CHECK(( xString16.GetBoolValue( &bValue ) == true && bValue == false ));
    xString16 = "quib";
    KELTO_CHECK(( xString16.GetBoolValue( &bValue ) == false ));
    xString16 = "666.0f";
    KELTO_CHECK(( xString16.GetFloatValue( &fValue ) == true && fValue == 666.0f ));
    xString16 = "12345";
    KELTO_CHECK(( xString16.GetIntValue( &iValue ) == true && iValue == 12345 ));
    xString16 = "0xDEADBEAF";
    KELTO_CHECK(( xString16.GetIntValue( &iValue ) == true && iValue == (int)0xDEADBEAF ));
    xString16 = "DEADBEAF";
    KELTO_CHECK(( xString16.GetIntValue( &iValue, true ) == true && iValue == (int)0xDEADBEAF ));

    KELTO_CHECK(( xString16.FindChar( 'E' ) == 1 ));
    KELTO_CHECK(( xString16.ReverseFindChar( 'E' ) == 5 ));
    KELTO_CHECK(( xString16.FindChar( 'D' ) == 0 ));
    KELTO_CHECK(( xString16.ReverseFindChar( 'F' ) == 7 ));
    KELTO_CHECK(( xString16.FindChar( 'Z' ) == -1 ));
    KELTO_CHECK(( xString16.ReverseFindChar( 'Z' ) == -1 ));
    xString16.Clear();
    KELTO_CHECK(( xString16.FindChar( 'D' ) == -1 ));
    KELTO_CHECK(( xString16.ReverseFindChar( 'F' ) == -1 ));

    xString16.Format("%s=%d", "j", 10);
    KELTO_CHECK(( xString16 == "j=10" ));
    xString16.AppendFormat(" Yusk=15");
    KELTO_CHECK(( xString16 == "j=10 Yusk=15" ));
    xString16.AppendFormat(" Pelto=6");
    KELTO_CHECK(( xString16 == "j=10 Yusk=15 Pe" ));

    // The text and its terminator, 28 bytes: no padding.
    const Kelto_StringBuffer<256> xStreamed("Zog's Streaming Masterclass");
    Kelto_Chunk_Memory_Stream xStream(256, true);
    xStreamed.WriteToChunkStream(xStream);
    KELTO_CHECK(( xStream.GetPosition() == 28 ));
    xStream.SetPosition(0);
    Kelto_String xString;
    xStream.ReadStringObject(&xString);
    KELTO_CHECK(( xString == "Zog's Streaming Masterclass" ));
    xStream.SetPosition(0);
    Kelto_StringBuffer<256> xStringBuffer2;
    xStringBuffer2.ReadFromChunkStream(xStream);
    KELTO_CHECK(( xStringBuffer2 == "Zog's Streaming Masterclass" ));
}
