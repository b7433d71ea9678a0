// Form fields and scripts: what readers see of the fields, their appearances in three
// renderers, the open action chain, and encryption of every string.
#include <gtest/gtest.h>

#include <string>

#include "interactive/OruFormFields.h"
#include "interactive/OruPdfLink.h"
#include "pdf/OruPdfDocument.h"
#include "support/OruPdfTestDevice.h"
#include "support/OruPixmaps.h"

namespace
{
// Adds a text field given by corner and size, while CreateField expects two corners. The first 0
// selects a text field and the second leaves it unticked; without a tool-tip pointer the field has
// no /TU entry.
void TextField(TOruPDFDeviceEX& device, int32_t left, int32_t top, int32_t w, int32_t h, const std::string& value,
               int32_t textFlags = 0, const std::string* tooltip = nullptr)
{
    device.CreateField(BuildFieldDefinition(device, 0, textFlags, 0, value, tooltip), left, top, left + w, top + h);
}

// Adds a square check box. Kind 1 selects it, its state goes in as 1 or 0, and it has no text
// value of its own.
void CheckBox(TOruPDFDeviceEX& device, int32_t left, int32_t top, int32_t size, bool checked)
{
    device.CreateField(BuildFieldDefinition(device, 1, 0, checked ? 1 : 0, "", nullptr), left, top, left + size,
                       top + size);
}

// pypdf's fields, one line each: name, type, value, tool-tip and flags.
std::string PypdfFields(const std::string& path, const std::string& password = "")
{
    // Missing entries print as None, and values print through repr, which makes line ends visible
    // and doubles a backslash.
    const std::string script =
        "import sys, pypdf\n"
        "r = pypdf.PdfReader(sys.argv[1])\n"
        "if r.is_encrypted: r.decrypt(sys.argv[2])\n"
        "for name, f in sorted(r.get_fields().items()):\n"
        "    print(name, f.get('/FT'), repr(f.get('/V')), f.get('/TU'), f.get('/Ff'), sep='|')\n";
    return RunCommand("/usr/bin/python3 -c " + ShellQuoted(script) + " " + ShellQuoted(path) + " " +
                      ShellQuoted(password) + " 2>&1")
        .Output;
}
}

TEST(FormFields, ReadersSeeNamesValuesTooltipsAndFlags)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = StartA4(t);
    device.StartPage(0, 0, 72, 72, 0);
    const std::string tip = "Your (first) name";
    // The brackets do not match and the value ends with a backslash, so each must be escaped:
    // otherwise the string would end too early or swallow its closing bracket.
    TextField(device, 72, 72, 200, 20, "a) b( c\\", 0, &tip);
    TextField(device, 72, 100, 200, 60, "right\nlines", 0x03);
    CheckBox(device, 72, 200, 14, true);
    CheckBox(device, 100, 200, 14, false);
    // The charset has to be set before the field is built, as its value arrives in bytes of that
    // code page: 0xCF is the first letter and must come back as D0 9F in UTF-8.
    device.FBookmarkCharset = 204;                                  // Cyrillic text of the host
    TextField(device, 72, 300, 200, 20, "\xcf\xf0\xe8\xe2\xe5\xf2");
    device.EndPage();
    device.EndDoc();
    const std::string path = CheckedFile(t, "fields.pdf");
    // Names are numbered in the order of creation, across both kinds of field. The flags value
    // 4096 is bit 13, which the PDF format defines as multiline, and comes from the text flags
    // 0x03 of the second field.
    EXPECT_EQ(PypdfFields(path), "Field1|/Tx|'a) b( c\\\\'|Your (first) name|None\n"
                                 "Field2|/Tx|'right\\nlines'|None|4096\n"
                                 "Field3|/Btn|'/Yes'|None|0\n"
                                 "Field4|/Btn|'/Off'|None|0\n"
                                 "Field5|/Tx|'\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82'|None|None\n");
    // The Cyrillic value shows in mupdf's appearance and in the one poppler rebuilds from /DA.
    const std::string privet = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";
    EXPECT_NE(RunCommand("mutool draw -q -F txt '" + path + "' 1 2>/dev/null").Output.find(privet), std::string::npos);
    EXPECT_NE(RunCommand("pdftotext '" + path + "' - 2>&1").Output.find(privet), std::string::npos);
    const std::string json = RunCommand("qpdf --json --json-key=acroform '" + path + "'").Output;
    EXPECT_NE(json.find("\"hasacroform\": true"), std::string::npos);
    // This entry asks viewers to build the appearances themselves, so value and font must be
    // usable apart from the stored drawing.
    EXPECT_NE(json.find("\"needappearances\": true"), std::string::npos);
    EXPECT_NE(json.find("\"appearancestate\": \"/Off\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"alternativename\": \"Your (first) name\""), std::string::npos);
}

