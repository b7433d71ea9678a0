/* Quov200A: PDF creation engine, the C interface for hosts. */
#ifndef QUOV200A_H
#define QUOV200A_H

#include <stdint.h>

#if defined(_WIN32) && defined(__i386__)
#define ORUPDF_CALL __stdcall
#else
#define ORUPDF_CALL
#endif

#if defined(ORUPDF_BUILDING)
#define ORUPDF_API __attribute__((visibility("default")))
#else
#define ORUPDF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Host callback: (UserData, Kind, Value, Data). Kind 1 is a numbered message
 *  with its zero-terminated text in Data; kind 2 the page count of a merge
 *  file; kind 3 an imported page. */
typedef void(ORUPDF_CALL* TOruCallback)(void* UserData, int32_t Kind, int32_t Value, void* Data);

/* ---- Platform bitmaps --------------------------------------------------
 * A host without GDI bitmaps hands its pixels to the library and gets a
 * nonzero 32-bit bitmap handle back, usable wherever an action takes a bitmap
 * handle (thumbnails, images). A handle stays valid until it is deleted. */

/** Copies a device-independent bitmap: Info points to a BITMAPINFOHEADER
 *  followed by its colour table (biClrUsed entries, or 2^biBitCount up to 8
 *  bits; three masks first for BI_BITFIELDS), Bits to its pixel rows (padded
 *  to 4 bytes; biSizeImage bytes for BI_RLE8). Returns 0 for a header the
 *  engine cannot draw or pixel data above 1 GiB. */
ORUPDF_API uint32_t ORUPDF_CALL ORUPDF_CreateBitmap(const void* Info, const void* Bits);

/** Loads a .bmp file; returns 0 when it cannot be read or is not a usable bitmap. */
ORUPDF_API uint32_t ORUPDF_CALL ORUPDF_LoadBitmapFile(const char* FileName);

/** Frees a bitmap handle; returns 1, or 0 for a value that is not a live bitmap handle. */
ORUPDF_API int32_t ORUPDF_CALL ORUPDF_DeleteBitmap(uint32_t Handle);

#ifdef __cplusplus
}
#endif

#endif
