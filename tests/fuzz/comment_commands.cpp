// Fuzz target: command comments handed to the library's device on an open page, as the
// metafile player hands over the data of each comment record. The first byte: bit 0
// encrypts the document, bit 1 maps with a y axis pointing up (MM_LOMETRIC). The rest is a
// series of comments, each a 16-bit little-endian length and that many bytes.
#include <algorithm>

#include "common/OruByteReader.h"
#include "common/OruError.h"
#include "interactive/OruPDFDevEX.h"
#include "platform/OruPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TOruPDFDeviceEX device(OruLinuxPlatform());
    if ((data[0] & 1) != 0)
    {
        device.FSettings.SecurityFlags = 0x01;
        device.FSettings.UserPassword = "user";
    }
    try
    {
        device.BeginDoc(595, 842, 72, 0);
        device.StartPage(0, 0, 72, 72, 0);
        if ((data[0] & 2) != 0)
            device.SetMapMode(2);
        TOruByteReader input(data + 1, size - 1);
        while (input.Has(2))
        {
            const size_t length = std::min<size_t>(input.U16LE(), input.Remaining());
            const TOruByteReader comment = input.Take(length);
            try
            {
                device.GdiComment(comment);
            }
            catch (const TOruError&)
            {
                // A command that needs what the document lacks fails as it would in playback.
            }
        }
        device.EndDoc();
    }
    catch (const TOruError&)
    {
        // The document cannot be finished; nothing is left to check.
    }
    return 0;
}
