// Content device: turns device drawing operations into PDF content operators.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/OruWorkBuffer.h"
#include "emf/OruGenDC.h"

enum TOruContentMode : uint8_t { cmIdle, cmText, cmGraphics };

// PDF blend modes that show raster operations: AND, OR and XOR of colours are exact where one
// side is black or white, and XOR with white inverts.
enum TOruBlend : uint8_t { blNormal, blMultiply, blScreen, blDifference };
constexpr int kBlendCount = 4;
// PDF's name of a blend mode, which also names its graphics state in the resources.
const char* BlendModeName(TOruBlend blend);

// What a fill of a raster operation paints with: the selected brush, its colour inverted, white,
// black, the brush kept by a mask sequence, or that brush through the selected one as a mask.
enum TOruBlitFill : uint8_t { bfBrush, bfInvertedBrush, bfWhite, bfBlack, bfMaskedBrush, bfMaskedThroughBrush };

struct TOruTextRun;

// Text drawn by 16-bit glyph numbers in one composite font: a run of the characters of a text call.
struct TOruGlyphRun
{
    int32_t FontNumber = 0;             // n of the /Fn resource
    int32_t First = 0;                  // first character of the text it draws
    int32_t Length = 0;                 // characters it draws
    std::vector<uint16_t> Glyphs;       // one per character, unless shaped
    std::vector<int32_t> Advances;      // thousandths of the em, one per glyph: how far the pen moves
    // Shaped text, clusters in display order (empty otherwise), one entry per glyph: the first
    // character of its cluster, its width in the font and where shaping draws it from the start
    // of its cluster (thousandths of the em).
    std::vector<int32_t> Clusters;
    std::vector<int32_t> FontWidths;
    std::vector<int32_t> XOffsets, YOffsets;
    // Per glyph: on the first glyph of a cluster that does not copy as its characters through
    // /ToUnicode (several glyphs, or a glyph that stands for other text elsewhere), the
    // characters, which readers are given as ActualText; else empty.
    std::vector<std::u16string> ActualTexts;
};

// For each glyph of a shaped run, the character after the last of its cluster: a cluster
// reaches to the next cluster of the run in the text.
std::vector<int32_t> ClusterEnds(const TOruGlyphRun& run);

class TOruGenericPSDevice : public TOruGenericDevice
{
public:
    ~TOruGenericPSDevice() override;

