/* Quov200A: PDF creation engine, the C interface for hosts.
 *
 * A host creates an engine handle with ORUPDF_Initialize, sets properties with
 * ORUPDF_SetSProp / ORUPDF_SetIProp, drives one document at a time with
 * ORUPDF_Action (begin document, pages, end document, hand over the output) and
 * releases the handle with ORUPDF_Finalize. Every function runs on the caller's
 * thread; one handle is used by one thread at a time.
 *
 * Errors: no C++ exception ever leaves this library. Exports that meet a null
 * handle or an unknown id return their neutral result (documented per function).
 * When an action cannot complete, ORUPDF_Action returns ORUPDF_ACTION_ERROR and
 * keeps the message, with the action code appended, in the handle:
 * "PDF Engine in read-only mode! (4535)". ORUPDF_GetLastError copies it out.
 *
 * Record layouts: integers are 32-bit, reals 32-bit IEEE, texts 8-bit and
 * zero-terminated. The offsets given below are those of a 32-bit build, where
 * they are checked at compile time. In a 64-bit build only the fields that carry
 * pointers are 8 bytes wide; the 64-bit offsets are listed with each record.
 * Handles passed as 32-bit values (metafiles, bitmaps) are issued by the library's
 * handle table, never pointers.
 */
#ifndef QUOV200A_H
#define QUOV200A_H

#include <stddef.h>
#include <stdint.h>

/* The records use anonymous unions, which C has from C11 on (C++ always has them). */
#if !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ < 201112L
#error "Quov200A.h needs C11 or later (anonymous unions in TOruActionParams): compile with -std=c11"
#endif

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

/** The engine handle; opaque to the host. */
typedef struct TOruEngineHandle TOruEngineHandle;

/** Host callback: (UserData, Kind, Value, Data). Kind 1 is a numbered message
 *  with its zero-terminated text in Data; kind 2 the page count of a merge
 *  file (Data: an empty text); kind 3 an imported page (Data: TOruImportRecord*).
 *  Messages (Value, then the text):
 *    1  the bookmark name between "Bookmark \"" and "\" not found"
 *    2  "Invalid bitmap", or the reason an image was not made ("Unknow data format")
 *    3  "Cannot open file " + name (begin document then fails)
 *    4  "Metafile error " + detail
 *    6  "Problem in importfile " + name (merging is switched off for the document)
 *    7  "Page has not been started" (end page without a page)
 *    8  "Page already started" (start page while a page is open)
 *   10  "Embed Font: " + font name (integer property 21)
 *   11  a notice in its own words, for example "The document has no page: an empty
 *       page was added" (end document of a document without pages)
 *  Any other number carries "internal error " + detail.
 *
 *  Limits: a metafile of at most 1 GiB (larger ones get no handle); bitmap pixel data of
 *  at most 1 GiB (ORUPDF_CreateBitmap, ORUPDF_LoadBitmapFile give 0 beyond); a bitmap is
 *  converted to at most 256 MiB of 24-bit rows, rows beyond are left out; an RLE8 bitmap
 *  keeps the rows up to the last one its data paint, at most 128 bytes of rows per byte
 *  of data; JPEG is used for images of at most 65,500 pixels a side, larger ones are
 *  compressed with Flate; a stream of a merge file decodes to at most 256 MiB (the page
 *  is left out with message 6 beyond); a page is at most 14,400 points a side when a
 *  metafile sizes it (a larger picture is scaled down to fit). */
typedef void(ORUPDF_CALL* TOruCallback)(void* UserData, int32_t Kind, int32_t Value, void* Data);

/** Debugger output: the few failure texts the engine also writes for a debugger
 *  (a damaged metafile, a failed JPEG compression). Silent until a host installs one. */
typedef void(ORUPDF_CALL* TOruDebugOutput)(void* UserData, const char* Text);

/** ORUPDF_Action's result when the action raised an error; no action returns it otherwise. */
#define ORUPDF_ACTION_ERROR INT32_MIN

/** Boolean results are one byte: 1 true, 0 false. */
typedef uint8_t TOruBool;

/* Action codes.
 *
 * Params is a zero-terminated text for 4533, 4538, 4548, 4552 and 4553, a buffer for 4537,
 * and a TOruActionParams record for the others that take one; the engine writes into it
 * only where "out" is said below. "Device units" are host units at the device resolution:
 * the XRes/YRes of the last ORUPDF_InitializePage, 72 per inch (points) without one. The
 * engine turns them into points with MulDiv(v, 72, resolution). Points are measured from
 * the top-left page corner, y downwards. Every action returns 0 unless a result is given. */
#define ORUPDF_BEGINDOC      4533 /**< Params: file name, "" for memory output, NULL keeps the last name */
#define ORUPDF_ENDDOC        4534 /**< a document without pages gets one empty page (message 11) */
#define ORUPDF_STARTPAGE     4535 /**< size, resolution and rotation from ORUPDF_InitializePage;
                                         without it 576 x 800 points. Fails with "Invalid page
                                         resolution" for a negative resolution and "Invalid page
                                         size" for a size that is not positive in points. */
#define ORUPDF_ENDPAGE       4536
#define ORUPDF_COPYOUTPUT    4537 /**< Params NULL: returns the output's size. Params a buffer:
                                         with Data > 0 copies at most Data bytes and returns
                                         max(size, Data); with Data <= 0 copies the WHOLE output
                                         (the buffer must hold the size asked before) and
                                         returns the size. 0 without output. */
