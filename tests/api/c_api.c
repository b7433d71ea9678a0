/* A C host: includes the public header and calls every export. Writes a small
 * PDF to the path given as its argument; exits nonzero on the first failure. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Quov200A.h"

/* Drives the library from plain C in one pass: a document with a drawn page and a metafile page,
   then text and a line on a canvas. Each call's result is checked at once, and later checks depend
   on the state left by earlier ones, so the order matters. The counter runs from the start, so its
   one comparison also shows that no earlier call sent a message of kind 1. */
static int messages = 0;

static void ORUPDF_CALL OnMessage(void* userData, int32_t kind, int32_t value, void* data)
{
    (void)userData;
    (void)value;
    (void)data;
    if (kind == 1)
        ++messages;
}

static void ORUPDF_CALL OnDebug(void* userData, const char* text)
{
    (void)userData;
    (void)text;
}

/* Returns from the calling function, so it fits only functions returning int. The condition is
   evaluated once, which lets it hold calls with side effects, and unlike assert it stays active
   under NDEBUG. */
#define CHECK(cond)                                                     \
    do                                                                  \
    {                                                                   \
        if (!(cond))                                                    \
        {                                                               \
            fprintf(stderr, "c_api: check failed: %s\n", #cond);        \
            return 1;                                                   \
        }                                                               \
    } while (0)

/* A Windows metafile: a 192 x 96 window and one rectangle. */
static const uint8_t kWmf[] = {
    0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x05, 0x00, 0x00, 0x00, 0x0C, 0x02, 0x60, 0x00, 0xC0, 0x00,
    0x07, 0x00, 0x00, 0x00, 0x1B, 0x04, 0x50, 0x00, 0xA0, 0x00, 0x10, 0x00, 0x10, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00};

int main(int argc, char** argv)
{
    uint32_t wmf;
    TOruEngineHandle* h;
    TOruPageRecord page;
    TOruDrawCommand command;
    TOruImportRecord import;
    int32_t rect[4] = {0, 0, 100, 100};
    char error[128];
    char text[16];
    uint32_t canvas;
    static uint32_t pixels[200];
    char pngName[4096];

    CHECK(argc == 2);
    /* The 5 covers ".png" and the terminating zero, so the copy and the append below stay inside
       the buffer. */
    CHECK(strlen(argv[1]) + 5 < sizeof pngName);
    strcpy(pngName, argv[1]);
    strcat(pngName, ".png");
    ORUPDF_SetDebugOutput(OnDebug, NULL);
    h = ORUPDF_Initialize(0, 0, 0, 2, OnMessage, NULL);
    CHECK(h != NULL);
    CHECK(ORUPDF_SetSProp(h, 5, "From C") == 1);
    CHECK(ORUPDF_SetSProp(h, 8, "rejected") == 0);
    CHECK(ORUPDF_SetIProp(h, 2, 3) == 1);

    /* Fields not set below stay zero, among them the x origin. */
    memset(&page, 0, sizeof page);
    page.PageWidth = 8500;
    page.PageHeight = 11000;
    page.XRes = 1000;
    page.YRes = 1000;
    CHECK(ORUPDF_InitializePage(h, 0, &page) == 1);
    /* 1000 units at 1000 per inch are one inch, or 72 points; 500 units down give 36, counted from
       the top and not turned over to 792 - 36 = 756. */
    CHECK(ORUPDF_XPOS(h, 1000) == 72);
    CHECK(ORUPDF_YPOS(h, 500) == 36);

    CHECK(ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, argv[1]) == 0);
    CHECK(ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, NULL) == 0);
    memset(&command, 0, sizeof command);
    command.Command = 1;
    CHECK(_ORUPDF_ORUTEXEC(h, &command, rect, "", 0, 0) == 0);
    CHECK(ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, NULL) == 0);
    /* With no page open this still returns 0; the mistake shows only through the callback. A
       second ENDDOC, further down, returns an error instead. */
    CHECK(ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, NULL) == 0);     /* message 7 */
    CHECK(messages == 1);
    wmf = ORUPDF_SetWinMetaFileBits(sizeof kWmf, kWmf);
    CHECK(wmf != 0);
    /* Four bytes are too few for a metafile header, so no handle is made. */
    CHECK(ORUPDF_SetWinMetaFileBits(4, kWmf) == 0);
    CHECK(ORUPDF_Action(h, 4544, (int32_t)wmf, NULL) == 0);     /* a page of its own */
    /* The handle is released before ENDDOC, so closing the document must not need it. */
    CHECK(ORUPDF_DeleteEnhMetaFile(wmf) == 1);
    CHECK(ORUPDF_Action(h, ORUPDF_ENDDOC, 0, NULL) == 0);
    CHECK(ORUPDF_Action(h, ORUPDF_ENDDOC, 0, NULL) == ORUPDF_ACTION_ERROR);
    CHECK(ORUPDF_GetLastError(h, error, sizeof error) > 0);
    CHECK(strcmp(error, "Device not open (4534)") == 0);

    memset(&import, 0, sizeof import);
    CHECK(ORUPDF_ProcessPDF(&import, text, sizeof text, 0, 72) == 0);
    /* The buffer was never filled here, so the call itself must write the terminator even when
       there is no content. */
    CHECK(text[0] == '\0');

    /* A line and a word drawn on a canvas, read back and saved. */
    canvas = ORUPDF_CreateCanvas(20, 10);
    CHECK(canvas != 0);
    CHECK(ORUPDF_CreateCanvas(0, 10) == 0);
    import.Content = "2 5 m 18 5 l S BT (ab) Tj ET";
    import.Size = (int32_t)strlen(import.Content);
    import.PageHeight = 10;
    /* The result is the text length without its terminator: "ab" and the space after it make 3. */
    CHECK(ORUPDF_ProcessPDF(&import, text, sizeof text, canvas, 72) == 3);
    CHECK(strcmp(text, "ab ") == 0);
    /* Without a buffer the call gives the number of pixels needed, 20 x 10 = 200. */
    CHECK(ORUPDF_GetCanvasPixels(canvas, NULL, 0) == 200);
    CHECK(ORUPDF_GetCanvasPixels(canvas, pixels, 200) == 200);
    /* At 72 dpi a unit is a pixel, so the line at height 5 crosses row 5, and index 110 is its
       column 10. The corner keeps the white background. */
    CHECK(pixels[5 * 20 + 10] == 0x000000 && pixels[0] == 0xFFFFFF);
    CHECK(ORUPDF_SaveCanvasPNG(canvas, pngName) == 1);
    CHECK(ORUPDF_DeleteCanvas(canvas) == 1);
    CHECK(ORUPDF_DeleteCanvas(canvas) == 0);
    /* The same record that gave 3 now gives 0, because its canvas is gone. */
    CHECK(ORUPDF_ProcessPDF(&import, text, sizeof text, canvas, 72) == 0);

    ORUPDF_Finalize(h);
    ORUPDF_SetDebugOutput(NULL, NULL);
    return 0;
}
