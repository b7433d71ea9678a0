#!/usr/bin/env python3
"""Writes small seed inputs for one fuzz target into a directory.

Usage: fuzz-seeds.py TARGET DIR [CORPUS_DIR]

Generated files cover the formats each target reads; metafiles of the shared corpus
(when given and present) are added for the metafile player, prefixed with the option
byte the target reads first.
"""
import os
import struct
import sys


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def i32(v):
    return struct.pack("<i", v)


# ---- Device-independent bitmaps ----------------------------------------------------

def dib_header(width, height, bits, compression=0, size_image=0, colors=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, size_image, 2835, 2835, colors, 0)


def palette(count):
    return b"".join(bytes((i * 37 % 256, i * 91 % 256, i * 13 % 256, 0)) for i in range(count))


def rows(width, height, bits, seed=7):
    stride = ((width * bits + 31) // 32) * 4
    return bytes((seed * (i + 1) * 31) % 256 for i in range(stride * height))


def dibs():
    """BITMAPINFO plus bits for each depth and compression the engine reads."""
    out = {}
    for bits in (1, 4, 8):
        out["dib%d" % bits] = dib_header(5, 3, bits) + palette(1 << bits) + rows(5, 3, bits)
    out["dib8-topdown"] = dib_header(4, -2, 8, colors=4) + palette(4) + rows(4, 2, 8)
    rle = bytes((3, 1, 0, 2, 2, 0, 0, 0, 2, 2, 1, 0, 0, 3, 1, 2, 3, 0, 0, 1))
    out["dib-rle8"] = dib_header(6, 3, 8, 1, len(rle), 4) + palette(4) + rle
    out["dib16"] = dib_header(3, 2, 16) + rows(3, 2, 16)
    masks565 = u32(0xF800) + u32(0x07E0) + u32(0x001F)
    out["dib16-565"] = dib_header(3, 2, 16, 3) + masks565 + rows(3, 2, 16)
    out["dib24"] = dib_header(3, 2, 24) + rows(3, 2, 24)
    out["dib32"] = dib_header(2, 2, 32) + rows(2, 2, 32)
    masks32 = u32(0x00FF0000) + u32(0x0000FF00) + u32(0x000000FF)
    out["dib32-fields"] = dib_header(2, 2, 32, 3) + masks32 + rows(2, 2, 32)
    return out


def bmp_file(dib):
    header_size = 40
    colors = struct.unpack_from("<I", dib, 32)[0]
    bits = struct.unpack_from("<H", dib, 14)[0]
    compression = struct.unpack_from("<I", dib, 16)[0]
    table = colors * 4 if colors else (4 << bits if bits <= 8 else 0)
    if compression == 3:
        table = 12
    offset = 14 + header_size + table
    return b"BM" + u32(14 + len(dib)) + u32(0) + u32(offset) + dib


# ---- Image data of the image action ------------------------------------------------

TINY_JPEG = bytes.fromhex(
    "ffd8ffe000104a46494600010100000100010000ffdb004300080606070605080707070909080a0c140d0c0b0b0c1912130f"
    "141d1a1f1e1d1a1c1c20242e2720222c231c1c2837292c30313434341f27393d38323c2e333432ffc0000b080001000101011100"
    "ffc4001f0000010501010101010100000000000000000102030405060708090a0bffc400b5100002010303020403050504040000"
    "017d01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a"
    "3435363738393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a9293949596"
    "9798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2"
    "f3f4f5f6f7f8f9faffda0008010100003f00fbd3ffd9")


def image_data():
    out = {}
    for name, dib in dibs().items():
        out["host-" + name] = bytes((0x01,)) + dib
        out["host-jpeg-" + name] = bytes((0x03,)) + dib
    size = u16(2) + u16(2)
    # Selector bits 4-7 pick the kind 2 + n % 9.
    out["jpeg-rgb"] = bytes((0x00,)) + u16(1) + u16(1) + TINY_JPEG
    out["jpeg-gray"] = bytes((0x50,)) + u16(1) + u16(1) + TINY_JPEG
    out["ccitt-g4"] = bytes((0x30,)) + u16(8) + u16(2) + bytes((0x26, 0xA0, 0x00, 0x10))
    out["raw-rgb"] = bytes((0x60,)) + size + rows(2, 2, 24)
    out["raw-cmyk"] = bytes((0x70,)) + size + bytes(range(16))
    out["raw-gray"] = bytes((0x80,)) + size + bytes((0, 85, 170, 255))
    return out


# ---- TrueType fonts ----------------------------------------------------------------

def sfnt(tables):
    tags = sorted(tables)
    offset = 12 + 16 * len(tags)
    directory = struct.pack(">IHHHH", 0x00010000, len(tags), 16, 0, 0)
    body = b""
    for tag in tags:
        data = tables[tag]
        directory += tag.encode() + struct.pack(">III", 0, offset + len(body), len(data))
        data += b"\0" * (-len(data) % 4)
        body += data
    return directory + body


def cmap4(segments):
    segments = segments + [(0xFFFF, 0xFFFF, 1)]
    n = len(segments)
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * n, 0, 2 * n, 2, 0, 0)
    sub += b"".join(struct.pack(">H", e) for _, e, _ in segments) + b"\0\0"
    sub += b"".join(struct.pack(">H", s) for s, _, _ in segments)
    sub += b"".join(struct.pack(">h", d) for _, _, d in segments)
    sub += b"\0\0" * n
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def simple_glyph():
    # One triangle: a contour of three on-curve points with byte deltas.
    return struct.pack(">hhhhhH", 1, 0, 0, 100, 100, 2) + struct.pack(">H", 0) + bytes((1, 1, 1)) + bytes(
        (0, 100, 0)) + bytes((0, 0, 100))


