// GDI's outline metrics derived from a font's own tables, and standalone sfnt assembly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/OruFontServices.h"

// The raw tables the metrics come from; an absent table is empty.
struct TOruSfntMetricTables
{
    std::string Head;
    std::string Hhea;
    std::string Os2;
    std::string Post;
    std::string Cmap;
};

// Metrics at an em of 1000 units the way GDI derives them; false without a usable "head"
// or "hhea" (a damaged table fails the same way, it never reads outside its bytes).
bool OruDeriveOutlineMetrics(const TOruSfntMetricTables& tables, TOruOutlineMetrics& metrics);

// Font units to em/1000, nearest with halves away from zero as GDI scales.
int32_t OruScaleToEm1000(int32_t value, uint32_t unitsPerEm);

struct TOruSfntTableData
{
    uint32_t Tag = 0;
    std::string Bytes;
};

// A standalone sfnt file of the given tables: offset table, directory sorted by tag, each
// table padded to 4 bytes, checksums computed. Used to hand a member of a collection over as a file of its own.
std::string OruBuildSfnt(uint32_t version, std::vector<TOruSfntTableData> tables);
