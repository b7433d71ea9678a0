// The property setters: string and integer properties stored in the device or the handle.
#include "api/OruT2PDFDLL.h"
#include "common/OruCommaText.h"
#include "images/OruJpeg.h"
#include "images/OruThumbnail.h"
#include "pdf/OruStandardSecurity.h"

// OruSetIntegerProperty stores the host's security value without translating single bits, so the
// two sets of constants have to agree. If one side is renumbered alone, the build stops here
// instead of giving a document other rights than the host asked for.
static_assert(ORUPDF_SECURITY_ENCRYPT == sfEncrypt && ORUPDF_SECURITY_PRINT == sfAllowPrint &&
                  ORUPDF_SECURITY_CHANGE == sfAllowChange && ORUPDF_SECURITY_COPY == sfAllowCopy &&
                  ORUPDF_SECURITY_ANNOTATE == sfAllowAnnotations && ORUPDF_SECURITY_LOWQUALITY == sfLowQualityPrint,
              "the header's security bits are the engine's");
// The drawing option word is stored untranslated as well, so an option can be renumbered only on
// both sides at once.
static_assert(ORUPDF_DRAW_NOPATCOPY == doNoPatCopy && ORUPDF_DRAW_NOFILLS == doNoFills &&
                  ORUPDF_DRAW_SKIPWHITE == doSkipWhite && ORUPDF_DRAW_GLYPHPLACEMENT == doGlyphPlacement &&
                  ORUPDF_DRAW_NOTEXTCLIP == doNoTextClip && ORUPDF_DRAW_METAFILECLIP == doMetafileClip &&
                  ORUPDF_DRAW_RESETMATRIX == doResetMatrix && ORUPDF_DRAW_NOTEXTFIT == doNoTextFit &&
                  ORUPDF_DRAW_NOBITMAPCROP == doNoBitmapCrop && ORUPDF_DRAW_PDF13 == doPdf13 &&
                  ORUPDF_DRAW_COARSECOORDS == doCoarseCoords && ORUPDF_DRAW_FINECOORDS == doFineCoords &&
                  ORUPDF_DRAW_NOFRAMEFIT == doNoFrameFit,
              "the header's drawing options are the engine's");

// Each case stores the text and does nothing more: the value is not checked, and an empty one
// replaces what was set before. The result says whether the id is known, not whether the value
// makes sense. The handle must already own its device, which is dereferenced before the id is
// looked at.
bool OruSetStringProperty(TOruEngineHandle& handle, int32_t id, const std::string& value)
{
    TOruPDFDeviceEX& device = *handle.Device;
    TOruDeviceInfoBlock& info = device.FInfoBlock;
    switch (id)
    {
    case ORUPDF_SPROP_AUTHOR: info.Author = value; return true;
    case ORUPDF_SPROP_CREATIONDATE: info.Date = value; return true;
    case ORUPDF_SPROP_MODDATE: info.ModDate = value; return true;
    case ORUPDF_SPROP_PRODUCER: info.Producer = value; return true;
    case ORUPDF_SPROP_TITLE: info.Title = value; return true;
    case ORUPDF_SPROP_SUBJECT: info.Subject = value; return true;
    case ORUPDF_SPROP_KEYWORDS: info.Keywords = value; return true;
    // The comma text is a complete list: a second call replaces the fonts of the first and does
    // not add to them.
    case ORUPDF_SPROP_NEVEREMBED: device.FSettings.NeverEmbedFonts = CommaTextToList(value); return true;
    case ORUPDF_SPROP_OWNERPASSWORD: device.FSettings.OwnerPassword = value; return true;
    case ORUPDF_SPROP_USERPASSWORD: device.FSettings.UserPassword = value; return true;
    case ORUPDF_SPROP_MERGEFILE: device.FSettings.MergeFile = value; return true;
    case ORUPDF_SPROP_EMBEDONLY: device.FSettings.EmbedOnlyFonts = CommaTextToList(value); return true;
    case ORUPDF_SPROP_RESERVEDA: device.FSettings.ReservedTextA = value; return true;
    case ORUPDF_SPROP_RESERVEDB: device.FSettings.ReservedTextB = value; return true;
    case ORUPDF_SPROP_OTHERINFO: info.OtherInfoTexts = value; return true;
    case ORUPDF_SPROP_MERGEPASSWORD: device.FSettings.MergePassword = value; return true;
    default: return false;
    }
}