def composite_glyph(component):
    return struct.pack(">hhhhh", -1, 0, 0, 100, 100) + struct.pack(">HHbb", 0x0002, component, 10, 10)


def truetype_font(long_loca):
    glyphs = [b"", simple_glyph(), simple_glyph(), composite_glyph(1)]
    glyf = b""
    offsets = []
    for g in glyphs:
        offsets.append(len(glyf))
        glyf += g + b"\0" * (-len(g) % 4)
    offsets.append(len(glyf))
    loca = b"".join(struct.pack(">I", o) for o in offsets) if long_loca else b"".join(
        struct.pack(">H", o // 2) for o in offsets)
    head = struct.pack(">IIIIHHQQhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0, 0, 0, 100, 100,
                       0, 8, 2, 1 if long_loca else 0, 0)
    hhea = struct.pack(">I", 0x00010000) + b"\0" * 30 + struct.pack(">H", len(glyphs))
    hmtx = b"".join(struct.pack(">Hh", 500 + 10 * i, 0) for i in range(len(glyphs)))
    maxp = struct.pack(">IH", 0x00005000, len(glyphs))
    cmap = cmap4([(0x41, 0x43, 1 - 0x41), (0x20AC, 0x20AC, 3 - 0x20AC)])
    return sfnt({"cmap": cmap, "glyf": glyf, "head": head, "hhea": hhea, "hmtx": hmtx, "loca": loca, "maxp": maxp})


def fonts():
    out = {"tiny-short-loca.ttf": truetype_font(False), "tiny-long-loca.ttf": truetype_font(True)}
    for root, _, files in os.walk("/usr/share/fonts"):
        for name in sorted(files):
            path = os.path.join(root, name)
            if name.endswith(".ttf") and os.path.getsize(path) <= 300_000 and len(out) < 8:
                with open(path, "rb") as f:
                    out[name] = f.read()
    return out


# ---- Enhanced metafiles ------------------------------------------------------------

def record(kind, body):
    return u32(kind) + u32(8 + len(body)) + body


def emf(records):
    body = b"".join(records) + record(14, u32(0) + u32(16) + u32(20))
    count = len(records) + 2
    header_body = (i32(0) + i32(0) + i32(200) + i32(100) + i32(0) + i32(0) + i32(5292) + i32(2646) +
                   u32(0x464D4520) + u32(0x10000) + u32(0) + u32(count) + u16(4) + u16(0) +
                   u32(0) + u32(0) + u32(0) + i32(960) + i32(960) + i32(254) + i32(254))
    header = record(1, header_body)
    total = len(header) + len(body)
    header = header[:48] + u32(total) + header[52:]
    return header + body


def font_record(index, height, face):
    face16 = face.encode("utf-16-le").ljust(64, b"\0")
    logfont = i32(height) + i32(0) + i32(0) + i32(0) + i32(400) + bytes((0, 0, 0, 0, 0, 0, 0, 0)) + face16
    return record(82, u32(index) + logfont)


def text_record(x, y, text):
    chars = text.encode("utf-16-le")
    chars += b"\0" * (-len(chars) % 4)
    emr_text = i32(x) + i32(y) + u32(len(text)) + u32(76) + u32(0) + i32(0) * 4 + u32(0)
    return record(84, i32(0) * 4 + u32(1) + struct.pack("<ff", 1.0, 1.0) + emr_text + chars)


def metafiles():
    shapes = [record(27, i32(10) + i32(10)), record(54, i32(150) + i32(80)),
              record(43, i32(20) + i32(20) + i32(120) + i32(70)),
              record(42, i32(30) + i32(30) + i32(90) + i32(60)),
              record(30, i32(5) + i32(5) + i32(190) + i32(95)),
              record(33, b""), record(34, i32(-1))]
    text = [font_record(1, -24, "Arial"), record(37, u32(1)), text_record(10, 40, "Hello"),
            font_record(2, -12, "Courier New"), record(37, u32(2)), text_record(10, 80, "Abc 123")]
    return {"shapes.emf": emf(shapes), "text.emf": emf(text), "blits.emf": emf(blits())}


def blits():
    """Gradient fills, and the blits that key out a colour, mask their source or shear it."""
    vertex = lambda x, y, r, g, b: i32(x) + i32(y) + u16(r) + u16(g) + u16(b) + u16(0)
    bounds = i32(0) * 4
    rect = record(118, bounds + u32(2) + u32(1) + u32(0) + vertex(0, 0, 0xFFFF, 0, 0) +
                  vertex(100, 50, 0, 0, 0xFFFF) + u32(0) + u32(1))
    triangle = record(118, bounds + u32(3) + u32(1) + u32(2) + vertex(0, 50, 0xFFFF, 0, 0) +
                      vertex(100, 50, 0, 0xFFFF, 0) + vertex(0, 100, 0, 0, 0xFFFF) + u32(0) + u32(1) + u32(2))
    info = dib_header(4, 4, 24)
    bits = rows(4, 4, 24)
    mask_info = dib_header(4, 4, 1, colors=2) + u32(0) + u32(0xFFFFFF)
    mask_bits = bytes((0x60, 0, 0, 0)) * 4
    identity = struct.pack("<6f", 1, 0, 0, 1, 0, 0)
    source = identity + u32(0xFFFFFF) + u32(0)

    def at(fixed, *parts):
        out, offset = b"", fixed
        for part in parts:
            out += u32(offset) + u32(len(part))
            offset += len(part)
        return out

    transparent = record(116, bounds + i32(10) + i32(10) + i32(40) + i32(40) + u32(0xFFFFFF) + i32(0) + i32(0) +
                         source + at(108, info, bits) + i32(4) + i32(4) + info + bits)
    mask_source = source + at(128, info, bits)
    mask_part = i32(0) + i32(0) + u32(0) + at(128 + len(info) + len(bits), mask_info, mask_bits)
    mask = record(78, bounds + i32(60) + i32(10) + i32(40) + i32(40) + u32(0xAACC0020) + i32(0) + i32(0) +
                  mask_source + mask_part + info + bits + mask_info + mask_bits)
    plg_source = source + at(140, info, bits)
    plg_mask = i32(0) + i32(0) + u32(0) + at(140 + len(info) + len(bits), mask_info, mask_bits)
    plg = record(79, bounds + i32(150) + i32(10) + i32(190) + i32(20) + i32(140) + i32(50) + i32(0) + i32(0) +
                 i32(4) + i32(4) + plg_source + plg_mask + info + bits + mask_info + mask_bits)
    return [rect, triangle, transparent, mask, plg]


def contents():
    page = (b"q 1 0 0 1 10 10 cm 0 0 200 100 re W n 0.5 g 10 10 50 50 re f 1 0 0 RG 2 w [3 1] 0 d "
            b"0 0 m 100 50 l 20 30 40 50 60 70 c S Q BT /F1 12 Tf 1 0 0 1 72 700 Tm (Hello \\(x\\)) Tj "
            b"[(W) -80 (orld) -500 (!)] TJ 14 TL T* <48656c6c6f> Tj (a) ' 1 2 (b) \" ET "
            b"BI /W 2 /H 2 /BPC 8 /CS /G ID \x00\xff\x00\xff EI /P <</MCID 0>> BDC EMC")
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
            b"1 begincodespacerange <0000> <FFFF> endcodespacerange "
            b"2 beginbfchar <0001> <0048> <0002> <00690020> endbfchar "
            b"2 beginbfrange <0010> <0020> <0041> <0030> <0032> [<0061> <0062> <D835DC00>] endbfrange "
            b"endcmap end end")
    return {"collect.txt": b"\x00" + page, "draw.txt": b"\x01" + page, "cmap.txt": b"\x02" + cmap}


# ---- Merge files -------------------------------------------------------------------

def pdf(objects, trailer=b"/Root 1 0 R", base=b"", prev=None):
    """A PDF section from {number: body}: the objects, a table and a trailer."""
    out = base if base else b"%PDF-1.4\n"
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    xref = len(out)
    if prev is None:
        top = max(objects) + 1
        out += b"xref\n0 %d\n0000000000 65535 f\r\n" % top
        out += b"".join(b"%010d 00000 n\r\n" % offsets[n] if n in offsets else b"0000000000 00000 f\r\n"
                        for n in range(1, top))
    else:
        out += b"xref\n" + b"".join(b"%d 1\n%010d 00000 n\r\n" % (n, offsets[n]) for n in sorted(offsets))
        trailer += b" /Prev %d" % prev
    size = max(objects) + 1
    return out + b"trailer\n<< /Size %d %s >>\nstartxref\n%d\n%%%%EOF\n" % (size, trailer, xref)


def stream(entries, data):
    return b"<< %s /Length %d >>\nstream\n" % (entries, len(data)) + data + b"\nendstream"


def merge_files():
    import zlib
    text = b"BT /F1 12 Tf 72 700 Td (Hello) Tj ET"
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 595.276 841.89] "
           b"/Resources << /Font << /F1 7 0 R >> >> >>",
        3: b"<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
        4: b"<< /Type /Page /Parent 2 0 R /Contents [5 0 R 6 0 R] /Rotate 90 >>",
        5: stream(b"/Filter /FlateDecode", zlib.compress(text)),
        6: stream(b"/Filter /ASCIIHexDecode", text.hex().encode() + b">"),
        7: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    }
    plain = pdf(objects)
    last = int(plain.rsplit(b"startxref", 1)[1].split()[0])
    update = pdf({5: stream(b"", b"BT /F1 12 Tf 72 700 Td (Updated) Tj ET")}, base=plain, prev=last)
    shifted = plain.replace(b"1 0 obj", b"%shift\n1 0 obj", 1)
    seeds = {}
    for name, data in (("plain.pdf", plain), ("update.pdf", update), ("shifted.pdf", shifted)):
        for mode in (0, 1, 3, 8 | 2, 16):
            seeds["%s-%02d" % (name, mode)] = bytes((mode,)) + data
    return seeds