#define ORUPDF_SAVEOUTPUT    4538 /**< Params: file name */
#define ORUPDF_CLOSEOUTPUT   4539
/** Data: a bitmap handle, the current page's thumbnail. Ignored without an open page; a
 *  value that is not a live bitmap handle gives message 2. */
#define ORUPDF_THUMBNAIL     4540
/** A link area on the open page ("No page active!" without one). Reads X, Y, Width,
 *  Height (device units); Target: a destination name (action 4542), or an address starting
 *  "http://", "https://" or "mailto:", or "Launch://file", or "GoToR://file#destination";
 *  with TextFlags bit 0x01 TextPtr is an 8-bit text of PDF action entries, which then
 *  replaces the target (message 11 when it is not well-formed). */
#define ORUPDF_LINK          4541
/** A named destination. Reads Target (the name), X and Y (device units) on the open page,
 *  or on the page to come between pages. */
#define ORUPDF_DESTINATION   4542
/** An outline item. Reads the title (Name, converted with integer property 24; or with
 *  TextFlags bit 0x02 the zero-terminated UTF-16 text at TextPtr), Target (a destination
 *  name; the item then goes there and Kind is not used), Kind (ORUPDF_DEST_ values),
 *  X, Y, Width, Height (device units), Extra (the zoom of ORUPDF_DEST_XYZ, 0 keeps it),
 *  OutlineMode and OutlineLevel (ORUPDF_OUTLINE_ values). Out: OutlineMode 4 becomes 6.
 *  Result: the item's index from 1 (0 for mode 2 with a nonzero level: no item).
 *  "Device is not open!" outside a document. */
#define ORUPDF_BOOKMARK      4543
/** Data: a metafile handle; Params: TOruActionParams or NULL (all zero). Reads X, Y (the
 *  picture's top-left corner) and Width, Height (its size; 0 or less: the picture's own)
 *  in device units; Kind and Extra are the metafile's units per inch across and down (0 or
 *  less: from its header). Without an open page the picture starts a page of its size. A
 *  value that is not a live enhanced-metafile handle plays nothing. */
#define ORUPDF_METAFILE      4544
/** Begins a form XObject between pages. Reads Name (the form's name, placed by 4547),
 *  Width and Height in host units at the XRes/YRes of ORUPDF_InitializePage (the device
 *  resolution, else 72, when those are not positive); Kind is not used. Fails with "Stream
 *  is active - XForm may not be created!" while a page is open. An open form is ended first. */
#define ORUPDF_BEGINFORM     4545
#define ORUPDF_ENDFORM       4546 /**< ends the open form; nothing without one */
/** Places a form XObject (Name: a name given to 4545, or "inpageN" of a merge file) at
 *  X, Y with size Width, Height (device units; 0: the form's own size); Kind is not used.
 *  An unknown name places nothing. */
#define ORUPDF_DRAWFORM      4547
/** Data 101 and Params "Name=Replacement": text in font Name is drawn with font
 *  Replacement (names without regard to case); result -1. Other Data, or NULL: 0. */
#define ORUPDF_FONTSUBST     4548
/** An image, placed at Left, Top with size X, Y, all in points (not device units), from
 *  the first of: Width > 0, the number of an image made before; Height nonzero, a bitmap
 *  handle; BitmapInfo and Bits both set, a BITMAPINFO header with its colour table and the
 *  pixel rows; Image.Data set, Image.Length bytes of kind Image.DataKind (ORUPDF_IMAGEDATA_
 *  values) for Image.Width x Image.Height pixels. Out: Width, the image's number for later
 *  calls; 0 or less when no image was made (message 2 for data the engine cannot use).
 *  Nothing set fails with "Wrong Arguments for ORUPDF_EXBITMAP". */
#define ORUPDF_EXBITMAP      4549
/** A form field on the open page over Left, Top to Left + X, Top + Y in points (not device
 *  units). Reads Width bit 0x01 (a check box, ticked when Kind is nonzero; else a text
 *  field), Height (text field bits: 0x01 multi-line, 0x02 right aligned, 0x04 centred),
 *  Field.ToolTip and Field.Value (8-bit texts, NULL for none). NULL Params: nothing. */
#define ORUPDF_FORMFIELD     4550
#define ORUPDF_RESET         4551 /**< resets the drawing state (as ORUPDF_InitializePage does) */
#define ORUPDF_JAVASCRIPT    4552 /**< Params: "Name=Script"; result: the script's object number, -1 without "=" */
#define ORUPDF_OPENACTION    4553 /**< Params: "OpenAction=Name": the scripts of that name run on opening; result -1 */
#define ORUPDF_VERSION       4554 /**< result 275 */
#define ORUPDF_METAFILEERROR 4555 /**< result 1 after a damaged metafile record since begin document */

/* Destination kinds (TOruActionParams.Kind of action 4543); positions are the item's X, Y. */
#define ORUPDF_DEST_XYZ   0 /**< left, top and zoom Extra */
#define ORUPDF_DEST_FIT   1
#define ORUPDF_DEST_FITV  2 /**< left */
#define ORUPDF_DEST_FITH  3 /**< top */
#define ORUPDF_DEST_FITR  4 /**< the rectangle X, Y, Width, Height */
#define ORUPDF_DEST_FITB  5 /**< also any value without its own meaning */
#define ORUPDF_DEST_FITBV 6 /**< left */
#define ORUPDF_DEST_FITBH 7 /**< top */