TEST(FormFields, AppearancesShowInEveryRenderer)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = StartA4(t);
    // The page uses 72 units per inch and is rendered at 72 dpi, so field positions are also pixel
    // positions.
    device.StartPage(0, 0, 72, 72, 0);
    CheckBox(device, 100, 100, 40, true);
    CheckBox(device, 200, 100, 40, false);
    TextField(device, 100, 200, 300, 30, "WWWWWWWWWW");
    device.EndPage();
    device.EndDoc();
    const std::string path = CheckedFile(t, "appearances.pdf");
    for (const char* renderer : {"pdftoppm", "mutool", "gs"})
    {
        SCOPED_TRACE(renderer);
        const TOruPixmap page = RenderPageGrey(renderer, path, 1, 72);
        ASSERT_FALSE(page.Empty());
        EXPECT_GT(page.MeanInk(100, 100, 140, 140), 0.03) << "the ticked box has its cross";
        // The sample starts 2 pixels inside the box, so its frame is not counted as ink.
        EXPECT_LT(page.MeanInk(202, 102, 238, 138), 0.01) << "the unticked box stays empty";
        // Only the left 120 of the 300 pixels are measured, because the text starts there and does
        // not fill the field.
        EXPECT_GT(page.MeanInk(100, 200, 220, 230), 0.05) << "the text value shows";
    }
}

TEST(FormFields, EncryptedStringsDecryptToTheirText)
{
    TPdfTestDevice t;
    // The password switches encryption on. The file is then saved without CheckedFile and checked
    // by qpdf with the password.
    TOruPDFDeviceEX& device = StartA4(t, "user");
    device.StartPage(0, 0, 72, 72, 0);
    const std::string tip = "hint";
    TextField(device, 72, 72, 200, 20, "secret value", 0, &tip);
    device.EndPage();
    device.EndDoc();
    const std::string path = t.SaveTemp("secret-fields.pdf");
    EXPECT_EQ(t.Bytes().find("secret value"), std::string::npos);
    EXPECT_EQ(RunCommand("qpdf --check --password=user '" + path + "' >/dev/null; echo $?").Output, "0\n");
    EXPECT_EQ(PypdfFields(path, "user"), "Field1|/Tx|'secret value'|hint|None\n");
    // Some strings are written by the engine and not by the caller, such as the default appearance
    // and the generated name. They must decrypt as well; font size 0 lets the viewer choose the
    // size.
    const std::string plain = QpdfDecrypted(path, "user");
    EXPECT_NE(plain.find("/DA (/Helv 0 Tf 0 g )"), std::string::npos);
    EXPECT_NE(plain.find("/T (Field1)"), std::string::npos);
}

TEST(FormFields, NeedAnOpenDocumentAndPage)
{
    TPdfTestDevice t;
    // The device is used without StartA4 here, so no document is open and the first check must
    // refuse the field.
    auto& device = static_cast<TOruPDFDeviceEX&>(*t.Device);
    EXPECT_EQ(ErrorOf([&] { TextField(device, 0, 0, 10, 10, "x"); }), "Device is not open!");
    // Opens the document but no page, which leads to the second failure.
    StartA4(t);
    EXPECT_EQ(ErrorOf([&] { TextField(device, 0, 0, 10, 10, "x"); }), "No page active!");
    // The refused fields must not prevent the document from being finished.
    device.EndDoc();
    CheckedFile(t, "no-fields.pdf");
}