# ---- Command comments --------------------------------------------------------------

def command(code, rect, payload, wide=False):
    head = i32(code) + u32(291102 if wide else 120269) + b"".join(i32(v) for v in rect)
    if wide:
        head += bytes(24)
    data = head + u32(len(payload)) + payload
    return u16(len(data)) + data


def comments():
    """Series of comments for the comment-command target, after its option byte."""
    r = (10, 10, 100, 40)
    box = (10, 10, 30, 30)
    return {
        "outline": bytes((0,)) + command(503, r, b"A=One") + command(504, r, b"=") + command(503, r, b"B=Two")
        + command(505, r, b"") + command(503, r, "W=\u00e9".encode("utf-16-le"), True),
        "fields": bytes((1,)) + command(510, r, b"000/FT/Tx/V(a\\) b)") + command(511, box, b"001/FT/Btn/V/Yes/T(c)"),
        "scripts": bytes((0,)) + command(520, r, b"init=app.alert(1);") + command(521, r, b"openaction=init")
        + command(524, r, b"/Tabs /S"),
        "images": bytes((2,)) + command(3001, (7, 10, 2, 2), bytes(4)) + command(2001, r, b"TavlioJIF_7")
        + command(3005, r, u32(10) + u32(2) + u32(2) + bytes(8) + u32(4) + bytes(4)),
        "links": bytes((3,)) + command(502, r, b"here") + command(501, r, b"here") + command(513, r, b"hidden"),
    }


