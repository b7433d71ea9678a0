// The recording canvas: one text line per call.
#include "OruRecordingCanvas.h"

#include <cstdio>

namespace
{
// Turns each drawing call into one line of text appended to Calls, so that a test compares strings
// in call order instead of pixels. Numbers, colours and paths go through the same small
// formatters, which gives equal values the same spelling in each kind of line.
std::string Num(double v)
{
    char text[32];
    // The comparison also catches negative zero, which %g would print as "-0" and so break string
    // matches.
    std::snprintf(text, sizeof text, "%g", v == 0 ? 0.0 : v);
    return text;
}

std::string ColorText(const TOruCanvasColor& c)
{
    return "rgb(" + Num(c.R) + "," + Num(c.G) + "," + Num(c.B) + ")";
}
}

std::string PathText(const TOruCanvasPath& path)
{
    std::string text;
    size_t p = 0;
    for (const TOruPathVerb verb : path.Verbs)
    {
        if (!text.empty())
            text += ' ';
        // The verb decides how many points it takes, and p runs on across verbs. If Points is too
        // short, at() throws instead of reading past the end.
        const int count = verb == pvCurve ? 3 : verb == pvClose ? 0 : 1;
        text += verb == pvMove ? "M" : verb == pvLine ? "L" : verb == pvCurve ? "C" : "Z";
        for (int i = 0; i < count; ++i, ++p)
            text += " " + Num(path.Points.at(p).X) + " " + Num(path.Points.at(p).Y);
    }
    return text;
}

void TOruRecordingCanvas::FillPath(const TOruCanvasPath& path, TOruFillRule rule, const TOruCanvasColor& color)
{
    Calls.push_back(std::string(rule == frEvenOdd ? "FillEvenOdd " : "Fill ") + ColorText(color) + " " + PathText(path));
}

void TOruRecordingCanvas::StrokePath(const TOruCanvasPath& path, const TOruStrokeStyle& style,
                                     const TOruCanvasColor& color)
{
    // Of the style, just the width reaches the log.
    Calls.push_back("Stroke w" + Num(style.Width) + " " + ColorText(color) + " " + PathText(path));
}

void TOruRecordingCanvas::ClipPath(const TOruCanvasPath& path, TOruFillRule rule)
{
    Calls.push_back(std::string(rule == frEvenOdd ? "ClipEvenOdd " : "Clip ") + PathText(path));
}

// "Text Arial [12 0 0 -12] H@72,72 i@78,72".
void TOruRecordingCanvas::DrawText(const TOruCanvasText& text)
{
    std::string line = "Text " + text.Font.Face + " [" + Num(text.XX) + " " + Num(text.YX) + " " + Num(text.XY) +
                       " " + Num(text.YY) + "]";
    // Codes from 0x80 up are logged in decimal: 0xFC gives "U+252".
    for (const TOruCanvasGlyph& g : text.Glyphs)
    {
        line += ' ';
        if (g.Code < 0x80)
            line += static_cast<char>(g.Code);
        else
            line += "U+" + Num(static_cast<double>(g.Code));
        line += "@" + Num(g.X) + "," + Num(g.Y);
    }
    Calls.push_back(line);
}
