// Path objects of a PDF's content as qpdf's content parser reads them.
#include "support/OruContentPaths.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <set>

namespace
{
// The operators by their effect on the current path: begin it, extend it, mark it for clipping, or
// paint and so end it.
const std::set<std::string> kBegins = {"m", "re"};
const std::set<std::string> kContinues = {"l", "c", "v", "y", "h"};
const std::set<std::string> kClips = {"W", "W*"};
const std::set<std::string> kPaints = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};

// Follows one content stream and reports path operators used without an open path, and other
// operators used inside one. For "0 0 9 9 re q" it notes "q after re".
class TPathChecker : public QPDFObjectHandle::ParserCallbacks
{
public:
    explicit TPathChecker(std::string& faults) : FFaults(faults) {}

    void handleObject(QPDFObjectHandle object, size_t, size_t) override
    {
        // Operands are skipped. An inline image does not come as an operator but counts as one
        // here, so it is a fault inside an open path.
        const bool image = object.isInlineImage();
        if (!image && !object.isOperator())
            return;
        const std::string op = image ? "inline image" : object.getOperatorValue();
        if (kBegins.count(op))
            FOpen = true;
        else if (kContinues.count(op) || kPaints.count(op) || kClips.count(op))
        {
            if (!FOpen)
                Fault(op);
            // Only painting closes the path; clipping leaves it open, because a painting operator
            // still has to follow.
            FOpen = FOpen && !kPaints.count(op);
        }
        else if (FOpen)
            Fault(op);
        FLast = op;
    }

    void handleEOF() override
    {
        if (FOpen)
            Fault("end of content");
        FOpen = false;
    }

private:
    void Fault(const std::string& op)
    {
        // Each checker writes at most eight faults, so one broken stream cannot flood the report.
        if (++FCount <= 8)
            FFaults += op + " after " + (FLast.empty() ? "nothing" : FLast) + "\n";
    }

    // The caller's string, shared by all checkers of a file, so it must outlive them.
    std::string& FFaults;
    bool FOpen = false;
    std::string FLast;
    int FCount = 0;
};

// True for form XObjects and for tiling patterns, PatternType 1, whose streams hold content
// operators of their own.
bool IsDrawnStream(QPDFObjectHandle object)
{
    if (!object.isStream())
        return false;
    QPDFObjectHandle d = object.getDict();
    return (d.getKey("/Subtype").isName() && d.getKey("/Subtype").getName() == "/Form") ||
           (d.getKey("/PatternType").isInteger() && d.getKey("/PatternType").getIntValue() == 1);
}
}

// Returns one line per fault, or an empty string if none is found. Each page and each drawn stream
// gets a fresh checker, as a path cannot carry over from one to another.
std::string BrokenPaths(const std::string& path)
{
    std::string faults;
    try
    {
        QPDF pdf;
        pdf.processFile(path.c_str());
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
        {
            TPathChecker checker(faults);
            page.parseContents(&checker);
        }
        for (QPDFObjectHandle& object : pdf.getAllObjects())
            if (IsDrawnStream(object))
            {
                TPathChecker checker(faults);
                object.parseAsContents(&checker);
            }
    }
    catch (const std::exception& e)
    {
        // Faults gathered before the exception stay in the result.
        faults += std::string("unreadable: ") + e.what() + "\n";
    }
    return faults;
}