/* Outline modes (TOruActionParams.OutlineMode of action 4543): where the new item goes,
 * relative to the item added last (the current item); N is OutlineLevel. An item joins a
 * level as its last item. */
#define ORUPDF_OUTLINE_NEXT     0 /**< at the current item's level (also 1 and unknown modes) */
#define ORUPDF_OUTLINE_UP       2 /**< N 0: at the level of the current item's parent; N nonzero:
                                       only moves the current item up, no item (result 0) */
#define ORUPDF_OUTLINE_DOWN     3 /**< N > 0: N levels below the current item (empty items fill the
                                       levels between); N <= 0: at the level of the item -N levels up */
#define ORUPDF_OUTLINE_CHILD    4 /**< taken as mode 6 (and written back as 6) */
#define ORUPDF_OUTLINE_LEVELOF  5 /**< N 0: the top level; N from 1 to the new index - 1: the level of
                                       item N; N < 0: of the item -N levels up; else of the current item */
#define ORUPDF_OUTLINE_CHILDOF  6 /**< N 0: the top level; N from 1 to the new index - 1: a child of
                                       item N; N < 0: of the item -N levels up; else of the current item */

/* Kinds of image data (TOruImageDataRef.DataKind). Raw samples are 8 bits per component
 * in rows without padding; only complete rows are kept. */
#define ORUPDF_IMAGEDATA_JPEG        2  /**< a JPEG file, RGB */
#define ORUPDF_IMAGEDATA_CCITTG4     3  /**< CCITT fax data, group 4 */
#define ORUPDF_IMAGEDATA_CCITTG3     4  /**< group 3, one-dimensional */
#define ORUPDF_IMAGEDATA_CCITTG32D   5  /**< group 3, two-dimensional */
#define ORUPDF_IMAGEDATA_JPEGCMYK    6
#define ORUPDF_IMAGEDATA_JPEGGRAY    7
#define ORUPDF_IMAGEDATA_RGB         8
#define ORUPDF_IMAGEDATA_CMYK        9
#define ORUPDF_IMAGEDATA_GRAY       10

/** Image data of action 4549 (the bytes of TOruActionParams.Name).
 *  32-bit offsets within the record: Data 32, Length 36, DataKind 40, Width 44, Height 48.
 *  64-bit (Name at 40): Data 40, Length 48, DataKind 52, Width 56, Height 60. */
typedef struct TOruImageDataRef
{
    const void* Data;
    int32_t Length;
    int32_t DataKind;
    int32_t Width;
    int32_t Height;
} TOruImageDataRef;

/** Form field texts of action 4550 (the bytes of TOruActionParams.Name).
 *  32-bit offsets within the record: ToolTip 36, Value 40.
 *  64-bit (Name at 40): ToolTip 48, Value 56. */
typedef struct TOruFieldTextRef
{
    int32_t Reserved;
    const char* ToolTip;
    const char* Value;
} TOruFieldTextRef;

/** Parameter record of ORUPDF_Action. Which fields an action reads is given
 *  with the action. 32-bit offsets: Left 0, Top 4, X 8, Y 12, Width 16,
 *  Height 20, Kind 24, Extra 28, Name 32, Target 288, OutlineMode 544,
 *  OutlineLevel 548, TextFlags 552, TextPtr 560; size 564.
 *  64-bit: Kind and Extra share their slot with a pointer (action 4549 passes a
 *  BITMAPINFO header and its bits there), so from Kind on: Kind 24, Extra 32,
 *  Name 40, Target 296, OutlineMode 552, OutlineLevel 556, TextFlags 560,
 *  TextPtr 568; size 576. */
typedef struct TOruActionParams
{
    int32_t Left;
    int32_t Top;
    int32_t X;
    int32_t Y;
    int32_t Width;
    int32_t Height;
    union
    {
        int32_t Kind;               /**< destination kind, x resolution of a metafile, ticked flag */
        const void* BitmapInfo;     /**< action 4549: BITMAPINFO header */
    };
    union
    {
        int32_t Extra;              /**< zoom, y resolution of a metafile */
        const void* Bits;           /**< action 4549: the bitmap's bits */
    };
    union
    {
        char Name[256];             /**< bookmark title, form name */
        TOruImageDataRef Image;     /**< action 4549 */
        TOruFieldTextRef Field;     /**< action 4550 */
    };
    char Target[256];               /**< destination name or link target */
    int32_t OutlineMode;
    int32_t OutlineLevel;
    int32_t TextFlags;              /**< 0x01: TextPtr is the link's action text; 0x02: TextPtr is a UTF-16 title */
    int32_t Reserved556;
    const void* TextPtr;
} TOruActionParams;

/** Page record of ORUPDF_InitializePage; the same layout in 32-bit and 64-bit builds.
 *  Offsets: PageWidth 0, PageHeight 4, XRes 8, YRes 12, Flags 16,
 *  TextColorOverride 20, XOrigin 24, Reserved 28, Thumbnails 32; size 36. */
