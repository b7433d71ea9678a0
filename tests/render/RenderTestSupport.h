// Running the content interpreter on a recording canvas or into a text buffer.
#pragma once

#include <string>
#include <vector>

#include "support/OruRecordingCanvas.h"
#include "render/QuovRead.h"

struct TDrawnContent
{
    std::vector<std::string> Calls;
    std::string Text;
};

// Draws content on a page 792 points high unless told; the recording canvas logs the calls.
inline TDrawnContent DrawContent(const std::string& content, int32_t resolution = 72,
                                 TQuovResources* resources = nullptr, double pageHeight = 792)
{
    TOruRecordingCanvas canvas;
    char buffer[4096];
    TQuovRunSetup setup;
    setup.Buffer = buffer;
    setup.Capacity = sizeof buffer;
    setup.Canvas = &canvas;
    setup.PageHeight = pageHeight;
    setup.Resolution = resolution;
    setup.Resources = resources;
    TQuovDrawInterface interpreter;
    interpreter.Process(content, setup);
    return {canvas.Calls, buffer};
}

// The text collected without a canvas into a buffer of the given capacity.
inline std::string CollectText(const std::string& content, int32_t capacity = 4096,
                               TQuovResources* resources = nullptr)
{
    std::vector<char> buffer(static_cast<size_t>(capacity) + 1, 'x');
    TQuovRunSetup setup;
    setup.Buffer = buffer.data();
    setup.Capacity = capacity;
    setup.PageHeight = 792;
    setup.Resources = resources;
    TQuovDrawInterface interpreter;
    interpreter.Process(content, setup);
    return buffer.data();
}

// Fonts and forms by resource name.
class TTestResources final : public TQuovResources
{
public:
    void Add(const std::string& name, const TQuovFontDescription& description)
    {
        FFonts.emplace_back(name, TQuovFont(description));
    }
    void AddForm(const std::string& name, const TQuovForm& form) { FForms.emplace_back(name, form); }
    const TQuovFont* FindFont(std::string_view name) override
    {
        for (const auto& [key, font] : FFonts)
            if (key == name)
                return &font;
        return nullptr;
    }
    bool FindForm(std::string_view name, TQuovForm& form) override
    {
        for (const auto& [key, value] : FForms)
            if (key == name)
            {
                form = value;
                return true;
            }
        return false;
    }

private:
    std::vector<std::pair<std::string, TQuovFont>> FFonts;
    std::vector<std::pair<std::string, TQuovForm>> FForms;
};
