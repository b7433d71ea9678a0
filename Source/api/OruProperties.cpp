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
    case 1: info.Author = value; return true;
    case 2: info.Date = value; return true;
    case 3: info.ModDate = value; return true;
    case 4: info.Producer = value; return true;
    case 5: info.Title = value; return true;
    case 6: info.Subject = value; return true;
    case 7: info.Keywords = value; return true;
    case 9: device.FNeverEmbedFonts = CommaTextToList(value); return true;
    case 10: device.FOwnerPassword = value; return true;
    case 11: device.FUserPassword = value; return true;
    case 12: device.FMergeFile = value; return true;
    case 13: device.FEmbedOnlyFonts = CommaTextToList(value); return true;
    case 14: device.FReservedTextA = value; return true;
    case 15: device.FReservedTextB = value; return true;
    case 16: info.OtherInfoTexts = value; return true;
    default: return false;
    }
}

bool OruSetIntegerProperty(TOruEngineHandle& handle, int32_t id, int32_t value)
{
    TOruPDFDeviceEX& device = *handle.Device;
    const auto low = static_cast<uint8_t>(value & 0xFF);
    switch (id)
    {
    case 1: device.FAsciiArmour = low; return true;
    case 2:
    case 13: device.FCompression = low; return true;
    case 3: device.FPageMode = low; return true;
    case 4: device.FFontEmbedding = low; return true;
    case 5:
        if (value != 0)
            device.FCompression = 3;
        return true;
    case 6: device.FNoJpegPassThrough = value != 0; return true;
    case 7: device.FSecurityFlags = low; return true;
    case 8: device.FMergeMode = value; return true;
    case 9: device.FReadOnly = value; return true;
    case 10: handle.HostUnit = value; return true;
    case 11:
        device.FThumbnailMono = value != 0;
        if (device.FThumbnailBitmap)
            device.FThumbnailBitmap->SetMonochrome(value != 0);
        return true;
    case 12:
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
    case 14: device.FOpenAction = low; return true;
    case 15: device.FKeyLength = low; return true;
    case 21: device.FReportFontEmbedding = value != 0; return true;
    case 22: device.FTextHorzScale = static_cast<float>(value) / 100.0f; return true;
    case 24: device.FBookmarkCharset = value; return true;
    case 25: device.FThumbnails = value != 0; return true;
    case 26: device.FDrawOptions = static_cast<uint16_t>(value & 0xFFFF); return true;
    case 27: device.FAutoLinks = low; device.FTextLinks = low; return true;
    default: return false;
    }
}
