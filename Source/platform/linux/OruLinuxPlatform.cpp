// The process-wide Linux platform set.
#include "platform/OruPlatform.h"

#include "platform/OruBidi.h"
#include "platform/OruClock.h"
#include "platform/OruCodePages.h"
#include "platform/OruFontServices.h"
#include "platform/OruIds.h"
#include "platform/OruShaper.h"

TOruPlatform& OruLinuxPlatform()
{
    // Built on first use and kept for the life of the process; the services are
    // stateless or cache only what is safe to share between handles.
    static const std::unique_ptr<TOruFontServices> fonts = OruCreateLinuxFontServices();
    static const std::unique_ptr<TOruCodePages> codePages = OruCreateLinuxCodePages();
    static const std::unique_ptr<TOruBidi> bidi = OruCreateLinuxBidi();
    static const std::unique_ptr<TOruClock> clock = OruCreateLinuxClock();
    static const std::unique_ptr<TOruIds> ids = OruCreateLinuxIds();
    static const std::unique_ptr<TOruShaper> shaper = OruCreateLinuxShaper();
    static TOruPlatform platform{*fonts, *codePages, *bidi, *clock, *ids, *shaper};
    return platform;
}
