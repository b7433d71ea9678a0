// PDF document writer: the document device, PDF objects, streams and filters, catalog
// and pages, information dictionary and security handler.
#pragma once

#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfDocument.h"
#include "pdf/OruPdfFilters.h"
#include "pdf/OruPdfInfo.h"
#include "pdf/OruPdfObjects.h"
#include "pdf/OruPdfOutput.h"
#include "pdf/OruPdfStream.h"
#include "pdf/OruSecurity.h"
