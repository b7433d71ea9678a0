// Sample metafiles that ship in samples/ and that the converter's main job uses.
#pragma once

#include <string>

// One page of a short report: headings and body text in two faces, a link, a
// colour chart drawn as a bitmap, and a few shapes.
std::string OruReportSample();
