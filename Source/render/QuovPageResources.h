// The fonts of a page of an existing PDF file, read through the import reader.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "import/OruPdfSource.h"
#include "render/QuovRead.h"

/// What the interpreter needs of a font dictionary; damaged entries are left at their defaults.
TQuovFontDescription QuovDescribeFont(const TOruPdfObject& font);

/// The /Font entries of a resource dictionary, each made into a font on first use.
class TQuovPageResources final : public TQuovResources
{
public:
    explicit TQuovPageResources(TOruPdfObject resources) : FResources(std::move(resources)) {}
    const TQuovFont* FindFont(std::string_view name) override;
    bool FindForm(std::string_view name, TQuovForm& form) override;

private:
    TOruPdfObject FResources;
    std::map<std::string, std::unique_ptr<TQuovFont>, std::less<>> FFonts;
    std::map<std::string, std::unique_ptr<TQuovPageResources>, std::less<>> FFormResources;
};

/// An existing PDF file behind a handle of the process-wide table (kind hkPdfFile), with
/// the page handed out last.
class TQuovPdfFileHandle : public TOruHandleObject
{
public:
    explicit TQuovPdfFileHandle(std::unique_ptr<TOruPdfSource> source) : FSource(std::move(source)) {}

    TOruPdfSource& Source() { return *FSource; }
    /// Reads page index (from 0): its content and fonts replace the previous page's.
    void SelectPage(int32_t index);
    int32_t SelectedPage() const { return FPage; }
    const std::string& Content() const { return FContent; }
    TQuovResources* Resources() { return FResources.get(); }

private:
    std::unique_ptr<TOruPdfSource> FSource;
    int32_t FPage = -1;
    std::string FContent;
    std::unique_ptr<TQuovPageResources> FResources;
};