typedef struct TOruPageRecord
{
    int32_t PageWidth;              /**< host units */
    int32_t PageHeight;
    int32_t XRes;                   /**< dots per inch */
    int32_t YRes;
    int32_t Flags;                  /**< orientation: flags & 3 = 3 rotates 270, flags & 1 rotates 90, flags & 2
                                         or the value 180 rotates 180, anything else 0 */
    int32_t TextColorOverride;      /**< 0x1FFFFFFF: none */
    int32_t XOrigin;                /**< host x that maps to the left page edge */
    int32_t Reserved;
    uint8_t Thumbnails;             /**< nonzero: page thumbnails on */
    uint8_t Padding[3];
} TOruPageRecord;

#pragma pack(push, 1)
/** Command record of _ORUPDF_ORUTEXEC, packed. 32-bit offsets: StyleFlags 16,
 *  FontSize 20, Command 36, LineWidth 49, BitmapHandle 81, ImageNumber 85,
 *  UseTextColorOverride 106, Baseline 109, TextColor 113, BackColor 117,
 *  ExtraFlags 121, FontName 129, ExtraKind 259, ExtraData 263, ExtraSize 267,
 *  Charset 271; size 272. 64-bit: ExtraData is 8 bytes, so ExtraSize 271,
 *  Charset 275; size 276. */
typedef struct TOruDrawCommand
{
    uint8_t Reserved0[16];
    int32_t StyleFlags;             /**< 0x01 italic, 0x02 bold, 0x08 subscript, 0x10 superscript, 0x20 strike-out */
    int32_t FontSize;
    uint8_t Reserved24[12];
    uint8_t Command;                /**< 0 text, 2 image, 3-6 borders, 7 background, 10 underline */
    uint8_t Reserved37[12];
    int32_t LineWidth;
    uint8_t Reserved53[28];
    uint32_t BitmapHandle;
    int32_t ImageNumber;            /**< negative until the engine made the image; written back */
    uint8_t Reserved89[17];
    uint8_t UseTextColorOverride;
    uint8_t Reserved107[2];
    int32_t Baseline;
    uint32_t TextColor;             /**< 0x00BBGGRR */
    uint32_t BackColor;             /**< 0x1FFFFFFF, 0xFF000005, 0x80000005: none */
    uint8_t ExtraFlags;             /**< 0x01 image data attached, 0x02 Charset valid */
    uint8_t Reserved122[7];
    char FontName[130];
    int32_t ExtraKind;              /**< text: 345612 when ExtraData holds advance widths */
    const void* ExtraData;
    int32_t ExtraSize;
    uint8_t Charset;
} TOruDrawCommand;
#pragma pack(pop)

/** Import record handed to the host with callback kind 3 and read by
 *  ORUPDF_ProcessPDF (ORUPDF_GetPDFPage fills one too). 32-bit offsets: Size 0,
 *  PageNumber 4, Abort 8, File 12, One 16,
 *  PageWidth 28, PageHeight 32, Content 44; size 92. 64-bit: Content 48
 *  (after 4 bytes of padding), size 104. */
typedef struct TOruImportRecord
{
    int32_t Size;                   /**< bytes of decoded content */
    int32_t PageNumber;             /**< counted from 1 in each document */
    int32_t Abort;                  /**< the host sets it nonzero to stop importing */
    uint32_t File;                  /**< the PDF file handle of ORUPDF_GetPDFPage, or during
                                         callback kind 3 a handle of the imported page (0: none);
                                         ORUPDF_ProcessPDF takes the page's fonts from it */
    int32_t One;                    /**< always 1 */
    int32_t Reserved20[2];
    float PageWidth;                /**< points */
    float PageHeight;
    int32_t Reserved36[2];
    const char* Content;            /**< decoded content; valid only during the callback */
    int32_t Reserved48[11];
} TOruImportRecord;

/** Creates an engine handle. Version above 2 gives NULL. The callback receives
 *  UserData first; it is not called before the first ORUPDF_Action. */
ORUPDF_API TOruEngineHandle* ORUPDF_CALL ORUPDF_Initialize(int32_t Reserved1, int32_t Reserved2, int32_t Reserved3,
                                                           int32_t Version, TOruCallback Callback, void* UserData);

/** Frees the handle. An open document is dropped without its trailer. NULL is ignored. */
ORUPDF_API void ORUPDF_CALL ORUPDF_Finalize(TOruEngineHandle* Handle);

/** Runs action Code (4533 to 4555, see the ORUPDF_ codes). A NULL handle or a code
 *  outside the range gives -1; a failed action gives ORUPDF_ACTION_ERROR. Params is not
 *  const because actions 4537, 4543 and 4549 write into it; C++ hosts have an overload for
 *  const texts at the end of this header. */
ORUPDF_API int32_t ORUPDF_CALL ORUPDF_Action(TOruEngineHandle* Handle, int32_t Code, int32_t Data, void* Params);

