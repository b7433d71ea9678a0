// A platform with a fixed clock and a fixed document identifier, for repeatable files.
#include "support/OruFakePlatform.h"

TFakePlatform::TFakePlatform()
    : FPlatform{OruLinuxPlatform().Fonts, OruLinuxPlatform().CodePages, OruLinuxPlatform().Bidi, Clock, Ids,
                OruLinuxPlatform().Shaper}
{
}