// Three kinds of setting are handled here: byte-sized ones take low, switches turn a nonzero value
// into true, and the rest keep the wider number. Values out of range are not refused.
bool OruSetIntegerProperty(TOruEngineHandle& handle, int32_t id, int32_t value)
{
    TOruPDFDeviceEX& device = *handle.Device;
    // Byte-sized settings wrap: 256 is stored as 0 and -1 as 255.
    const auto low = static_cast<uint8_t>(value & 0xFF);
    switch (id)
    {
    case ORUPDF_IPROP_ARMOUR: device.FSettings.AsciiArmour = low; return true;
    case ORUPDF_IPROP_COMPRESSION:
    case ORUPDF_IPROP_COMPRESSION2: device.FSettings.Compression = low; return true;
    case ORUPDF_IPROP_PAGEMODE: device.FSettings.PageMode = low; return true;
    case ORUPDF_IPROP_FONTEMBEDDING: device.FSettings.FontEmbedding = low; return true;
    // This switch works one way. A nonzero value overwrites the compression mode, while 0 leaves
    // it as it was, so the order of this call and the two ids above matters.
    case ORUPDF_IPROP_COMPRESSSWITCH:
        if (value != 0)
            device.FSettings.Compression = ORUPDF_COMPRESS_FAST;
        return true;
    case ORUPDF_IPROP_NOJPEGPASS: device.FSettings.NoJpegPassThrough = value != 0; return true;
    case ORUPDF_IPROP_SECURITY: device.FSettings.SecurityFlags = low; return true;
    case ORUPDF_IPROP_MERGEMODE: device.FSettings.MergeMode = value; return true;
    case ORUPDF_IPROP_READONLY: device.FSettings.ReadOnly = value; return true;
    case ORUPDF_IPROP_HOSTUNIT: handle.HostUnit = value; return true;
    // The setting is stored whether or not a thumbnail bitmap exists; one that already exists is
    // switched as well, so that the two agree.
    case ORUPDF_IPROP_THUMBNAILMONO:
        device.FSettings.ThumbnailMono = value != 0;
        if (device.FThumbnailBitmap)
            device.FThumbnailBitmap->SetMonochrome(value != 0);
        return true;
    // One integer serves two settings here, the compression and its quality, so a helper works
    // them out.
    case ORUPDF_IPROP_JPEG:
        ApplyJpegSetting(value, device.FSettings.JpegCompression, device.FSettings.JpegQuality);
        return true;
    case ORUPDF_IPROP_OPENACTION: device.FSettings.OpenAction = low; return true;
    case ORUPDF_IPROP_KEYLENGTH: device.FSettings.KeyLength = low; return true;
    case ORUPDF_IPROP_REPORTEMBED: device.FSettings.ReportFontEmbedding = value != 0; return true;
    // The host gives a percentage: 100 becomes a factor of 1.0 and 85 becomes 0.85.
    case ORUPDF_IPROP_TEXTSCALE: device.FTextHorzScale = static_cast<float>(value) / 100.0f; return true;
    case ORUPDF_IPROP_BOOKMARKCHARSET: device.FBookmarkCharset = value; return true;
    case ORUPDF_IPROP_THUMBNAILS: device.FSettings.Thumbnails = value != 0; return true;
    // Bits above the sixteenth are dropped, so 0x10020 is stored as 0x0020.
    case ORUPDF_IPROP_DRAWOPTIONS: device.FSettings.DrawOptions = static_cast<uint16_t>(value & 0xFFFF); return true;
    case ORUPDF_IPROP_AUTOLINKS: device.FSettings.AutoLinks = low; return true;
    default: return false;
    }
}
