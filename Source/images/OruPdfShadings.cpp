// Shadings of the document device: the axial and mesh shadings of gradient fills, listed
// in the shared resources and written as soon as they are made.
#include <memory>
#include <string>

#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfDocument.h"

int32_t TOruPDFDevice::AddShading(const std::string& key, const std::string& dictionary, std::string meshData)
{
    if (!FResources || !FDocOpen)
        return 0;
    if (!key.empty())
        for (const auto& entry : FShadingKeys)
            if (entry.first == key)
                return entry.second;
    std::unique_ptr<TOruCustomPDFType> shading;
    if (meshData.empty())
    {
        auto body = std::make_unique<TOruPDFString>(this);
        body->FText = dictionary;
        body->FRaw = true;
        body->WriteObject();
        shading = std::move(body);
    }
    else
    {
        auto stream = std::make_unique<TOruPDFStream>(this, 'I');
        stream->FExtraEntries = "\n" + dictionary + "\n";
        stream->FData = std::move(meshData);
        stream->FForceCompress = true;
        stream->WriteStream();
        shading = std::move(stream);
    }
    FResources->FShadings.push_back(std::move(shading));
    const int32_t number = static_cast<int32_t>(FResources->FShadings.size());
    if (!key.empty())
        FShadingKeys.emplace_back(key, number);
    return number;
}