/* String property ids (ORUPDF_SetSProp). */
#define ORUPDF_SPROP_AUTHOR          1
#define ORUPDF_SPROP_CREATIONDATE    2
#define ORUPDF_SPROP_MODDATE         3
#define ORUPDF_SPROP_PRODUCER        4
#define ORUPDF_SPROP_TITLE           5
#define ORUPDF_SPROP_SUBJECT         6
#define ORUPDF_SPROP_KEYWORDS        7
#define ORUPDF_SPROP_NEVEREMBED      9  /**< font list */
#define ORUPDF_SPROP_OWNERPASSWORD  10
#define ORUPDF_SPROP_USERPASSWORD   11
#define ORUPDF_SPROP_MERGEFILE      12
#define ORUPDF_SPROP_EMBEDONLY      13  /**< font list */
#define ORUPDF_SPROP_RESERVEDA      14
#define ORUPDF_SPROP_RESERVEDB      15
#define ORUPDF_SPROP_OTHERINFO      16  /**< "key=value" lines */
#define ORUPDF_SPROP_MERGEPASSWORD  20  /**< password of the merge file */

/* Integer property ids (ORUPDF_SetIProp). */
#define ORUPDF_IPROP_ARMOUR          1  /**< 1 ASCII85, 2 ASCIIHex */
#define ORUPDF_IPROP_COMPRESSION     2  /**< ORUPDF_COMPRESS_ values */
#define ORUPDF_IPROP_PAGEMODE        3  /**< ORUPDF_PAGEMODE_ values */
#define ORUPDF_IPROP_FONTEMBEDDING   4  /**< ORUPDF_EMBED_ values */
#define ORUPDF_IPROP_COMPRESSSWITCH  5  /**< nonzero selects ORUPDF_COMPRESS_FAST */
#define ORUPDF_IPROP_NOJPEGPASS      6
#define ORUPDF_IPROP_SECURITY        7  /**< ORUPDF_SECURITY_ bits */
#define ORUPDF_IPROP_MERGEMODE       8
#define ORUPDF_IPROP_READONLY        9
#define ORUPDF_IPROP_HOSTUNIT       10
#define ORUPDF_IPROP_THUMBNAILMONO  11
#define ORUPDF_IPROP_JPEG           12  /**< JPEG for true-colour bitmaps, below */
#define ORUPDF_IPROP_COMPRESSION2   13  /**< same as ORUPDF_IPROP_COMPRESSION */
#define ORUPDF_IPROP_OPENACTION     14  /**< ORUPDF_OPENZOOM_ values */
#define ORUPDF_IPROP_KEYLENGTH      15  /**< 1 128-bit keys (revision 3, "%PDF-1.4"); any other value 40-bit (revision 2) */
#define ORUPDF_IPROP_REPORTEMBED    21
#define ORUPDF_IPROP_TEXTSCALE      22  /**< percent */
#define ORUPDF_IPROP_BOOKMARKCHARSET 24
#define ORUPDF_IPROP_THUMBNAILS     25
#define ORUPDF_IPROP_DRAWOPTIONS    26  /**< ORUPDF_DRAW_ bits, the low 16 bits kept */
#define ORUPDF_IPROP_AUTOLINKS      27

/* Values of ORUPDF_IPROP_COMPRESSION: 0 none, any other nonzero value best Flate. */
#define ORUPDF_COMPRESS_NONE         0
#define ORUPDF_COMPRESS_RUNLENGTH    2
#define ORUPDF_COMPRESS_FAST         3  /**< Flate, zlib level 1 */
#define ORUPDF_COMPRESS_BEST         9  /**< Flate, zlib level 9 */

/* Values of ORUPDF_IPROP_PAGEMODE, written at end document; other values write no page mode. */
#define ORUPDF_PAGEMODE_NONE         0  /**< /UseNone */
#define ORUPDF_PAGEMODE_OUTLINES     1  /**< /UseOutlines: the bookmarks shown */
#define ORUPDF_PAGEMODE_THUMBS       2  /**< /UseThumbs */
#define ORUPDF_PAGEMODE_FULLSCREEN   3  /**< /FullScreen */

/* Values of ORUPDF_IPROP_FONTEMBEDDING, read when a font is first used. Fonts for Chinese,
 * Japanese and Korean are never embedded. Modes 1, 4 and 5 leave out the fonts the font
 * lists exclude (string properties 9 and 13); mode 2 does not consult the lists. */
#define ORUPDF_EMBED_NONE            0  /**< TrueType fonts by reference (the default) */
#define ORUPDF_EMBED_WHOLE           1  /**< whole font files */
#define ORUPDF_EMBED_SYMBOLIC        2  /**< whole font files of symbolic fonts only */
#define ORUPDF_EMBED_STANDARD        3  /**< every font replaced by a standard Type 1 font: Courier, Times,
                                             Symbol, ZapfDingbats (for Wingdings), else Helvetica */
#define ORUPDF_EMBED_CODEPAGE        4  /**< subsets: the whole code page of a text font, the characters
                                             drawn of a symbolic font */
#define ORUPDF_EMBED_SUBSET          5  /**< subsets of the characters drawn; a font that draws only
                                             blanks is not embedded */

/* Bits of ORUPDF_IPROP_SECURITY (the low byte kept), read at begin document. Passwords are
 * string properties 10 and 11. */
#define ORUPDF_SECURITY_ENCRYPT      0x01  /**< encrypt the document; without it the other bits do nothing */
#define ORUPDF_SECURITY_PRINT        0x02  /**< allow printing (with 128-bit keys in high quality) */
#define ORUPDF_SECURITY_CHANGE       0x04  /**< allow changes */
#define ORUPDF_SECURITY_COPY         0x08  /**< allow copying text and graphics */
#define ORUPDF_SECURITY_ANNOTATE     0x10  /**< allow annotations and form filling */
#define ORUPDF_SECURITY_LOWQUALITY   0x20  /**< with 128-bit keys and 0x02: printing in low quality only */