# ---- Windows metafiles ---------------------------------------------------------------

def wmf_record(function, body):
    if len(body) % 2:
        body += b"\0"
    return u32(3 + len(body) // 2) + u16(function) + body


def wmf(records, placeable=None):
    body = b"".join(records) + wmf_record(0, b"")
    header = u16(1) + u16(9) + u16(0x300) + u32((18 + len(body)) // 2) + u16(8) + u32(64) + u16(0)
    if placeable is None:
        return header + body
    head = u32(0x9AC6CDD7) + u16(0) + struct.pack("<hhhhH", *placeable) + u32(0)
    checksum = 0
    for i in range(0, len(head), 2):
        checksum ^= struct.unpack_from("<H", head, i)[0]
    return head + u16(checksum) + header + body


def windows_metafiles():
    """Small metafiles touching each kind of record the converter reads."""
    box = struct.pack("<hhhh", 90, 80, 10, 10)
    font = struct.pack("<hhhhh", -20, 0, 0, 0, 400) + bytes((0, 0, 0, 128, 0, 0, 0, 0)) + b"MS Mincho".ljust(32, b"\0")
    region = u16(0) + u16(6) + u32(0) + u16(34) + u16(1) + u16(1) + struct.pack("<hhhh", 0, 0, 50, 50) + \
        struct.pack("<hhhhhh", 2, 0, 50, 0, 50, 2)
    dib = dib_header(2, 2, 24) + rows(2, 2, 24)
    return {
        "shapes.wmf": wmf([wmf_record(0x0103, u16(8)), wmf_record(0x020C, u16(100) + u16(100)),
                           wmf_record(0x02FC, u16(0) + u32(0xFF) + u16(0)), wmf_record(0x012D, u16(0)),
                           wmf_record(0x041B, box), wmf_record(0x0418, box),
                           wmf_record(0x0324, u16(3) + struct.pack("<hhhhhh", 0, 0, 50, 0, 25, 50))],
                          (0, 0, 100, 100, 96)),
        "text.wmf": wmf([wmf_record(0x02FB, font), wmf_record(0x012D, u16(0)),
                         wmf_record(0x0A32, struct.pack("<hhHH", 20, 10, 2, 0) + b"\x93\xfa" + u16(20) + u16(20)),
                         wmf_record(0x0521, u16(3) + b"abc" + struct.pack("<hh", 40, 10))]),
        "regions.wmf": wmf([wmf_record(0x06FF, region), wmf_record(0x012C, u16(0)),
                            wmf_record(0x0416, box), wmf_record(0x0626, u16(15) + u16(5) + b"hello")]),
        "bitmap.wmf": wmf([wmf_record(0x0F43, u32(0xCC0020) + u16(0) + struct.pack("<hhhhhhhh", 2, 2, 0, 0, 50, 50, 0, 0)
                                      + dib)], (0, 0, 100, 100, 72)),
    }


def main():
    target, out_dir = sys.argv[1], sys.argv[2]
    corpus = sys.argv[3] if len(sys.argv) > 3 else ""
    os.makedirs(out_dir, exist_ok=True)
    if target == "emf_player":
        seeds = {}
        for i, (name, data) in enumerate(metafiles().items()):
            seeds[name] = bytes((i % 4,)) + data
        if corpus and os.path.isdir(corpus):
            paths = sorted(os.path.join(r, f) for r, _, fs in os.walk(corpus) for f in fs if f.lower().endswith(".emf"))
            for i, path in enumerate(paths):
                if os.path.getsize(path) <= 256_000:
                    with open(path, "rb") as f:
                        seeds["corpus-%03d.emf" % i] = bytes((i % 4,)) + f.read()
    elif target == "wmf_converter":
        seeds = {}
        for i, (name, data) in enumerate(windows_metafiles().items()):
            seeds[name] = bytes((i % 4,)) + data
        if corpus and os.path.isdir(corpus):
            paths = sorted(os.path.join(r, f) for r, _, fs in os.walk(corpus) for f in fs if f.lower().endswith(".wmf"))
            for i, path in enumerate(paths):
                if os.path.getsize(path) <= 256_000:
                    with open(path, "rb") as f:
                        seeds["corpus-%03d.wmf" % i] = bytes((i % 4,)) + f.read()
    elif target == "bmp_file":
        seeds = {name + ".bmp": bmp_file(dib) for name, dib in dibs().items()}
    elif target == "image_data":
        seeds = image_data()
    elif target == "truetype":
        seeds = fonts()
    elif target == "content":
        seeds = contents()
    elif target == "comment_commands":
        seeds = comments()
    elif target == "merge_file":
        seeds = merge_files()
    else:
        seeds = {}
    for name, data in seeds.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
    print("%d seeds for %s in %s" % (len(seeds), target, out_dir))


if __name__ == "__main__":
    main()
