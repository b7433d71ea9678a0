// Mirror of the graphics and text state already written at one "q" level of the content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emf/OruClipRegion.h"
#include "emf/OruDCStack.h"

struct TOruWrittenState
{
    uint32_t FFillColor = 0;
    int32_t FFillPattern = 0;           // the pattern last made the fill colour (1-based), 0: FFillColor
    int32_t FFontWeight = 0;
    uint8_t FFontItalic = 0;
    uint8_t FFontCharset = 0;
    float FFontSize = 0;
    char FFontName[128] = "Arial";
    int32_t FCompositeFont = 0;         // the composite font in force, 0 when an 8-bit one is
    uint8_t FSubscript = 0, FSuperscript = 0;
    uint32_t FStrokeColor = 0;
    long double FLineWidth = 0;
    uint8_t FDashStyle = 0;
    std::string FDashText = "[] 0 d ";  // the dash operator last written
    int32_t FLineJoin = 0;              // PDF's own defaults until written
    float FMiterLimit = 10;
    uint8_t FBlend = 0;                 // TOruBlend of the graphics state in force
    float FCharSpacing = 0, FWordSpacing = 0, FHorzScale = 0;
    TOruMatrix FMatrix;
    bool FStrokeDirty = true, FFillDirty = true, FTextDirty = true;
    std::vector<TOruClipPieceRef> FClipPieces;   // the clip in force at this level, piece by piece
};