/* ORUPDF_IPROP_JPEG: 0 off; 1 to 5 on with quality 10, 25, 50, 75, 100; a negative value -q
 * on with quality q; above 5 on, the quality kept (25 after ORUPDF_Initialize). Applies to
 * bitmaps larger than 8 x 8 pixels, not to thumbnails; a metafile's bitmaps use at most
 * quality 90. */

/* Values of ORUPDF_IPROP_OPENACTION (the low byte kept), written at end document: the
 * document opens at its first page with that zoom; other values set no open action. */
#define ORUPDF_OPENZOOM_NONE         0
#define ORUPDF_OPENZOOM_FIT          1  /**< /Fit: the whole page */
#define ORUPDF_OPENZOOM_FITV         2  /**< /FitV: the page's height */
#define ORUPDF_OPENZOOM_FITH         3  /**< /FitH: the page's width */

/* Bits of ORUPDF_IPROP_DRAWOPTIONS. The word is also written, in decimal, into the file's
 * third line; bits without a name are kept and do nothing. */
#define ORUPDF_DRAW_NOPATCOPY        0x0001  /**< pattern fills with the PATCOPY raster operation are not drawn */
#define ORUPDF_DRAW_NOFILLS          0x0002  /**< fills become strokes: filled shapes are drawn as outlines */
#define ORUPDF_DRAW_SKIPWHITE        0x0004  /**< white fills, white rectangles and white text backgrounds are
                                                  skipped; with ORUPDF_DRAW_PDF13 transparent 1-bit images get
                                                  a colour-key mask */
#define ORUPDF_DRAW_GLYPHPLACEMENT   0x0008  /**< text is always set glyph by glyph */
#define ORUPDF_DRAW_NOTEXTCLIP       0x0010  /**< clipping rectangles of text records are ignored */
#define ORUPDF_DRAW_METAFILECLIP     0x0020  /**< a metafile's clip records (intersect-clip rectangle, select-clip
                                                  region) are applied */
#define ORUPDF_DRAW_RESETMATRIX      0x0040  /**< a change of transformation returns to the page's base system
                                                  ("Q"/"q") instead of undoing the previous matrix */
#define ORUPDF_DRAW_NOTEXTFIT        0x0080  /**< text is never fitted to its given width by character or word
                                                  spacing */
#define ORUPDF_DRAW_NOBITMAPCROP     0x0100  /**< bitmaps are not cut to their source rectangle */
#define ORUPDF_DRAW_PDF13            0x0200  /**< PDF 1.3 features: colour-key masks for images (the library's
                                                  files are "%PDF-1.4" in any case) */
#define ORUPDF_DRAW_COARSECOORDS     0x0400  /**< a metafile's coordinates use divisor 4 (without either bit:
                                                  1 for a window up to 30000 units a side, else 4) */
#define ORUPDF_DRAW_FINECOORDS       0x0800  /**< divisor 1 whatever the window, unless 0x0400 is set too */
#define ORUPDF_DRAW_NOFRAMEFIT       0x4000  /**< a metafile's frame is not fitted into the target rectangle */

/** Sets string property Id (1-7, 9-16, 20) to a zero-terminated text (NULL counts as "").
 *  1 author, 2 creation date and 3 modification date
 *  (PDF date texts, "D:20261225093000", written unchanged), 4 producer, 5 title, 6 subject,
 *  7 keywords, 9 never-embed fonts, 10 owner password, 11 user password, 12 merge file,
 *  13 embed-only fonts, 14/15 reserved, 16 further information entries ("key=value" lines),
 *  20 password of the merge file (its user or owner password; the output's passwords are
 *  10 and 11).
 *
 *  Merge file (12) and merge mode (integer property 8), read at begin document: modes 1, 4
 *  and 5 continue the file, which starts the output unchanged when it has classic
 *  cross-reference tables that point at their objects and is not encrypted, and is
 *  otherwise first rewritten into such a file (encrypted with the output's key when the
 *  output is encrypted); the new document is an update section appended to it. Mode 1
 *  makes its pages the first pages of the document, mode 4 its page tree the first kid,
 *  mode 5 keeps them out of the page tree; modes 1 and 4 keep its outline (unless the
 *  document makes one), names, page labels, metadata and language. Modes 2 and 3 make page N a form "inpageN"
 *  (action 4547 places it); read-only mode (integer property 9) hands each page to the
 *  callback (kind 3) instead. A page that cannot be read is left out with message 6
 *  "Problem in importfile NAME page N: ..."; a file that cannot be read gives message 6
 *  with its name and the document goes on without it. Kind 2 reports the pages found.
 *  Font lists are comma text; names with blanks go in double quotes.
 *  Returns 0 for a NULL handle or an unknown id. */
ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_SetSProp(TOruEngineHandle* Handle, int32_t Id, const char* Value);