    // Operations of the device chain that this layer implements.
    void Reset() override;
    void FlushPending() override;
    void PolyBezier(const TOruPoint* points, int32_t count, bool continueFromCurrent) override;
    void Polygon(const TOruPoint* points, int32_t count) override;
    void Polyline(const TOruPoint* points, int32_t count, bool continueFromCurrent, bool beginFigure,
                  bool paint) override;
    void SetPixel(int32_t x, int32_t y, uint32_t color) override;
    void MoveTo(int32_t x, int32_t y, TOruPoint* oldPos) override;
    int32_t SaveDC() override;
    void RestoreDC(int32_t index) override;
    void RestoreGraphicsState() override;
    void SaveGraphicsState() override;
    void BeginGraphics() override;
    void AngleArc(int32_t x, int32_t y, uint32_t radius, float startAngle, float sweepAngle) override;
    void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom, bool fill) override;
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void FillRectColor(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) override;
    void FillRectColorF(uint32_t color, double x, double y, double width, double height) override;
    void RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth,
                   int32_t cornerHeight) override;
    void Arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart, int32_t xEnd,
             int32_t yEnd, bool arcTo) override;
    void Chord(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart,
               int32_t xEnd, int32_t yEnd) override;
    void Pie(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart, int32_t xEnd,
             int32_t yEnd) override;
    void LineTo(int32_t x, int32_t y) override;
    void PolyDraw(const TOruPoint* points, const uint8_t* types, int32_t count) override;
    void BeginPath(int32_t kind) override;
    void PaintPath(bool stroke, bool fill) override;
    void CloseFigure() override;
    void SelectClipPath(int32_t mode) override;
    void SelectClipRects(int32_t mode, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t count,
                         const TOruRect* rects) override;
    void GdiComment(const TOruByteReader& data) override;
    void PatBlt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) override;
    void StretchDIBits(int32_t xDest, int32_t yDest, int32_t cxDest, int32_t cyDest, int32_t xSrc, int32_t ySrc,
                       int32_t cxSrc, int32_t cySrc, const TOruByteReader& bits, const TOruByteReader& bitmapInfo,
                       uint32_t usage, uint32_t rop) override;
    void AlphaBlend(int32_t xDest, int32_t yDest, int32_t cxDest, int32_t cyDest, int32_t xSrc, int32_t ySrc,
                    int32_t cxSrc, int32_t cySrc, const TOruByteReader& bits, const TOruByteReader& bitmapInfo,
                    uint32_t usage, uint8_t constantAlpha, bool sourceAlpha) override;
    void MaskedBlit(const TOruBlit& blit) override;
    void GradientFill(const std::vector<TOruGradientVertex>& vertices, const std::vector<uint32_t>& indices,
                      TOruGradientMode mode) override;
    void SetDIBitsToDevice(int32_t x, int32_t y, int32_t rowsDown, int32_t cx, int32_t cy, int32_t xSrc, int32_t ySrc,
                           const TOruByteReader& bits, const TOruByteReader& bitmapInfo, uint32_t usage) override;
    void ExtTextOut(int32_t x, int32_t y, uint32_t options, const TOruRect* rect, const char16_t* wideText,
                    const char* ansiText, int32_t count, const int32_t* dx) override;
    void OffsetClipRgn(int32_t x, int32_t y) override;
    void PaintRegion(const TOruRegionPaint& paint) override;
    void BeginMaskedBrush() override;
    void EndMaskedBrush() override;

    // Operations this layer introduces, in order.
    // Begins writing page or form content into the data of a content stream.
    virtual void StartOutput(std::string& stream);
    virtual void EndOutput();
    virtual bool CheckOutput();
    virtual void WriteGraphicsState(bool stroke, bool fill, TOruPDFDeviceWorkBuffer* buffer);
    // The text state beside the font, against the written state.
    void WriteTextState(TOruPDFDeviceWorkBuffer& buffer, float fontSize);
    // The rise of sub- and superscripts at a font size.
    static float TextRise(const TOruDCState& d, float fontSize);
    virtual void SelectTextFont(TOruPDFDeviceWorkBuffer* buffer, float fontSize);
    virtual int32_t GetFontAvgWidth();
    virtual long double TextWidthA(const char* text, int32_t length, float size);
    virtual bool IsStandardFont();
    virtual long double TextWidthW(const char16_t* text, int32_t length, float size);
    virtual void GetFontExtents(float size, int32_t& ascent, int32_t& height);
    virtual bool GetCharWidthsA(const char* text, int32_t length, float size, int32_t* widths);
    virtual bool GetCharWidthsW(const char16_t* text, int32_t length, float size, int32_t* widths);
    virtual void UnicodeToFontText(const char16_t* text, int32_t length, std::string& bytes);
    virtual void ExecuteTextCommand(const TOruRect& rect, int32_t code, const std::string& text, bool& handled);
    virtual void ExecuteDataCommand(const TOruRect& rect, int32_t code, const TOruByteReader& data, bool& handled);
    virtual void DrawThumbnailRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color);
    virtual void AddLinkArea(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& target,
                             const std::string* action);
    virtual void RegisterCharsA(const char* text, int32_t length);
    virtual void RegisterCharsW(const char16_t* text, int32_t count);
    // The glyph runs of a UTF-16 text that the current font's 8-bit encoding cannot carry, or of
    // glyph numbers; false when the text goes the 8-bit way. The content device has no fonts.
    virtual bool CompositeGlyphRuns(const char16_t* text, int32_t count, bool glyphNumbers,
                                    std::vector<TOruGlyphRun>& runs);
    // The glyph runs of a text in a script that needs shaping, shaped by the faces that draw its
    // characters and in display order (rightToLeft: the paragraph reads from the right); false
    // when the current font cannot be shaped.
    virtual bool ShapedGlyphRuns(const char16_t* text, int32_t count, bool rightToLeft,
                                 std::vector<TOruGlyphRun>& runs);
    // Underline and strike-out of the current font at a size, in the size's units: distance of
    // the underline below the baseline, of the strike-out above it, and their thickness; false
    // when the font does not say.
    virtual bool GetDecorationMetrics(float size, float& underline, float& strikeout, float& thickness);
    // The text state of composite text, whose glyph runs then select their fonts.
    virtual void SelectCompositeTextState(float fontSize);
    // Writes the font and size of a glyph run unless they are in force; the next 8-bit text
    // selects its font again.
    virtual void SelectCompositeFont(int32_t fontNumber, float size);
    // The tiling pattern that paints the selected hatched or bitmap brush (its number in the
    // resources' /Pattern entries), or 0 to fill with the brush colour.
    virtual int32_t BrushPattern();
    // The shading of the resources' /Shading entries (its number, "/Sh" + number) for a shading
    // dictionary and, for a mesh, its vertex data; the same key gives the same shading. 0 when
    // the device keeps no resources.
    virtual int32_t AddShading(const std::string& key, const std::string& dictionary, std::string meshData);
    // The tiling pattern that paints `color` where the selected brush is dark and nothing
    // elsewhere (the brush as a stencil), or 0 when the brush has no bitmap or hatch.
    virtual int32_t StencilPattern(uint32_t color);
    // The operator that sets a blend mode from the resources, or empty when the output cannot
    // blend (the content device has no resources; output for PDF 1.3 readers does not blend).
    virtual std::string BlendOperator(TOruBlend blend);
    // Sets the blend mode at the current level when it differs from the one written.
    bool WriteBlend(TOruPDFDeviceWorkBuffer& buffer, TOruBlend blend);
    // The operator that sets a blend mode inside a q/Q of its own, empty when it is in force.
    std::string LocalBlend(TOruBlend blend);
    // A colour reference as RGB: palette indices through the selected palette.
    uint32_t ResolvedColor(uint32_t color);

    // Text at a baseline point in the current font, for the direct-drawing interface.
    void TextOutBaseline(int32_t x, int32_t y, const char* text, const TOruRect* rect);
    void TextOutBaselineDx(int32_t x, int32_t y, const char* text, const int32_t* dx, int32_t count,
                           const TOruRect* rect);
    // Opens the text object and writes the text matrix when the text needs its own.
    void BeginText(int32_t& x, int32_t& y);

    // The pieces every drawing operation goes through.
    void WriteTransform();
    void EndText();
    void EndGraphicsMode();
    void PaintNow(bool stroke, bool fill);
    void PaintPendingByMode();
    void WriteStrokeFillState(bool stroke, bool fill);
    bool WritePendingMoveTo();
    void TransformToPage(int32_t x, int32_t y, TOruPoint& p);
    void WritePaintOperator(bool stroke, bool fill, bool clip);
    void WriteStateBeforePath(bool stroke, bool fill);
    // True while a path is being built: the last operator written constructs a path.
    bool PathIsOpen() const;
    // True inside a path bracket, where GDI draws no bitmap, blit, gradient, region or pixel
    // and where PDF allows nothing but the path's construction before its painting: such
    // drawings are left out there.
    bool InPathBracket() const { return FPathDepth > 0; }
    // Brings the clip of the device context into the content at the current level.
    void SyncClip();
    // The clip wanted is the one in force at the current level.
    bool ClipInForce();
    // The page matrix as the content writes it, with the coordinate divisor k it needs.
    TOruMatrix ContentMatrix(int32_t& k);
    // Metafile device units to page points (x' = a·x + e, y' = d·y + f).
    TOruMatrix DeviceToPage() const;
    void LogicalToPage(double x, double y, double& px, double& py);
    // The device rectangle that holds a logical rectangle.
    TOruRect LogicalRectToDevice(int32_t left, int32_t top, int32_t right, int32_t bottom);

    TOruPDFDeviceWorkBuffer& Buffer() { return *FBuffer; }
    // The rectangle of a command comment in page points from the top-left corner: below code
    // 2000 mapped from logical units (top and bottom negated first for a y axis pointing up
    // when yAxisUpNegates), from 2000 on as stored.
    TOruRect CommandRect(int32_t code, const TOruRect& stored, bool yAxisUpNegates);

    float FTextHorzScale = 0;           // integer property 22 / 100; 0 = none
    // The brush colour a mask sequence paints through its masks, while one is open.
    bool FMaskedBrush = false;
    uint32_t FMaskedColor = 0;
    std::unique_ptr<TOruPDFDeviceWorkBuffer> FBuffer;
    uint8_t FPendingPaint = 0;          // 1 stroke, 2 fill, 3 both, 4 clip
    std::string* FOutputStream = nullptr;
    TOruContentMode FMode = cmIdle;
    bool FResendPosition = false;
    int32_t FCurrentX = 0, FCurrentY = 0;
    int32_t FTextX = 0, FTextY = 0;
    int32_t FFigureStartX = 0, FFigureStartY = 0;
    bool FHasFigureStart = false;
    std::string FAnsiFallbackFont = "Arial";
    bool FLatinRun = false;
    bool FSplittingRuns = false;
    bool FArcError = false;
    // The path of the open bracket, for a clip path: where it starts and the matrix it is in.
    size_t FPathTextStart = 0;
    TOruMatrix FPathMatrix;
    bool FPathCapturable = false;

