// Font files and font descriptors: one file stream per font name, shared by its charsets.
#include "fonts/OruFontStream.h"

#include "common/OruNumbers.h"
#include "common/OruText.h"
#include "pdf/OruPdfDevice.h"
#include "platform/OruFontServices.h"

const TOruCJKFont& OruCJKFont(uint8_t kind)
{
    static const TOruCJKFont kFonts[] = {
        {"HeiseiMin-W3", "90msp-RKSJ-H", "Japan1", 2, 128},
        {"HYSMyeongJo-Medium", "KSCms-UHC-H", "Korea1", 1, 129},
        {"AdobeSongStd-Light-Acro", "GBK-EUC-H", "GB1", 2, 134},
        {"AdobeMingStd-Light-Acro", "ETenms-B5-H", "CNS1", 0, 136},
    };
    return kFonts[(kind >= 1 && kind <= 4) ? kind - 1 : 0];
}

void TOruPDFFontStream::MarkCode(int32_t code, bool useByteMap)
{
    if (FReader)
        FReader->MarkCode(code, useByteMap);
}

void TOruPDFFontStream::WriteStream()
{
    // A stream is written when a descriptor written refers to it, so no reference points to a
    // missing object and no file is written that no font uses. A file that was never read has
    // nothing to write and nothing refers to it.
    if (!FNumbered || FFontFile.empty())
        return;
    FData.clear();
    const bool byGlyphNumber = FDescriptor && FDescriptor->FReadByGlyph;
    if (!FReader || FWholeFile || !OruSubsetTrueType(FFontFile, FData, FReader->FUsed, byGlyphNumber))
        FData = FFontFile;
    FLength1 = static_cast<int32_t>(FData.size());
    TOruPDFStream::WriteStream();
}

TOruFontDescriptor::~TOruFontDescriptor() = default;

std::string TOruFontDescriptor::BaseFontName() const
{
    if (FEmbedded && !FWholeFile && FFontStream)
        return "KORVAN+" + FFontName;
    return FFontName;
}

std::string TOruFontDescriptor::GetAsString()
{
    // A subset of blanks only draws nothing: the file stays out of the font. Glyph numbers
    // mean nothing without the file, so a composite font keeps it, if only for glyph 0.
    if (Device && Device->FSettings.FontEmbedding == 5 && FEmbedded && !FWholeFile && !FReadByGlyph && FFontStream &&
        FFontStream->FReader && !FFontStream->FReader->FHasVisibleChars)
        FEmbedded = false;
    std::string text = "/Type/FontDescriptor\n/FontName/" + BaseFontName() + "\n" +
                       "/Ascent " + IntToStr(FAscent) + "\n" +
                       "/CapHeight " + IntToStr(FCapHeight) + "\n" +
                       "/Descent " + IntToStr(FDescent) + "\n" +
                       "/Flags " + IntToStr(FFlags) + "\n" +
                       "/FontBBox [" + IntToStr(FBBox[0]) + " " + IntToStr(FBBox[3]) + " " + IntToStr(FBBox[2]) +
                       " " + IntToStr(FBBox[1]) + "]" + "\n" +
                       // The platform gives tenths of a degree; the PDF key takes degrees.
                       "/ItalicAngle " + IntToStr(RoundEven(FItalicAngle / 10.0)) + "\n" +
                       "/StemV " + IntToStr(FStemV) + "\n" +
                       "/AvgWidth " + IntToStr(FAvgWidth) + "\n" +
                       "/Leading " + IntToStr(FLeading) + "\n" +
                       "/MaxWidth " + IntToStr(FMaxWidth) + "\n" +
                       "/XHeight " + IntToStr(FXHeight);
    // A predefined CJK font carries no file. The stream it found may serve other fonts of the
    // face that already refer to it, so it is left as it is.
    if (FCJKKind != 0)
        FEmbedded = false;
    else if (FEmbedded && FFontStream && FFontStream->FEmbed && !FFontStream->FFontFile.empty())
        text += "\n/FontFile2 " + FFontStream->GetReference();
    return text;
}

void TOruFontDescriptor::SetupCID(uint8_t kind, const std::string& suffix, int32_t charset)
{
    if (kind == 0 || FCJKKind != 0)
        return;
    FCJKKind = kind;
    FCJKCharset = charset;
    FFontName = OruCJKFont(kind).BaseFont + suffix;
    FSystemInfo = std::make_unique<TOruPDFName>(Device);
    FDescendant = std::make_unique<TOruPDFName>(Device);
}

void TOruFontDescriptor::DescribeCIDFont()
{
    // Numbered only now, so a font that is never shown leaves no object behind.
    const TOruCJKFont& cjk = OruCJKFont(FCJKKind);
    FSystemInfo->FName = "Registry " + HexString(FSystemInfo->EncryptText("Adobe")) + " /Ordering " +
                         HexString(FSystemInfo->EncryptText(cjk.Ordering)) + " /Supplement " +
                         IntToStr(cjk.Supplement);
    FDescendant->FName = "Type/Font\n/Subtype/CIDFontType2\n/BaseFont/" + FFontName + "\n" + "/WinCharSet " +
                         IntToStr(FCJKCharset) + "\n" + "/CIDSystemInfo " + FSystemInfo->GetReference() + "\n" +
                         "/FontDescriptor " + GetReference() + " ";
}

bool TOruFontDescriptor::AcquireFontStream(bool embedded, TOruRealisedFont& face)
{
    const std::string key = UpperAscii(TrimControls(FFontName));
    TOruPDFFontStream* found = nullptr;
    for (const auto& stream : Device->FFontStreams)
    {
        auto* fontStream = dynamic_cast<TOruPDFFontStream*>(stream.get());
        if (fontStream && !fontStream->FKey.empty() && fontStream->FKey == key)
            found = fontStream;             // the last match wins
    }
    if (found)
    {
        if (embedded)
            found->FEmbed = true;
        FFontStream = found;
        return true;
    }
    auto created = std::make_unique<TOruPDFFontStream>(Device);
    TOruPDFFontStream& stream = *created;
    Device->FFontStreams.push_back(std::move(created));
    stream.FEmbed = embedded;
    stream.FWholeFile = FWholeFile;
    stream.FDescriptor = this;
    FFontStream = &stream;
    if (!embedded)
        return true;
    if (face.FontDataSize() == 0)
        return false;
    if (Device->FSettings.ReportFontEmbedding)
        Device->HostMessage(10, FFontName);
    stream.FFontFile = face.FontData();
    if (stream.FFontFile.empty())
        return false;
    stream.FReader = TOru_TTF_CMAP::Load(stream.FFontFile);
    stream.FKey = key;
    return true;
}
