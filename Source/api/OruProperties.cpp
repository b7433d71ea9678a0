// The property setters: string and integer properties stored in the device or the handle.
#include "api/OruT2PDFDLL.h"
#include "common/OruCommaText.h"
#include "images/OruThumbnail.h"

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
    case ORUPDF_SPROP_NEVEREMBED: device.FNeverEmbedFonts = CommaTextToList(value); return true;
    case ORUPDF_SPROP_OWNERPASSWORD: device.FOwnerPassword = value; return true;
    case ORUPDF_SPROP_USERPASSWORD: device.FUserPassword = value; return true;
    case ORUPDF_SPROP_MERGEFILE: device.FMergeFile = value; return true;
    case ORUPDF_SPROP_EMBEDONLY: device.FEmbedOnlyFonts = CommaTextToList(value); return true;
    case ORUPDF_SPROP_RESERVEDA: device.FReservedTextA = value; return true;
    case ORUPDF_SPROP_RESERVEDB: device.FReservedTextB = value; return true;
    case ORUPDF_SPROP_OTHERINFO: info.OtherInfoTexts = value; return true;
    default: return false;
    }
}

bool OruSetIntegerProperty(TOruEngineHandle& handle, int32_t id, int32_t value)
{
    TOruPDFDeviceEX& device = *handle.Device;
    const auto low = static_cast<uint8_t>(value & 0xFF);
    switch (id)
    {
    case ORUPDF_IPROP_ARMOUR: device.FAsciiArmour = low; return true;
    case ORUPDF_IPROP_COMPRESSION:
    case ORUPDF_IPROP_COMPRESSION2: device.FCompression = low; return true;
    case ORUPDF_IPROP_PAGEMODE: device.FPageMode = low; return true;
    case ORUPDF_IPROP_FONTEMBEDDING: device.FFontEmbedding = low; return true;
    case ORUPDF_IPROP_COMPRESSSWITCH:
        if (value != 0)
            device.FCompression = ORUPDF_COMPRESS_FAST;
        return true;
    case ORUPDF_IPROP_NOJPEGPASS: device.FNoJpegPassThrough = value != 0; return true;
    case ORUPDF_IPROP_SECURITY: device.FSecurityFlags = low; return true;
    case ORUPDF_IPROP_MERGEMODE: device.FMergeMode = value; return true;
    case ORUPDF_IPROP_READONLY: device.FReadOnly = value; return true;
    case ORUPDF_IPROP_HOSTUNIT: handle.HostUnit = value; return true;
    case ORUPDF_IPROP_THUMBNAILMONO:
        device.FThumbnailMono = value != 0;
        if (device.FThumbnailBitmap)
            device.FThumbnailBitmap->SetMonochrome(value != 0);
        return true;
    case ORUPDF_IPROP_JPEG:
        if (value == 0)
            device.FJpegCompression = false;
        else
        {
            static const int32_t kQualities[] = {0, 10, 25, 50, 75, 100};
            device.FJpegCompression = true;
            if (value < 0)
                device.FJpegQuality = value == INT32_MIN ? INT32_MAX : -value;
            else if (value <= 5)
                device.FJpegQuality = kQualities[value];
        }
        return true;
    case ORUPDF_IPROP_OPENACTION: device.FOpenAction = low; return true;
    case ORUPDF_IPROP_KEYLENGTH: device.FKeyLength = low; return true;
    case ORUPDF_IPROP_REPORTEMBED: device.FReportFontEmbedding = value != 0; return true;
    case ORUPDF_IPROP_TEXTSCALE: device.FTextHorzScale = static_cast<float>(value) / 100.0f; return true;
    case ORUPDF_IPROP_BOOKMARKCHARSET: device.FBookmarkCharset = value; return true;
    case ORUPDF_IPROP_THUMBNAILS: device.FThumbnails = value != 0; return true;
    case ORUPDF_IPROP_DRAWOPTIONS: device.FDrawOptions = static_cast<uint16_t>(value & 0xFFFF); return true;
    case ORUPDF_IPROP_AUTOLINKS: device.FAutoLinks = low; device.FTextLinks = low; return true;
    default: return false;
    }
}
