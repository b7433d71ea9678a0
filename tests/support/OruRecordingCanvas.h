// A canvas that logs each drawing call as a line of text, for tests that assert coordinates.
#pragma once

#include <string>
#include <vector>

#include "platform/OruCanvas.h"

// Every glyph advances half an em, whatever the face.
class TOruRecordingCanvas final : public TOruCanvas
{
public:
    std::vector<std::string> Calls;

    int32_t Width() const override { return 1000; }
    int32_t Height() const override { return 1000; }
    void Save() override { Calls.push_back("Save"); }
    void Restore() override { Calls.push_back("Restore"); }
    void FillPath(const TOruCanvasPath& path, TOruFillRule rule, const TOruCanvasColor& color) override;
    void StrokePath(const TOruCanvasPath& path, const TOruStrokeStyle& style, const TOruCanvasColor& color) override;
    void ClipPath(const TOruCanvasPath& path, TOruFillRule rule) override;
    void DrawText(const TOruCanvasText& text) override;
    double CharAdvance(const TOruCanvasFont&, char32_t) override { return 0.5; }
};

// "M 100 92 L 200 92 Z": the path's verbs and points, numbers as %g.
std::string PathText(const TOruCanvasPath& path);
