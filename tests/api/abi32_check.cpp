// Compiled with -m32 -fsyntax-only: the host records keep their 32-bit offsets.
#include <cstddef>

#include "Quov200A.h"

// Fixes the layout of four host records at compile time: a listed field that moves stops the
// compile, and nothing has to be run. The pointer size is tested first because records here hold
// pointers, and fields behind an eight-byte pointer would shift. When a record changes, the host's
// own copy of the layout has to change with it.
static_assert(sizeof(void*) == 4, "compile this check for a 32-bit target");

static_assert(offsetof(TOruActionParams, Left) == 0, "TOruActionParams");
static_assert(offsetof(TOruActionParams, Top) == 4, "TOruActionParams");
static_assert(offsetof(TOruActionParams, X) == 8, "TOruActionParams");
static_assert(offsetof(TOruActionParams, Y) == 12, "TOruActionParams");
static_assert(offsetof(TOruActionParams, Width) == 16, "TOruActionParams");
static_assert(offsetof(TOruActionParams, Height) == 20, "TOruActionParams");
// Kind and BitmapInfo both start at 24, and Extra and Bits both at 28, so they share storage:
// writing one of a pair overwrites the other.
static_assert(offsetof(TOruActionParams, Kind) == 24, "TOruActionParams");
static_assert(offsetof(TOruActionParams, BitmapInfo) == 24, "TOruActionParams");
static_assert(offsetof(TOruActionParams, Extra) == 28, "TOruActionParams");
static_assert(offsetof(TOruActionParams, Bits) == 28, "TOruActionParams");
static_assert(offsetof(TOruActionParams, Name) == 32, "TOruActionParams");
// Name, Image and Field overlay one another from 32 on. Offsets of nested members count from the
// start of the whole record, so Image.Length at 36 and Field.ToolTip at 36 are the same bytes.
static_assert(offsetof(TOruActionParams, Image.Data) == 32, "TOruActionParams");
static_assert(offsetof(TOruActionParams, Image.Length) == 36, "TOruActionParams");
static_assert(offsetof(TOruActionParams, Image.DataKind) == 40, "TOruActionParams");
static_assert(offsetof(TOruActionParams, Image.Width) == 44, "TOruActionParams");
static_assert(offsetof(TOruActionParams, Image.Height) == 48, "TOruActionParams");
static_assert(offsetof(TOruActionParams, Field.ToolTip) == 36, "TOruActionParams");
static_assert(offsetof(TOruActionParams, Field.Value) == 40, "TOruActionParams");
// The overlaid part takes 256 bytes, 32 + 256 = 288, whichever of its forms is in use; a larger
// form would push Target and all later fields down.
static_assert(offsetof(TOruActionParams, Target) == 288, "TOruActionParams");
static_assert(offsetof(TOruActionParams, OutlineMode) == 544, "TOruActionParams");
static_assert(offsetof(TOruActionParams, OutlineLevel) == 548, "TOruActionParams");
static_assert(offsetof(TOruActionParams, TextFlags) == 552, "TOruActionParams");
static_assert(offsetof(TOruActionParams, TextPtr) == 560, "TOruActionParams");
// TextPtr at 560 plus a four-byte pointer ends at 564, so the record has no padding at its end.
static_assert(sizeof(TOruActionParams) == 564, "TOruActionParams");

static_assert(offsetof(TOruPageRecord, PageWidth) == 0, "TOruPageRecord");
static_assert(offsetof(TOruPageRecord, PageHeight) == 4, "TOruPageRecord");
static_assert(offsetof(TOruPageRecord, XRes) == 8, "TOruPageRecord");
static_assert(offsetof(TOruPageRecord, YRes) == 12, "TOruPageRecord");
static_assert(offsetof(TOruPageRecord, Flags) == 16, "TOruPageRecord");
static_assert(offsetof(TOruPageRecord, TextColorOverride) == 20, "TOruPageRecord");
static_assert(offsetof(TOruPageRecord, XOrigin) == 24, "TOruPageRecord");
static_assert(offsetof(TOruPageRecord, Reserved) == 28, "TOruPageRecord");
static_assert(offsetof(TOruPageRecord, Thumbnails) == 32, "TOruPageRecord");

static_assert(offsetof(TOruDrawCommand, StyleFlags) == 16, "TOruDrawCommand");
static_assert(offsetof(TOruDrawCommand, FontSize) == 20, "TOruDrawCommand");
static_assert(offsetof(TOruDrawCommand, Command) == 36, "TOruDrawCommand");
// An odd offset shows that the record is packed. With default alignment a four-byte field such as
// ImageNumber could not start at 85 but would move to 88, so code must not bind ordinary
// references or pointers to these fields.
static_assert(offsetof(TOruDrawCommand, LineWidth) == 49, "TOruDrawCommand");
static_assert(offsetof(TOruDrawCommand, BitmapHandle) == 81, "TOruDrawCommand");
static_assert(offsetof(TOruDrawCommand, ImageNumber) == 85, "TOruDrawCommand");
static_assert(offsetof(TOruDrawCommand, UseTextColorOverride) == 106, "TOruDrawCommand");
static_assert(offsetof(TOruDrawCommand, Baseline) == 109, "TOruDrawCommand");
static_assert(offsetof(TOruDrawCommand, TextColor) == 113, "TOruDrawCommand");
static_assert(offsetof(TOruDrawCommand, BackColor) == 117, "TOruDrawCommand");
static_assert(offsetof(TOruDrawCommand, ExtraFlags) == 121, "TOruDrawCommand");
static_assert(offsetof(TOruDrawCommand, FontName) == 129, "TOruDrawCommand");
static_assert(offsetof(TOruDrawCommand, ExtraKind) == 259, "TOruDrawCommand");
// ExtraData is a pointer: four bytes take ExtraSize from 263 to 267, while eight would put it at
// 271, where Charset belongs.
static_assert(offsetof(TOruDrawCommand, ExtraData) == 263, "TOruDrawCommand");
static_assert(offsetof(TOruDrawCommand, ExtraSize) == 267, "TOruDrawCommand");
static_assert(offsetof(TOruDrawCommand, Charset) == 271, "TOruDrawCommand");

static_assert(offsetof(TOruImportRecord, Size) == 0, "TOruImportRecord");
static_assert(offsetof(TOruImportRecord, PageNumber) == 4, "TOruImportRecord");
static_assert(offsetof(TOruImportRecord, Abort) == 8, "TOruImportRecord");
static_assert(offsetof(TOruImportRecord, File) == 12, "TOruImportRecord");
static_assert(offsetof(TOruImportRecord, One) == 16, "TOruImportRecord");
static_assert(offsetof(TOruImportRecord, PageWidth) == 28, "TOruImportRecord");
static_assert(offsetof(TOruImportRecord, PageHeight) == 32, "TOruImportRecord");
// Content is a pointer as well, and the size below also covers the bytes behind it, up to 92.
static_assert(offsetof(TOruImportRecord, Content) == 44, "TOruImportRecord");
static_assert(sizeof(TOruImportRecord) == 92, "TOruImportRecord");