/** Sets integer property Id (1-15, 21, 22, 24-27). 1 ASCII armour (1 ASCII85, 2 hex),
 *  2/13 compression (2 RunLength, 3 fast Flate, other nonzero best Flate),
 *  3 page mode, 4 font embedding, 5 compress switch, 6 no JPEG pass-through,
 *  7 security flags, 8 merge mode, 9 read-only, 10 host unit, 11 thumbnail depth,
 *  12 JPEG, 14 open action, 15 key length, 21 report embedding, 22 text scaling %,
 *  24 bookmark charset, 25 thumbnails, 26 drawing options, 27 automatic links.
 *  Ids 1-4, 7, 13-15 and 27 keep the low byte of Value (258 for id 2 is RunLength), 26 the
 *  low 16 bits; 5, 6, 11, 21 and 25 only test it against 0; the others keep all of it.
 *  All are 0 after ORUPDF_Initialize except the JPEG quality (25). Begin document sets 24
 *  back to 0 and every drawing reset (begin document, ORUPDF_InitializePage, action 4551, a
 *  metafile played outside page content) sets 22 back to 0, so those two are set afterwards. Bit 0x01 of 27: text starting
 *  "http://" also becomes a link to that address, text starting "bookm://" a link to the
 *  destination named by the rest and is not drawn.
 *  Returns 0 for a NULL handle or an unknown id. */
ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_SetIProp(TOruEngineHandle* Handle, int32_t Id, int32_t Value);

/** Records the host page geometry for action 4535 and direct drawing, sets the
 *  device resolution and resets the drawing state. Returns 0 for a NULL handle or page. */
ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_InitializePage(TOruEngineHandle* Handle, int32_t Reserved,
                                                      const TOruPageRecord* Page);

/** Host x to points: round((X - XOrigin) * 72 / XRes), halves to even. NULL handle: X. */
ORUPDF_API int32_t ORUPDF_CALL ORUPDF_XPOS(TOruEngineHandle* Handle, int32_t X);

/** Host y to points: round(Y * 72 / YRes), halves to even. NULL handle: Y. */
ORUPDF_API int32_t ORUPDF_CALL ORUPDF_YPOS(TOruEngineHandle* Handle, int32_t Y);

/** Draws one element of a host text engine on the open page, as Command->Command says:
 *  0 a text run (Text, zero-terminated; ExtraKind 345612 with ExtraData: one 32-bit
 *  advance per character), 2 an image (BitmapHandle, or with ExtraFlags 0x01 the data
 *  ExtraData/ExtraSize of kind ExtraKind; made once, its number written to ImageNumber
 *  and placed again by later calls with the record), 3/4/5/6 the top/left/bottom/right
 *  border line of Rect (LineWidth), 7 a background in BackColor, 10 an underline one
 *  pixel row per 72 dpi below Baseline in the text colour; other values draw nothing.
 *  Rect: Left, Top, Right, Bottom in host units: with integer property 10 at 200 or
 *  above pixels at the resolution of ORUPDF_InitializePage, else twips; y points down,
 *  x counts from the page record's XOrigin. FontSize is in points (a character height);
 *  BackColor 0x1FFFFFFF, 0xFF000005 or 0x80000005 is none, and white behind text is none.
 *  Always returns 0. A failed element is left out; ORUPDF_GetLastError then gives its
 *  message (for example "Output is not open!" without a page), which also goes to the
 *  callback as message 11, and 0 after an element that was drawn. A bitmap that is not
 *  usable gives message 2 and no image; an ImageNumber the document never gave out
 *  places nothing. */
ORUPDF_API int32_t ORUPDF_CALL _ORUPDF_ORUTEXEC(TOruEngineHandle* Handle, TOruDrawCommand* Command,
                                                const int32_t* Rect, const char* Text, int32_t Reserved1,
                                                int32_t Reserved2);

/** Draws decoded PDF page content (Source->Content, Source->Size bytes; Source->PageHeight
 *  points high) on a canvas made by ORUPDF_CreateCanvas (DC 0: none) at Resolution dots
 *  per inch (0 or below: 72), and collects its text as UTF-8 into Buffer (Capacity bytes,
 *  zero-terminated), each shown string followed by a space. Without a canvas a string equal
 *  to the one before it is left out and wide TJ gaps read as spaces. Returns the bytes
 *  written, not counting the terminating zero; NULL Source gives 0, a DC that is not a live
 *  canvas gives 0 and an empty buffer. Content that piles up 20 operands before an
 *  operator fails ("PDF Error"): the result is then ORUPDF_ACTION_ERROR and the text
 *  collected until then stays in Buffer. */
ORUPDF_API int32_t ORUPDF_CALL ORUPDF_ProcessPDF(const TOruImportRecord* Source, char* Buffer, int32_t Capacity,
                                                 uint32_t DC, int32_t Resolution);

/** The message of the last failed action, for example
 *  "Cannot create file out.pdf (4533)": copies at most Size bytes including the
 *  terminating zero into Buffer and returns the full length of the message (0
 *  when the last action succeeded or for a NULL handle). */
ORUPDF_API int32_t ORUPDF_CALL ORUPDF_GetLastError(TOruEngineHandle* Handle, char* Buffer, int32_t Size);

/** Installs the process-wide debugger output (NULL switches it off again). */
ORUPDF_API void ORUPDF_CALL ORUPDF_SetDebugOutput(TOruDebugOutput Output, void* UserData);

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

/* ---- Metafile handles ----
 * A Linux host has no GDI, so the library issues the metafile handles that action
 * 4544 plays. Handles are process-wide nonzero values, valid until deleted, and may
 * be used by several engine handles on one thread at a time. */

