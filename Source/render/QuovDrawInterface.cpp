// The content interpreter: operands, operators, paths, clipping, colours and text.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruScopeExit.h"
#include "render/QuovRead.h"

namespace
{
// Operands held before an operator; one more fails the run.
constexpr int32_t kMaxOperands = 20;
// q nesting kept; deeper q are counted so that their Q match, but save nothing.
constexpr size_t kMaxSaveDepth = 64;
// Nesting of arrays and dictionaries inside one operand.
constexpr int32_t kMaxNesting = 32;
// Forms inside forms, and forms drawn in one run.
constexpr int32_t kMaxFormDepth = 12;
// Depth alone does not bound the work: if each form draws ten others, twelve levels come to over a
// hundred billion draws, so the total is capped as well.
constexpr int32_t kMaxFormsDrawn = 5000;

// Case matters in these names, since q saves and Q restores. Spellings that act alike share one
// value, as f and F do, or sc and scn.
enum TQuovOp : uint8_t
{
    opUnknown, opBT, opET, opTm, opTd, opTD, opTstar, opTL, opTf, opTc, opTw, opTz, opTs, opTr, opTj, opTJ,
    opQuote, opDoubleQuote, opcm, opq, opQ, opm, opl, opc, opv, opy, oph, opre, opS, ops, opf, opfstar, opB,
    opBstar, opb, opbstar, opn, opW, opWstar, opw, opJ, opj, opM, opd, opg, opG, oprg, opRG, opk, opK, opcs,
    opCS, opsc, opSC, opBI, opDo,
};

TQuovOp OpOf(std::string_view name)
{
    // Built on the first call and kept. The keys are views of string literals, which live as long
    // as the program, so the map owns no text.
    static const std::unordered_map<std::string_view, TQuovOp> kOps = {
        {"BT", opBT}, {"ET", opET}, {"Tm", opTm}, {"Td", opTd}, {"TD", opTD}, {"T*", opTstar}, {"TL", opTL},
        {"Tf", opTf}, {"Tc", opTc}, {"Tw", opTw}, {"Tz", opTz}, {"Ts", opTs}, {"Tr", opTr}, {"Tj", opTj},
        {"TJ", opTJ}, {"'", opQuote}, {"\"", opDoubleQuote}, {"cm", opcm}, {"q", opq}, {"Q", opQ}, {"m", opm},
        {"l", opl}, {"c", opc}, {"v", opv}, {"y", opy}, {"h", oph}, {"re", opre}, {"S", opS}, {"s", ops},
        {"f", opf}, {"F", opf}, {"f*", opfstar}, {"B", opB}, {"B*", opBstar}, {"b", opb}, {"b*", opbstar},
        {"n", opn}, {"W", opW}, {"W*", opWstar}, {"w", opw}, {"J", opJ}, {"j", opj}, {"M", opM}, {"d", opd},
        {"g", opg}, {"G", opG}, {"rg", oprg}, {"RG", opRG}, {"k", opk}, {"K", opK}, {"cs", opcs}, {"CS", opCS},
        {"sc", opsc}, {"scn", opsc}, {"SC", opSC}, {"SCN", opSC}, {"BI", opBI}, {"Do", opDo},
    };
    const auto it = kOps.find(name);
    // An unlisted operator is no error: Execute ignores it and RunContent still drops its
    // operands.
    return it == kOps.end() ? opUnknown : it->second;
}

double Clamp01(double v)
{
    // NaN would pass both comparisons and come back unchanged; the callers pass Number(), which
    // gives finite values.
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// An integer operand (line cap and join, text render mode) truncated as a cast does; values
// beyond 32 bits saturate and NaN gives 0 instead of an undefined conversion.
int32_t IntegerOperand(double v)
{
    if (std::isnan(v))
        return 0;
    // Clamping comes before the cast, because converting an out-of-range double to int32_t is
    // undefined. So -1.7 gives -1 and 3e10 gives 2147483647.
    return static_cast<int32_t>(std::clamp(std::trunc(v), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// Pixel coordinates on the integer grid, as GDI draws them.
double DevicePixel(double v)
{
    constexpr double kLimit = 1e9;      // far outside any canvas, still an exact integer
    // A NaN or infinite coordinate becomes 0, so one bad number cannot put a non-finite point into
    // a path.
    return std::isfinite(v) ? RoundEven(std::clamp(v, -kLimit, kLimit)) : 0;
}
}

// The result applies this matrix first and m second, so the order matters. A move by (10, 20)
// followed by a scale of 2 has E = 10 * 2 + 0 = 20 and F = 40; the scale followed by the move
// keeps E = 10 and F = 20.
TQuovMatrix TQuovMatrix::Then(const TQuovMatrix& m) const
{
    return {A * m.A + B * m.C,     A * m.B + B * m.D,     C * m.A + D * m.C,
            C * m.B + D * m.D,     E * m.A + F * m.C + m.E, E * m.B + F * m.D + m.F};
}

int32_t TQuovDrawInterface::Process(std::string_view content, const TQuovRunSetup& setup)
{
    // Reset has to come before the scope guard: it empties FSaved and sets FCanvas, and the guard
    // restores that canvas once for each state in FSaved.
    Reset(setup);
    // States still saved at the end, or when the run fails, give the canvas its clip back.
    const TOruScopeExit unwind([this]() noexcept { UnwindCanvasStates(); });
    RunContent(content);
    return FText.Written();
}

void TQuovDrawInterface::RunContent(std::string_view content)
{
    // Lexer and token are local because DrawForm calls this method again for a form's content. The
    // operand array is shared between those levels.
    TQuovContentLexer lexer(content);
    TQuovToken token;
    for (lexer.Next(token); token.Kind != tkEnd; lexer.Next(token))
    {
        // Tested before the token is looked at, so PushOperand, which has no check of its own,
        // writes to index 19 at most.
        if (FOperandCount >= kMaxOperands)
            throw TOruError("PDF Error");
        if (token.Kind != tkKeyword)
        {
            ReadOperand(lexer, token);
            continue;
        }
        // The lexer reports these words as keywords, but they are operands. They take a slot so
        // that the operands around them keep their places, and the count is not cleared.
        if (token.Text == "true" || token.Text == "false" || token.Text == "null")
        {
            PushOperand(okOther);
            continue;
        }
        // Handled here and not in Execute because skipping the image has to move the lexer
        // forward.
        if (token.Text == "BI")
            SkipInlineImage(lexer, token);
        else
            Execute(token.Text);
        FOperandCount = 0;
    }
}

// A form XObject draws its content in a state of its own: its matrix after the CTM, clipped
// to its box, with its own resources. Nesting and the number of forms drawn are bounded, so
// forms that draw each other cannot run for ever.
void TQuovDrawInterface::DrawForm(std::string_view name)
{
    // The name is a view of an operand slot that the form's own content will overwrite, so it must
    // not be used after RunContent starts.
    TQuovForm form;
    if (!FResources || FFormDepth >= kMaxFormDepth || FFormsDrawn >= kMaxFormsDrawn ||
        !FResources->FindForm(name, form))
        return;
    ++FFormsDrawn;
    // Both counts are taken before SaveState, so the guard's loop undoes that save together with
    // each q the form's content left open.
    const size_t level = FSaved.size();
    const int32_t ignored = FIgnoredSaves;
    SaveState();
    TQuovResources* const outerResources = FResources;
    // The text matrices are members outside FState, so SaveState does not cover them and they are
    // kept by hand.
    const TQuovMatrix textMatrix = FTextMatrix, lineMatrix = FLineMatrix;
    // A guard is used because RunContent can throw, for one on too many operands; depth, resources
    // and matrices are put back then too.
    const TOruScopeExit restore([&]() noexcept {
        FResources = outerResources;
        FTextMatrix = textMatrix;
        FLineMatrix = lineMatrix;
        --FFormDepth;
        while (FIgnoredSaves > ignored || FSaved.size() > level)
            RestoreState();
    });
    ++FFormDepth;
    // The form's matrix is applied first and the CTM in force at the Do second, the same order as
    // for cm.
    FState.Ctm = form.Matrix.Then(FState.Ctm);
    if (form.HasBox)
    {
        // Comes after the matrix change, since the box is given in the form's own space, and after
        // SaveState, so that the canvas drops the clip with that state.
        FPath.Clear();
        // The box holds two corners while Rectangle wants a size: 10 20 110 70 becomes a corner at
        // (10, 20), width 100 and height 50.
        Rectangle(form.Box[0], form.Box[1], form.Box[2] - form.Box[0], form.Box[3] - form.Box[1]);
        FPendingClip = frNonZero;
        // With neither fill nor stroke, this only applies the pending clip and empties the path.
        PaintPath(false, false, frNonZero, false);
    }
    // A form without resources of its own looks names up in those of the content that draws it.
    FResources = form.Resources ? form.Resources : outerResources;
    // The operands of the Do are still counted at this point; without this the form's first
    // operator could read them as its own.
    FOperandCount = 0;
    RunContent(form.Content);
    FOperandCount = 0;
}

void TQuovDrawInterface::Reset(const TQuovRunSetup& setup)
{
    FState = TQuovDrawState();
    FSaved.clear();
    FIgnoredSaves = 0;
    FPath.Clear();
    // -1 means that no clip is waiting. PaintPath takes any value from 0 up as a fill rule.
    FPendingClip = -1;
    FFormDepth = 0;
    FFormsDrawn = 0;
    FTextMatrix = FLineMatrix = TQuovMatrix();
    FCanvas = setup.Canvas;
    FResources = setup.Resources;
    FNoDraw = setup.Canvas == nullptr;
    // Page units are 1/72 inch, so a resolution of 144 gives a scale of 2. Zero or a negative
    // resolution counts as 72, a scale of 1.
    FScale = (setup.Resolution > 0 ? setup.Resolution : 72) / 72.0;
    // Stays in page units: ToDevice subtracts from it before scaling.
    FPageHeight = setup.PageHeight;
    FText = TQuovTextBuffer(setup.Buffer, setup.Capacity, FNoDraw);
    FOperandCount = 0;
}

// Slots are reused from operator to operator, so all fields are reset here. The reference is good
// until the slot is filled again, and the caller must have made sure that there is room.
TQuovOperand& TQuovDrawInterface::PushOperand(TQuovOperandKind kind)
{
    TQuovOperand& operand = FOperands[static_cast<size_t>(FOperandCount++)];
    operand.Kind = kind;
    operand.Number = 0;
    operand.Bytes.clear();
    operand.Items.clear();
    return operand;
}

void TQuovDrawInterface::ReadOperand(TQuovContentLexer& lexer, TQuovToken& token)
{
    switch (token.Kind)
    {
    case tkNumber:
        PushOperand(okNumber).Number = token.Number;
        break;
    case tkName:
        // Copied, since the token is overwritten by the next read while the operand has to last
        // until its operator.
        PushOperand(okName).Bytes.assign(token.Text);
        break;
    case tkString:
        PushOperand(okString).Bytes = token.Bytes;
        break;
    case tkArrayStart:
        ReadArray(lexer, token, PushOperand(okArray));
        break;
    case tkDictStart:
        SkipDictionary(lexer, token);
        // The contents are dropped, but the dictionary still takes a slot, so operands counted
        // from the top stay where operators expect them.
        PushOperand(okDict);
        break;
    default:
        break;                          // a stray ">" or "]" stands for nothing
    }
}

// Numbers and strings of the outermost array are kept; nested arrays and dictionaries
// are read past.
void TQuovDrawInterface::ReadArray(TQuovContentLexer& lexer, TQuovToken& token, TQuovOperand& operand)
{
    // Starts at 1 for the bracket the caller has already read. Arrays and dictionaries share one
    // counter, so any closing bracket ends the innermost open one. In [1 [2] 3] the items kept are
    // 1 and 3.
    int32_t depth = 1;
    for (lexer.Next(token); token.Kind != tkEnd; lexer.Next(token))
    {
        if (token.Kind == tkArrayStart || token.Kind == tkDictStart)
        {
            // The limit counts the outermost array too: the 33rd open level fails the run.
            if (++depth > kMaxNesting)
                throw TOruError("PDF Error");
        }
        else if (token.Kind == tkArrayEnd || token.Kind == tkDictEnd)
        {
            if (--depth == 0)
                return;
        }
        else if (depth == 1 && (token.Kind == tkNumber || token.Kind == tkString))
        {
            // Names and keywords inside the array are passed over. If the content ends before the
            // closing bracket, the items read so far remain.
            TQuovArrayItem& item = operand.Items.emplace_back();
            item.IsString = token.Kind == tkString;
            item.Number = token.Number;
            if (item.IsString)
                item.Bytes = token.Bytes;
        }
    }
}

void TQuovDrawInterface::SkipDictionary(TQuovContentLexer& lexer, TQuovToken& token)
{
    // Counts levels as ReadArray does, starting with the bracket already read, but keeps nothing.
    // Content that ends early simply ends the loop.
    int32_t depth = 1;
    for (lexer.Next(token); token.Kind != tkEnd; lexer.Next(token))
    {
        if (token.Kind == tkArrayStart || token.Kind == tkDictStart)
        {
            if (++depth > kMaxNesting)
                throw TOruError("PDF Error");
        }
        else if ((token.Kind == tkArrayEnd || token.Kind == tkDictEnd) && --depth == 0)
            return;
    }
}

// BI, the image's entries, ID, the data, EI: nothing of it is drawn or collected.
void TQuovDrawInterface::SkipInlineImage(TQuovContentLexer& lexer, TQuovToken& token)
{
    for (lexer.Next(token); token.Kind != tkEnd; lexer.Next(token))
    {
        if (token.Kind == tkKeyword && token.Text == "ID")
        {
            // The data is raw bytes that could look like any token, so the lexer must jump over it
            // and not read on with Next.
            lexer.SkipInlineImageData();
            return;
        }
        // An EI without an ID before it also ends the image, so the content after it is still
        // drawn.
        if (token.Kind == tkKeyword && token.Text == "EI")
            return;
    }
}

const TQuovOperand* TQuovDrawInterface::Operand(int fromTop) const
{
    // With six operands, -6 gives index 0 and -1 gives 5. With two operands, -3 gives -1 and so
    // null, as does any fromTop of 0 or more.
    const int32_t index = FOperandCount + fromTop;
    return index >= 0 && index < FOperandCount ? &FOperands[static_cast<size_t>(index)] : nullptr;
}

// The number fromTop places below the top (-1 is the last operand); 0 when missing or not a number.
double TQuovDrawInterface::Number(int fromTop) const
{
    const TQuovOperand* operand = Operand(fromTop);
    return operand && operand->Kind == okNumber && std::isfinite(operand->Number) ? operand->Number : 0;
}

TQuovMatrix TQuovDrawInterface::MatrixOperand() const
{
    // Read from the top down: surplus operands in front are ignored, and missing ones at the front
    // count as 0.
    return {Number(-6), Number(-5), Number(-4), Number(-3), Number(-2), Number(-1)};
}

void TQuovDrawInterface::Execute(std::string_view op)
{
    switch (OpOf(op))
    {
    case opBT: BeginText(); break;
    // Replaces both matrices outright, where Td and T* build on the line matrix.
    case opTm: FTextMatrix = FLineMatrix = MatrixOperand(); break;
    case opTd: MoveText(Number(-2), Number(-1)); break;
    case opTD:
        // 0 -14 TD sets the leading to 14, so a later T* moves down by the same 14.
        FState.Leading = -Number(-1);
        MoveText(Number(-2), Number(-1));
        break;
    case opTstar: NextLine(); break;
    case opTL: FState.Leading = Number(-1); break;
    case opTf:
    {
        // A missing name, or an operand of another kind, becomes an empty name. SelectFont then
        // clears the font but still sets the size.
        const TQuovOperand* name = Operand(-2);
        SelectFont(name && name->Kind == okName ? std::string_view(name->Bytes) : std::string_view(), Number(-1));
        break;
    }
    case opTc: FState.CharSpacing = Number(-1); break;
    case opTw: FState.WordSpacing = Number(-1); break;
    case opTz: FState.HorizontalScale = Number(-1) / 100; break;
    case opTs: FState.Rise = Number(-1); break;
    case opTr: FState.RenderMode = IntegerOperand(Number(-1)); break;
    case opTj:
    case opTJ:
    case opQuote:
    case opDoubleQuote:
    {
        const TQuovOperand* shown = Operand(-1);
        if (OpOf(op) == opDoubleQuote)
        {
            // The operands are word spacing, character spacing and string, in that order. Both
            // spacings stay in the state for text shown later, and they are set before the string
            // is drawn because its advances use them.
            FState.WordSpacing = Number(-3);
            FState.CharSpacing = Number(-2);
        }
        if (OpOf(op) == opQuote || OpOf(op) == opDoubleQuote)
            NextLine();
        // The kind of operand decides, not the operator, so Tj with an array and TJ with a plain
        // string both work.
        if (shown && shown->Kind == okArray)
            ShowArray(*shown);
        else
            ShowText(shown && shown->Kind == okString ? std::string_view(shown->Bytes) : std::string_view());
        break;
    }
    // The new matrix goes in front of the CTM: coordinates pass through it first and then through
    // what was in force before.
    case opcm: FState.Ctm = MatrixOperand().Then(FState.Ctm); break;
    case opq: SaveState(); break;
    case opQ: RestoreState(); break;
    case opm: MoveTo(Number(-2), Number(-1)); break;
    case opl: LineTo(Number(-2), Number(-1)); break;
    case opc:
        CurveTo(ToDevice(Number(-6), Number(-5)), ToDevice(Number(-4), Number(-3)), ToDevice(Number(-2), Number(-1)));
        // CurveTo takes pixels and does not know the user coordinates, so each curve operator sets
        // the current point itself.
        FCurrentPoint = {Number(-2), Number(-1)};
        break;
    case opv:
        // v has no first control point of its own; the current point, kept in user units, serves
        // as one.
        CurveTo(ToDevice(FCurrentPoint.X, FCurrentPoint.Y), ToDevice(Number(-4), Number(-3)),
                ToDevice(Number(-2), Number(-1)));
        FCurrentPoint = {Number(-2), Number(-1)};
        break;
    case opy:
        // y gives only the first control point, and the end point doubles as the second.
        CurveTo(ToDevice(Number(-4), Number(-3)), ToDevice(Number(-2), Number(-1)), ToDevice(Number(-2), Number(-1)));
        FCurrentPoint = {Number(-2), Number(-1)};
        break;
    case oph: ClosePath(); break;
    case opre: Rectangle(Number(-4), Number(-3), Number(-2), Number(-1)); break;
    case opS: PaintPath(false, false, frNonZero, true); break;
    case ops: PaintPath(true, false, frNonZero, true); break;
    case opf: PaintPath(false, true, frNonZero, false); break;
    case opfstar: PaintPath(false, true, frEvenOdd, false); break;
    case opB: PaintPath(false, true, frNonZero, true); break;
    case opBstar: PaintPath(false, true, frEvenOdd, true); break;
    case opb: PaintPath(true, true, frNonZero, true); break;
    case opbstar: PaintPath(true, true, frEvenOdd, true); break;
    case opn: PaintPath(false, false, frNonZero, false); break;
    // Only noted here. PaintPath applies it after painting, so the path's own fill and stroke are
    // not cut by it.
    case opW: FPendingClip = frNonZero; break;
    case opWstar: FPendingClip = frEvenOdd; break;
    case opw: FState.Stroke.Width = std::fabs(Number(-1)); break;
    case opJ: FState.Stroke.Cap = IntegerOperand(Number(-1)); break;
    case opj: FState.Stroke.Join = IntegerOperand(Number(-1)); break;
    case opM: FState.Stroke.MiterLimit = Number(-1); break;
    case opd:
    {
        // Cleared first, so an empty or missing array gives a solid line.
        FState.Stroke.Dashes.clear();
        const TQuovOperand* array = Operand(-2);
        // Strings, negative lengths and whatever follows the first 16 lengths are left out.
        if (array && array->Kind == okArray)
            for (const TQuovArrayItem& item : array->Items)
                if (!item.IsString && std::isfinite(item.Number) && item.Number >= 0 && FState.Stroke.Dashes.size() < 16)
                    FState.Stroke.Dashes.push_back(item.Number);
        // A pattern whose lengths are all 0 draws nothing in cairo; readers draw it solid.
        if (std::all_of(FState.Stroke.Dashes.begin(), FState.Stroke.Dashes.end(), [](double v) { return v == 0; }))
            FState.Stroke.Dashes.clear();
        FState.Stroke.DashPhase = Number(-1);
        break;
    }
    case opDo:
    {
        const TQuovOperand* name = Operand(-1);
        if (name && name->Kind == okName)
            DrawForm(name->Bytes);
        break;
    }
    case opg: SetColor(FState.FillColor, 1); break;
    case opG: SetColor(FState.StrokeColor, 1); break;
    case oprg: SetColor(FState.FillColor, 3); break;
    case opRG: SetColor(FState.StrokeColor, 3); break;
    case opk: SetColor(FState.FillColor, 4); break;
    case opK: SetColor(FState.StrokeColor, 4); break;
    case opcs: FState.FillColor = TOruCanvasColor(); break;
    case opCS: FState.StrokeColor = TOruCanvasColor(); break;
    case opsc:
    case opSC:
    {
        // The colour space is not looked up: the count of numbers tells gray, RGB and CMYK apart.
        int count = 0;
        // Counting runs from the top and stops at the first operand that is no number, so scn with
        // a pattern name last counts 0. The index stays below FOperandCount, which is why Operand
        // cannot give null here.
        while (count < FOperandCount && Operand(-1 - count)->Kind == okNumber)
            ++count;
        // With any other count the colour stays as it was.
        if (count == 1 || count == 3 || count == 4)
            SetColor(OpOf(op) == opsc ? FState.FillColor : FState.StrokeColor, count);
        break;
    }
    default:
        break;                          // ET, images, XObjects, shadings, marked content: nothing to draw
    }
}

// Reads the components from the top of the operands, so it must run before RunContent clears them.
// Any count other than 1 or 3 is taken as CMYK.
void TQuovDrawInterface::SetColor(TOruCanvasColor& color, int count)
{
    if (count == 1)
        color.R = color.G = color.B = Clamp01(Number(-1));
    else if (count == 3)
        color = {Clamp01(Number(-3)), Clamp01(Number(-2)), Clamp01(Number(-1))};
    else
    {
        const double k = Clamp01(Number(-1));
        // Each ink darkens its channel and black scales all three: 0 1 1 0.5 gives R = 1 * 0.5 =
        // 0.5 and G = B = 0.
        color = {(1 - Clamp01(Number(-4))) * (1 - k), (1 - Clamp01(Number(-3))) * (1 - k),
                 (1 - Clamp01(Number(-2))) * (1 - k)};
    }
}

TOruCanvasPoint TQuovDrawInterface::ToDevice(double x, double y) const
{
    const TOruCanvasPoint page = FState.Ctm.Apply(x, y);
    // User space has y going up, pixels have it going down. With an identity CTM, a page height of
    // 792 and a scale of 2, y = 700 becomes (792 - 700) * 2 = 184.
    return {DevicePixel(page.X * FScale), DevicePixel((FPageHeight - page.Y) * FScale)};
}

void TQuovDrawInterface::MoveTo(double x, double y)
{
    FSubpathStart = ToDevice(x, y);
    FCurrentPoint = {x, y};
    // Verbs and points have to stay in step: a move or line adds one point, a curve three and a
    // close none.
    FPath.Verbs.push_back(pvMove);
    FPath.Points.push_back(FSubpathStart);
}

void TQuovDrawInterface::LineTo(double x, double y)
{
    // A line without a current point starts its own subpath there, as readers treat it.
    if (FPath.Empty())
    {
        MoveTo(x, y);
        return;
    }
    FCurrentPoint = {x, y};
    FPath.Verbs.push_back(pvLine);
    FPath.Points.push_back(ToDevice(x, y));
}

void TQuovDrawInterface::CurveTo(const TOruCanvasPoint& c1, const TOruCanvasPoint& c2, const TOruCanvasPoint& end)
{
    // A curve with no path before it starts at its first control point, much as a lone line starts
    // at its own end.
    if (FPath.Empty())
    {
        FSubpathStart = c1;
        FPath.Verbs.push_back(pvMove);
        FPath.Points.push_back(c1);
    }
    FPath.Verbs.push_back(pvCurve);
    FPath.Points.insert(FPath.Points.end(), {c1, c2, end});
}

void TQuovDrawInterface::Rectangle(double x, double y, double w, double h)
{
    // Starts with a move, so LineTo never finds the path empty. A negative width or height only
    // changes the direction in which the corners are visited.
    MoveTo(x, y);
    LineTo(x + w, y);
    LineTo(x + w, y + h);
    LineTo(x, y + h);
    ClosePath();
    // The lines left the current point at the last corner; it goes back to the rectangle's first
    // corner, where the closed subpath began.
    FCurrentPoint = {x, y};
}

void TQuovDrawInterface::ClosePath()
{
    // With nothing to close, or right after another close, no verb is added, so h followed by s
    // closes only once.
    if (FPath.Empty() || FPath.Verbs.back() == pvClose)
        return;
    FPath.Verbs.push_back(pvClose);
}

// Paints the path as built, then narrows the clip when W or W* came before, and drops it.
void TQuovDrawInterface::PaintPath(bool close, bool fill, TOruFillRule rule, bool stroke)
{
    if (close)
        ClosePath();
    if (FCanvas && !FPath.Empty())
    {
        // The fill comes first so that the stroke, centred on the outline, lies over its edge.
        if (fill)
            FCanvas->FillPath(FPath, rule, FState.FillColor);
        if (stroke)
            FCanvas->StrokePath(FPath, DeviceStroke(), FState.StrokeColor);
        if (FPendingClip >= 0)
            FCanvas->ClipPath(FPath, static_cast<TOruFillRule>(FPendingClip));
    }
    // Both are dropped even without a canvas or with an empty path; otherwise an old W would clip
    // with some later path.
    FPendingClip = -1;
    FPath.Clear();
}

// Line width and dashes in device pixels: user lengths scaled by the CTM's mean scale.
TOruStrokeStyle TQuovDrawInterface::DeviceStroke() const
{
    // Works on a copy: the state keeps user units, so the same width is scaled afresh if the CTM
    // changes before the next stroke.
    TOruStrokeStyle style = FState.Stroke;
    const TQuovMatrix& m = FState.Ctm;
    // The square root of the determinant's size is the mean scale: 2 0 0 8 gives sqrt(16) = 4, so
    // a width of 3 becomes 12 pixels at FScale 1.
    const double scale = std::sqrt(std::fabs(m.A * m.D - m.B * m.C)) * FScale;
    // Never thinner than one pixel, so a width of 0 still shows as a hairline.
    style.Width = std::max(1.0, std::min(style.Width * scale, 1e6));
    for (double& dash : style.Dashes)
        dash = std::min(dash * scale, 1e6);
    style.DashPhase = std::isfinite(style.DashPhase * scale) ? style.DashPhase * scale : 0;
    return style;
}

void TQuovDrawInterface::SaveState()
{
    if (FSaved.size() >= kMaxSaveDepth)
    {
        ++FIgnoredSaves;
        return;
    }
    // Each entry in FSaved goes with one Save on the canvas. RestoreState and UnwindCanvasStates
    // rely on that pairing to give back exactly as many.
    FSaved.push_back(FState);
    if (FCanvas)
        FCanvas->Save();
}

void TQuovDrawInterface::UnwindCanvasStates() noexcept
{
    // Saves that were only counted never reached the canvas, so FSaved alone tells how many
    // restores are due.
    if (FCanvas)
        for (size_t i = 0; i < FSaved.size(); ++i)
            FCanvas->Restore();
    FSaved.clear();
}

void TQuovDrawInterface::RestoreState()
{
    // Ignored saves are the innermost ones, so they are used up first. After 66 q, 64 are kept and
    // 2 counted; the first two Q only lower the count and the third restores a state.
    if (FIgnoredSaves > 0)
    {
        --FIgnoredSaves;
        return;
    }
    // A Q without a matching q changes nothing.
    if (FSaved.empty())
        return;
    FState = std::move(FSaved.back());
    FSaved.pop_back();
    if (FCanvas)
        FCanvas->Restore();
}
