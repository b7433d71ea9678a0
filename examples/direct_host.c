/* A host text engine drawing one page through _ORUPDF_ORUTEXEC, as a word processor
 * would: it lays out its own lines and hands the engine each run, border, background and
 * picture with its rectangle. Units are device pixels at 300 dpi (host unit 200).
 *
 *     direct_host OUTPUT.pdf
 *
 * The page holds a title, two columns with headings, a table with borders and a shaded
 * header row, one bitmap placed twice and a formula with a superscript.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <Quov200A.h>

enum
{
    kRes = 300,
    kPageWidth = 2550, /* 8.5 x 11 inches */
    kPageHeight = 3300,
    kMargin = 300,
    kColumnGap = 150,
    kNoColor = 0x1FFFFFFF,
    kAdvanceKind = 345612
};

typedef struct THost
{
    TOruEngineHandle* Engine;
    int Failures;
} THost;

static void ORUPDF_CALL OnMessage(void* user, int32_t kind, int32_t number, void* data)
{
    THost* host = (THost*)user;
    if (kind == 1)
    {
        fprintf(stderr, "engine message %d: %s\n", (int)number, (const char*)data);
        ++host->Failures;
    }
}

static void Draw(THost* host, TOruDrawCommand* command, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 const char* text)
{
    const int32_t rect[4] = {left, top, right, bottom};
    char error[256];
    _ORUPDF_ORUTEXEC(host->Engine, command, rect, text, 0, 0);
    if (ORUPDF_GetLastError(host->Engine, error, sizeof error) > 0)
    {
        fprintf(stderr, "element not drawn: %s\n", error);
        ++host->Failures;
    }
}

/* A run of text in Arial at `size` points with its baseline at `baseline`. */
static void Run(THost* host, const char* text, int32_t left, int32_t baseline, int32_t size, int32_t style)
{
    TOruDrawCommand c;
    memset(&c, 0, sizeof c);
    c.Command = 0;
    c.FontSize = size;
    c.StyleFlags = style;
    c.Baseline = baseline;
    c.TextColor = 0x000000;
    c.BackColor = kNoColor;
    strcpy(c.FontName, "Arial");
    Draw(host, &c, left, baseline - size * kRes / 72, left + (int32_t)strlen(text) * size * kRes / 72,
         baseline + size * kRes / 288, text);
}

/* The same, each character placed at `advance` pixels from the one before, as a host
 * that justifies its lines does. */
static void SpacedRun(THost* host, const char* text, int32_t left, int32_t baseline, int32_t size, int32_t advance)
{
    int32_t advances[64];
    size_t count = strlen(text);
    TOruDrawCommand c;
    size_t i;
    if (count > 64)
        count = 64;
    for (i = 0; i < count; ++i)
        advances[i] = advance;
    memset(&c, 0, sizeof c);
    c.Command = 0;
    c.FontSize = size;
    c.Baseline = baseline;
    c.BackColor = kNoColor;
    strcpy(c.FontName, "Arial");
    c.ExtraKind = kAdvanceKind;
    c.ExtraData = advances;
    Draw(host, &c, left, baseline - size * kRes / 72, left + (int32_t)count * advance, baseline + 20, text);
}

static void Border(THost* host, uint8_t side, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    TOruDrawCommand c;
    memset(&c, 0, sizeof c);
    c.Command = side;
    c.LineWidth = 4;
    Draw(host, &c, left, top, right, bottom, NULL);
}

static void Background(THost* host, uint32_t color, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    TOruDrawCommand c;
    memset(&c, 0, sizeof c);
    c.Command = 7;
    c.BackColor = color;
    Draw(host, &c, left, top, right, bottom, NULL);
}

static void Column(THost* host, int32_t left, const char* heading, const char* const* lines, int count)
{
    int i;
    Run(host, heading, left, 700, 14, 0x02);
    for (i = 0; i < count; ++i)
        Run(host, lines[i], left, 800 + i * 60, 10, 0);
}

static void Table(THost* host, int32_t top)
{
    static const char* const cells[3][3] = {
        {"Region", "Units", "Change"}, {"North", "1200", "+4%"}, {"South", "950", "-2%"}};
    const int32_t width = (kPageWidth - 2 * kMargin) / 3;
    const int32_t height = 80;
    int row, col;
    Background(host, 0xE0D0C0, kMargin, top, kPageWidth - kMargin, top + height - 1);
    for (row = 0; row < 3; ++row)
        for (col = 0; col < 3; ++col)
        {
            const int32_t left = kMargin + col * width, y = top + row * height;
            Border(host, 3, left, y, left + width, y + height);
            Border(host, 4, left, y, left + width, y + height);
            if (row == 2)
                Border(host, 5, left, y, left + width, y + height);
            if (col == 2)
                Border(host, 6, left, y, left + width, y + height);
            Run(host, cells[row][col], left + 20, y + 58, 10, row == 0 ? 0x02 : 0);
        }
}