protected:
    explicit TOruGenericPSDevice(TOruPlatform& platform);

private:
    void DrawDecoration(int32_t x0, int32_t y0, const TOruPoint& p1, const TOruPoint& p2, float lineWidth);
    bool DrawCJKRuns(int32_t x, int32_t y, uint32_t options, const TOruRect* rect, const char16_t* text,
                     int32_t count, const int32_t* dx);
    // The steps of ExtTextOut, in order.
    void ReorderForDisplay(TOruTextRun& t, bool rightToLeft);
    void SizeFont(TOruTextRun& t);
    void MeasureText(TOruTextRun& t);
    void AlignText(TOruTextRun& t);
    void WriteTextBackground(TOruTextRun& t, uint32_t bk);
    void FillTextCell(const TOruTextRun& t, uint32_t bk);
    void FitBySpacing(TOruTextRun& t);
    bool AddTextLink(const TOruTextRun& t);
    float SubstituteWingdingsBullet(TOruTextRun& t);
    void ShowGlyphs(TOruTextRun& t, const TOruMatrix& m, bool placedByMatrix);
    void ShowGlyphRuns(TOruTextRun& t, const TOruMatrix& m, int32_t y, int64_t logicalX);
    void ShowShapedRun(const TOruTextRun& t, const TOruGlyphRun& run, const TOruMatrix& m, float showSize);
    void ChooseGlyphs(TOruTextRun& t, uint32_t options);
    bool AdvancesDifferFromFont(const TOruTextRun& t, const TOruMatrix& m);
    void DrawTextDecorations(TOruTextRun& t);
    void RestoreAfterText(TOruTextRun& t) noexcept;
    void WriteDashPattern();
    // A rectangle of a blit, in its own q/Q: blended, filled as `fill` says; false when the
    // output cannot show it.
    bool FillBlitRect(int32_t x, int32_t y, int32_t width, int32_t height, TOruBlend blend, TOruBlitFill fill);
    void WriteBlitFill(TOruBlitFill fill);
    // The fill operators of the selected brush (patterns included), or of the masked brush.
    std::string BrushFillOperators(TOruBlitFill fill);
    // A shape filled under R2_MASKPEN inside a mask sequence: a mask of the masked brush.
    bool MaskingShape();
    bool BrushIsPattern();
    void WriteBlitRect(int32_t x, int32_t y, int32_t width, int32_t height);
    // PatBlt for the raster operations that PDF shows only by blending.
    void BlendedPatBlt(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t rop3);
    std::vector<double> DashLengths();
    // Where the path just built starts in the buffer; its gaps in the background colour.
    size_t PathStart() const;
    void WriteDashGaps(size_t pathStart, size_t pathEnd);
    static bool StyledDash(uint8_t style);
    long double DevicePixelInContent();
    long double LineWidth() const;
    long double UnitScaleInverse();
    std::vector<TOruClipPieceRef> WantedClip();
    void WriteClipPieces(const std::vector<TOruClipPieceRef>& pieces, size_t from);
    void WriteClipFigures(const TOruClipPiece& piece);
    // The rectangles of a region in device units as "re" figures in page points.
    void WriteRegionRects(const TOruRegion& region, const TOruMatrix& deviceToPage);
    // A rectangle of logical units as an "re" figure.
    void WriteRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // "q" and a matrix that makes the coordinates page points; false (nothing written) when the
    // matrix in force cannot be undone. EndPagePoints closes it.
    bool BeginPagePoints();
    void EndPagePoints();
    // A region of logical units with its colours inverted, where the output blends.
    void WriteInversion(const TOruRegion& region);
    // Path operators of the content, written under m, as operators in page points.
    std::string PagePathOf(std::string_view text, TOruMatrix m) const;
    static bool InverseOf(const TOruMatrix& m, double inverse[6]);
    void PopAllWrittenStates();

    // Bézier segments of ellipse arcs, x and y alternating in page orientation.
    void AppendArcSegment(long double sweep, long double start, long double cx, long double cy, long double rx,
                          long double ry);
    int32_t ArcPoints(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart,
                      int32_t xEnd, int32_t yEnd);
    // Writes the first n values of FArc: the start point, then "c" segments.
    void WriteArcPoints(int32_t n, const char* firstOperator);
    float FArc[40] = {};
    int32_t FArcCount = 0;
};