/** A new metafile handle holding a copy of Size bytes of an enhanced metafile;
 *  0 when Data is NULL or the bytes do not start with an enhanced-metafile header. */
ORUPDF_API uint32_t ORUPDF_CALL ORUPDF_SetEnhMetaFileBits(uint32_t Size, const uint8_t* Data);

/** A new metafile handle holding the Windows metafile (WMF, with or without a placeable
 *  header) of Size bytes converted to an enhanced metafile; 0 when Data is NULL or the bytes
 *  do not start with a Windows-metafile header. The picture keeps its own size (the placeable
 *  box at its units per inch, else the window extent at 96 dpi); played into a rectangle by
 *  action 4544 it keeps its aspect, scaled to fit from the rectangle's top left corner. A
 *  metafile that carries a complete enhanced metafile in its comments gives that one. A record
 *  that runs past the data ends the picture there, and action 4555 then reports the error. */
ORUPDF_API uint32_t ORUPDF_CALL ORUPDF_SetWinMetaFileBits(uint32_t Size, const uint8_t* Data);

/** A new metafile handle holding the enhanced or Windows metafile read from the file FileName
 *  (a Windows metafile is converted as by ORUPDF_SetWinMetaFileBits); 0 when the file cannot
 *  be read or is neither. */
ORUPDF_API uint32_t ORUPDF_CALL ORUPDF_GetEnhMetaFile(const char* FileName);

/** Releases a metafile handle. Returns 0 for a value that is not a live metafile handle. */
ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_DeleteEnhMetaFile(uint32_t Handle);

/* ---- Existing PDF files ----
 * Pages of a PDF file for ORUPDF_ProcessPDF: the file is read through the engine's PDF
 * reader, which repairs damaged files and decodes every standard filter. Handles are
 * process-wide nonzero values, valid until closed. */

/** Opens a PDF file (Password: the user's or the owner's, NULL for none); 0 when it
 *  cannot be read or the password does not open it. */
ORUPDF_API uint32_t ORUPDF_CALL ORUPDF_OpenPDFFile(const char* FileName, const char* Password);

/** Pages of an open PDF file; 0 for a value that is not a live PDF file handle. */
ORUPDF_API int32_t ORUPDF_CALL ORUPDF_PDFPageCount(uint32_t File);

/** Fills Record for page Page (from 1): Size and Content the decoded content, PageNumber,
 *  One, PageWidth and PageHeight in points, File the handle. The content stays valid until
 *  the next call for the same file or its closing. 0 for a bad handle or page, or a page
 *  whose content cannot be decoded. */
ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_GetPDFPage(uint32_t File, int32_t Page, TOruImportRecord* Record);

/** Closes a PDF file handle. Returns 0 for a value that is not a live PDF file handle. */
ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_ClosePDFFile(uint32_t File);

/* ---- Canvases ----
 * A Linux host has no device contexts, so ORUPDF_ProcessPDF draws on canvases the library
 * issues: white pixels, no antialiasing, one-pixel lines on pixel centres. Handles are
 * process-wide nonzero values, valid until deleted. */

/** A new white canvas of Width x Height pixels; 0 when a side is not in 1..32767, the
 *  canvas would exceed 2^28 pixels or the memory cannot be had. */
ORUPDF_API uint32_t ORUPDF_CALL ORUPDF_CreateCanvas(int32_t Width, int32_t Height);

/** Writes the canvas as a PNG file; 0 for a value that is not a live canvas handle or a
 *  file that cannot be written. */
ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_SaveCanvasPNG(uint32_t Canvas, const char* FileName);

/** Copies the pixels, rows from the top, each 0x00RRGGBB, when Count is at least
 *  Width x Height; returns Width x Height (NULL Pixels or a smaller Count only asks), or 0
 *  for a value that is not a live canvas handle. */
ORUPDF_API int32_t ORUPDF_CALL ORUPDF_GetCanvasPixels(uint32_t Canvas, uint32_t* Pixels, int32_t Count);

/** Releases a canvas handle. Returns 0 for a value that is not a live canvas handle. */
ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_DeleteCanvas(uint32_t Canvas);

#ifdef __cplusplus
}

/* C++ hosts may hand a const text to the actions that only read one (4533, 4538, 4548, 4552,
 * 4553), a string literal or std::string::c_str() for example. Only texts of char take this
 * way; action 4537 then only gives the output's size and never writes into the text. */
namespace quov200a_detail
{
template <typename T> struct TextParam;
template <> struct TextParam<char> { typedef int32_t Result; };
}

template <typename TChar>
inline typename quov200a_detail::TextParam<TChar>::Result ORUPDF_Action(TOruEngineHandle* Handle, int32_t Code,
                                                                        int32_t Data, TChar* Text)
{
    return ORUPDF_Action(Handle, Code, Data, static_cast<void*>(Text));     /* writable: as it is */
}

template <typename TChar>
inline typename quov200a_detail::TextParam<TChar>::Result ORUPDF_Action(TOruEngineHandle* Handle, int32_t Code,
                                                                        int32_t Data, const TChar* Text)
{
    void* params = Code == ORUPDF_COPYOUTPUT ? NULL : static_cast<void*>(const_cast<TChar*>(Text));
    return ORUPDF_Action(Handle, Code, Data, params);
}
#endif

#endif
