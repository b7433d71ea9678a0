// Document-level JavaScript actions and the open action.
#include "interactive/OruScripts.h"

#include <algorithm>

#include "common/OruError.h"
#include "common/OruPdfText.h"
#include "common/OruText.h"
#include "interactive/OruPDFDevEX.h"

// Keeps document scripts as action objects and links chosen ones into the list run on opening.
// Scripts are added first, since the open action is built by looking up names among those already
// added; writing an action then emits its link to the next.
void TOruPDFAction::WriteObject()
{
    TOruPDFDevice& device = *Device;
    MarkWritten();
    device.WriteLine(GetObjectHeader());
    // Encryption comes before escaping because encrypted bytes may themselves be parentheses or
    // backslashes, which would break the string.
    device.WriteLine("/S /JavaScript\n/JS(" + EscapePDFStringValue(EncryptText(FScript)) + ")");
    if (FNext)
        device.WriteLine("/Next " + FNext->GetReference());
    device.WriteLine(">> \rendobj");
}

int32_t TOruPDFDeviceEX::AddJavaScriptAction(const std::string& name, const std::string& script)
{
    if (!FDocOpen || !FCatalog)
        throw TOruError("Device is not open!");
    FActions.push_back(std::make_unique<TOruPDFAction>(this));
    TOruPDFAction& action = *FActions.back();
    action.FScript = script;
    action.FName = UpperAscii(name);
    return action.GetObjectNumber();
}

void TOruPDFDeviceEX::SetOpenAction(const std::string& key, const std::string& name)
{
    if (!FDocOpen || !FCatalog)
        throw TOruError("Device is not open!");
    if (key != "OPENACTION")
        return;
    std::vector<TOruPDFAction*>& chain = CatalogEx().FOpenActions;
    for (const auto& action : FActions)
    {
        // The comparison is exact against upper-cased names, so "INIT" finds a script added as
        // "Init" but "Init" does not. Scripts sharing a name are all chained, in the order added.
        if (action->FName != name || std::find(chain.begin(), chain.end(), action.get()) != chain.end())
            continue;
        // An action already written can no longer point to the next one.
        if (!chain.empty() && chain.back()->FWritten)
            return;
        if (!chain.empty())
            chain.back()->FNext = action.get();
        chain.push_back(action.get());
    }
}
