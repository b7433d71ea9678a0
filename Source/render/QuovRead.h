// Drawing decoded PDF page content on a canvas and collecting its text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/OruCanvas.h"
#include "render/QuovContentLexer.h"
#include "render/QuovPdfFont.h"
#include "render/QuovTextBuffer.h"

/// An affine matrix (a b c d e f) in the row-vector form of PDF: x' = a x + c y + e.
struct TQuovMatrix
{
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;

    /// This matrix applied first, then m.
    TQuovMatrix Then(const TQuovMatrix& m) const;
    TOruCanvasPoint Apply(double x, double y) const { return {A * x + C * y + E, B * x + D * y + F}; }
};

class TQuovResources;

/// A form XObject: its decoded content, matrix, box and resources.
struct TQuovForm
{
    std::string Content;
    TQuovMatrix Matrix;
    bool HasBox = false;
    double Box[4] = {};                     ///< left, bottom, right, top in form space
    TQuovResources* Resources = nullptr;    ///< null: the resources of the content that draws it
};

/// The fonts and forms a page's resources name; the interpreter asks by resource name.
class TQuovResources
{
public:
    virtual ~TQuovResources() = default;
    /// The font of a /Font resource name, or null when the page has none of that name.
    virtual const TQuovFont* FindFont(std::string_view name) = 0;
    /// The form of an /XObject resource name; false for an image, a missing or damaged one.
    virtual bool FindForm(std::string_view, TQuovForm&) { return false; }
};

/// How one run is set up: where the text goes and what draws.
struct TQuovRunSetup
{
    char* Buffer = nullptr;                 ///< text buffer, or null
    int32_t Capacity = 0;                   ///< bytes the buffer holds
    TOruCanvas* Canvas = nullptr;           ///< null: collect text only
    double PageHeight = 0;                  ///< points, for the y flip
    int32_t Resolution = 72;                ///< device pixels per inch
    TQuovResources* Resources = nullptr;    ///< the page's fonts, or null
};

/// The graphics and text state that q saves and Q restores.
struct TQuovDrawState
{
    TQuovMatrix Ctm;
    TOruCanvasColor FillColor;
    TOruCanvasColor StrokeColor;
    TOruStrokeStyle Stroke;                 // in user space units until a stroke maps it
    double CharSpacing = 0;
    double WordSpacing = 0;
    double HorizontalScale = 1;
    double Leading = 0;
    double FontSize = 11;
    double Rise = 0;
    int32_t RenderMode = 0;
    const TQuovFont* Font = nullptr;        // null: the stand-in font
};

enum TQuovOperandKind : uint8_t { okNone, okNumber, okName, okString, okArray, okDict, okOther };

/// An item of an array operand: a number or a string (other items are dropped).
struct TQuovArrayItem
{
    bool IsString = false;
    double Number = 0;
    std::string Bytes;
};

struct TQuovOperand
{
    TQuovOperandKind Kind = okNone;
    double Number = 0;
    std::string Bytes;                      // a string's bytes or a name
    std::vector<TQuovArrayItem> Items;      // an array's numbers and strings
};

/// Interprets one page's content: line art and text on a canvas, the text into a buffer.
/// Content from files is untrusted: the operand stack, the q nesting and every read are
/// bounded, and damage never reads outside the content.
class TQuovDrawInterface
{
public:
    /// Runs the content once; returns the characters written to the buffer (without the
    /// terminating zero). Fails with "PDF Error" when 20 operands pile up before an operator;
    /// the text collected until then stays in the buffer.
    int32_t Process(std::string_view content, const TQuovRunSetup& setup);

private:
    void Reset(const TQuovRunSetup& setup);
    void RunContent(std::string_view content);
    void DrawForm(std::string_view name);
    void ReadOperand(TQuovContentLexer& lexer, TQuovToken& token);
    void ReadArray(TQuovContentLexer& lexer, TQuovToken& token, TQuovOperand& operand);
    void SkipDictionary(TQuovContentLexer& lexer, TQuovToken& token);
    void SkipInlineImage(TQuovContentLexer& lexer, TQuovToken& token);
    TQuovOperand& PushOperand(TQuovOperandKind kind);
    void Execute(std::string_view op);

    double Number(int fromTop) const;
    const TQuovOperand* Operand(int fromTop) const;
    TQuovMatrix MatrixOperand() const;

    // Paths and painting.
    TOruCanvasPoint ToDevice(double x, double y) const;
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(const TOruCanvasPoint& c1, const TOruCanvasPoint& c2, const TOruCanvasPoint& end);
    void Rectangle(double x, double y, double w, double h);
    void ClosePath();
    void PaintPath(bool close, bool fill, TOruFillRule rule, bool stroke);
    TOruStrokeStyle DeviceStroke() const;
    void SaveState();
    void RestoreState();
    void UnwindCanvasStates() noexcept;

    // Colours.
    void SetColor(TOruCanvasColor& color, int count);

    // Text.
    void BeginText();
    void MoveText(double tx, double ty);
    void NextLine();
    void SelectFont(std::string_view name, double size);
    const TQuovFont& CurrentFont() const;
    void ShowString(std::string_view bytes, std::u32string& text, TOruCanvasText* run);
    void ShowText(std::string_view bytes);
    void ShowArray(const TQuovOperand& array);
    void Kern(double adjustment);
    void BeginRun(TOruCanvasText& run) const;
    void FinishRun(TOruCanvasText& run);
    void Collect(const std::u32string& text);

    TQuovDrawState FState;
    std::vector<TQuovDrawState> FSaved;
    int32_t FIgnoredSaves = 0;              // q beyond the nesting bound, matched by Q
    TOruCanvasPath FPath;
    TOruCanvasPoint FSubpathStart;          // device pixels
    TOruCanvasPoint FCurrentPoint;          // user space
    int32_t FPendingClip = -1;              // -1 none, else the fill rule of W or W*
    int32_t FFormDepth = 0;
    int32_t FFormsDrawn = 0;
    TQuovMatrix FTextMatrix;
    TQuovMatrix FLineMatrix;
    TOruCanvas* FCanvas = nullptr;
    TQuovResources* FResources = nullptr;
    TQuovFont FStandIn;
    double FScale = 1;                      // device pixels per point
    double FPageHeight = 0;
    bool FNoDraw = true;
    TQuovTextBuffer FText;
    std::vector<TQuovOperand> FOperands = std::vector<TQuovOperand>(20);
    int32_t FOperandCount = 0;
    std::u32string FShown;                  // text of the show in progress, reused
};