/* An 8 x 8 bitmap of blue and orange squares, bottom row first. */
static uint32_t MakeBitmap(void)
{
    uint8_t info[40];
    uint8_t bits[8 * 24];
    int x, y;
    memset(info, 0, sizeof info);
    info[0] = 40;
    info[4] = 8;     /* width */
    info[8] = 8;     /* height */
    info[12] = 1;    /* planes */
    info[14] = 24;   /* bits per pixel */
    for (y = 0; y < 8; ++y)
        for (x = 0; x < 8; ++x)
        {
            uint8_t* p = bits + y * 24 + x * 3;
            const int orange = ((x / 2) + (y / 2)) % 2;
            p[0] = orange ? 0x20 : 0xC0;   /* blue, green, red */
            p[1] = orange ? 0x90 : 0x60;
            p[2] = orange ? 0xF0 : 0x20;
        }
    return ORUPDF_CreateBitmap(info, bits);
}

int main(int argc, char** argv)
{
    static const char* const left[] = {"The engine takes each run", "with its own rectangle and", "baseline, so the host keeps", "its own line breaking."};
    static const char* const right[] = {"Borders, backgrounds and", "pictures come the same way,", "one element per call, in", "the order they are drawn."};
    THost host = {NULL, 0};
    TOruPageRecord page;
    TOruDrawCommand picture;
    uint32_t bitmap;
    int failed;
    const int32_t columnWidth = (kPageWidth - 2 * kMargin - kColumnGap) / 2;

    if (argc != 2)
    {
        fprintf(stderr, "usage: %s OUTPUT.pdf\n", argv[0]);
        return 2;
    }
    host.Engine = ORUPDF_Initialize(0, 0, 0, 2, OnMessage, &host);
    ORUPDF_SetSProp(host.Engine, ORUPDF_SPROP_TITLE, "Direct drawing example");
    ORUPDF_SetIProp(host.Engine, ORUPDF_IPROP_COMPRESSION, ORUPDF_COMPRESS_BEST);
    ORUPDF_SetIProp(host.Engine, ORUPDF_IPROP_HOSTUNIT, 200);
    if (ORUPDF_Action(host.Engine, ORUPDF_BEGINDOC, 0, argv[1]) == ORUPDF_ACTION_ERROR)
    {
        char error[256];
        ORUPDF_GetLastError(host.Engine, error, sizeof error);
        fprintf(stderr, "%s\n", error);
        ORUPDF_Finalize(host.Engine);
        return 1;
    }
    memset(&page, 0, sizeof page);
    page.PageWidth = kPageWidth;
    page.PageHeight = kPageHeight;
    page.XRes = page.YRes = kRes;
    page.TextColorOverride = kNoColor;
    ORUPDF_InitializePage(host.Engine, 0, &page);
    ORUPDF_Action(host.Engine, ORUPDF_STARTPAGE, 0, NULL);

    Run(&host, "Quarterly notes", kMargin, 450, 24, 0x02);
    Column(&host, kMargin, "How it works", left, 4);
    Column(&host, kMargin + columnWidth + kColumnGap, "What it draws", right, 4);
    SpacedRun(&host, "JUSTIFIED", kMargin, 1150, 10, 36);
    Table(&host, 1300);

    /* One record for both placements: the engine makes the image on the first call and
     * writes its number into the record, so the second call places the same image. */
    bitmap = MakeBitmap();
    memset(&picture, 0, sizeof picture);
    picture.Command = 2;
    picture.BitmapHandle = bitmap;
    picture.ImageNumber = -1;
    Draw(&host, &picture, kMargin, 1700, kMargin + 300, 2000, NULL);
    Draw(&host, &picture, kMargin + 450, 1700, kMargin + 750, 2000, NULL);

    Run(&host, "E = mc", kMargin, 2200, 14, 0);
    Run(&host, "2", kMargin + 190, 2200, 14, 0x10);

    ORUPDF_Action(host.Engine, ORUPDF_ENDPAGE, 0, NULL);
    failed = ORUPDF_Action(host.Engine, ORUPDF_ENDDOC, 0, NULL) == ORUPDF_ACTION_ERROR;
    ORUPDF_Finalize(host.Engine);
    ORUPDF_DeleteBitmap(bitmap);
    return failed || host.Failures != 0;
}
