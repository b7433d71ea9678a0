// Encoding dictionaries of the Windows character sets: the differences to WinAnsiEncoding.
#include "fonts/OruEncodings.h"

#include <algorithm>

// Returns the inside of an encoding dictionary, without the enclosing << and >>, so the caller has
// to supply them. The result is a string literal: it is never null, lives as long as the program
// and must not be freed. In a /Differences array a number sets the current code and each name
// after it takes the next one, so adding or dropping a name shifts all that follow up to the next
// number. Codes not named keep their WinAnsiEncoding meaning.
const char* OruEncodingText(int32_t charset)
{
    switch (charset)
    {
    // One run from 160 to 255, so every name has to keep its place. /space is 160, /Alpha lands on
    // 193, /alpha on 225 and /ydieresis closes the run at 255. Code 210 holds /Ograve, the name
    // WinAnsiEncoding has there, only to keep /Sigma at 211.
    case 161:
        return
            "/Type/Encoding/Differences\n"
            "[160 /space/tonos/Alphatonos/sterling/currency/yen/brokenbar/section/dieresis\n"
            "/copyright/ordfeminine/guillemotleft/logicalnot\n"
            "/uni00AD/registered/afii00208/degree/plusminus/twosuperior/threesuperior/tonos\n"
            "/dieresistonos/Alphatonos/periodcentered/Epsilontonos/Etatonos/Iotatonos\n"
            "/guillemotright/Omicrontonos/onehalf/Upsilontonos/Omegatonos/iotadieresistonos\n"
            "/Alpha/Beta/Gamma/Delta/Epsilon/Zeta/Eta/Theta/Iota/Kappa/Lambda/Mu/Nu/Xi\n"
            "/Omicron/Pi/Rho/Ograve/Sigma/Tau/Upsilon/Phi/Chi/Psi/Omega/Iotadieresis\n"
            "/Upsilondieresis/alphatonos/epsilontonos/etatonos/iotatonos/upsilondieresistonos\n"
            "/alpha/beta/gamma/delta/epsilon/zeta/eta/theta/iota/kappa/lambda\n"
            "/mu/nu/xi/omicron/pi/rho/sigma1/sigma/tau/upsilon/phi\n"
            "/chi/psi/omega/iotadieresis/upsilondieresis/omicrontonos/upsilontonos/omegatonos/ydieresis]\n"
            "/BaseEncoding/WinAnsiEncoding";
    // Also a full run from 160 to 255, although few letters really differ from WinAnsiEncoding:
    // /Gbreve at 208, /Idotaccent at 221, /Scedilla at 222, and their small forms with /dotlessi
    // at 240, 253 and 254. The names between them serve to keep the count.
    case 162:
        return
            "/Type/Encoding/Differences\n"
            "[160 /space/exclamdown/cent/sterling/currency/yen/brokenbar/section\n"
            "/dieresis/copyright/ordfeminine/guillemotleft/logicalnot/uni00AD/registered/macron\n"
            "/degree/plusminus/twosuperior/threesuperior/acute/mu/paragraph/periodcentered\n"
            "/cedilla/onesuperior/ordmasculine/guillemotright/onequarter/onehalf/threequarters/questiondown\n"
            "/Agrave/Aacute/Acircumflex/Atilde/Adieresis/Aring/AE/Ccedilla\n"
            "/Egrave/Eacute/Ecircumflex/Edieresis/Igrave/Iacute/Icircumflex/Idieresis\n"
            "/Gbreve/Ntilde/Ograve/Oacute/Ocircumflex/Otilde/Odieresis/multiply\n"
            "/Oslash/Ugrave/Uacute/Ucircumflex/Udieresis/Idotaccent/Scedilla/germandbls\n"
            "/agrave/aacute/acircumflex/atilde/adieresis/aring/ae/ccedilla\n"
            "/egrave/eacute/ecircumflex/edieresis/igrave/iacute/icircumflex/idieresis\n"
            "/gbreve/ntilde/ograve/oacute/ocircumflex/otilde/odieresis/divide\n"
            "/oslash/ugrave/uacute/ucircumflex/udieresis/dotlessi/scedilla/ydieresis]\n"
            "/BaseEncoding/WinAnsiEncoding";
    // Hebrew and Arabic glyphs go by their Unicode names, which every reader resolves.
    case 177:
        // Short runs here, each with its own starting number, so a change in one does not move the
        // others. The ten names from 192 end at 201; 202 is skipped and the next run starts at
        // 203. The 27 letters from 224 fill the codes up to 250, and the two direction marks take
        // 253 and 254.
        return
            "/Type/Encoding/Differences\n"
            "[164 /uni20AA\n"
            "170 /uni00D7\n"
            "186 /uni00F7\n"
            "192 /uni05B0/uni05B1/uni05B2/uni05B3/uni05B4/uni05B5/uni05B6/uni05B7/uni05B8/uni05B9\n"
            "203 /uni05BB/uni05BC/uni05BD/uni05BE/uni05BF/uni05C0/uni05C1/uni05C2/uni05C3/uni05F0/uni05F1/uni05F2/uni05F3/uni05F4\n"
            "224 /uni05D0/uni05D1/uni05D2/uni05D3/uni05D4/uni05D5/uni05D6/uni05D7/uni05D8/uni05D9/uni05DA/uni05DB/uni05DC/uni05DD/uni05DE/uni05DF/uni05E0/uni05E1/uni05E2/uni05E3/uni05E4/uni05E5/uni05E6/uni05E7/uni05E8/uni05E9/uni05EA\n"
            "253 /uni200E/uni200F]/BaseEncoding/WinAnsiEncoding";
    // The gaps between the runs are deliberate places for Latin characters of the base encoding.
    // The run from 191 ends at 214, so 215 stays the multiplication sign, and 224 and 226 around
    // /uni0644 stay /agrave and /acircumflex.
    case 178:
        return
            "/Type/Encoding/Differences\n"
            "[129 /uni067E\n"
            "138 /uni0679\n"
            "141 /uni0686/uni0698/uni0688/uni06AF\n"
            "152 /uni06A9\n"
            "154 /uni0691\n"
            "157 /uni200C/uni200D/uni06BA\n"
            "161 /uni060C\n"
            "170 /uni06BE\n"
            "186 /uni061B\n"
            "191 /uni061F/uni06C1/uni0621/uni0622/uni0623/uni0624/uni0625/uni0626/uni0627/uni0628/uni0629/uni062A/uni062B/uni062C/uni062D/uni062E/uni062F/uni0630/uni0631/uni0632/uni0633/uni0634/uni0635/uni0636\n"
            "216 /uni0637/uni0638/uni0639/uni063A/uni0640/uni0641/uni0642/uni0643\n"
            "225 /uni0644\n"
            "227 /uni0645/uni0646/uni0647/uni0648\n"
            "236 /uni0649/uni064A\n"
            "240 /uni064B/uni064C/uni064D/uni064E\n"
            "245 /uni064F/uni0650\n"
            "248 /uni0651\n"
            "250 /uni0652\n"
            "253 /uni200E/uni200F/uni06D2]/BaseEncoding/WinAnsiEncoding";
    // The base encoding stands before the differences here, which is equally valid because the
    // keys of a PDF dictionary have no order. Codes 161 and 165 are named /space so that they show
    // blank instead of the WinAnsiEncoding signs.
    case 186:
        return
            "/Type/Encoding/BaseEncoding/WinAnsiEncoding/Differences\n"
            "[160 /space/space/cent/sterling/currency/space/bar/section/Oslash/copyright/Rcommaaccent/guillemotleft/logicalnot/minus/registered/AE\n"
            "/ring/plusminus/twosuperior/threesuperior/acute/mu/paragraph/middot/oslash/onesuperior/rcommaaccent/guillemotright/onequarter/onehalf/onethird/ae\n"
            "/Aogonek/Iogonek/Amacron/Cacute/Adieresis/Aring/Eogonek/Emacron/Ccaron/Eacute/Zacute/Edotaccent/Gcommaaccent/Kcommaaccent/Imacron/Lcommaaccent\n"
            "/Scaron/Nacute/Ncommaaccent/Oacute/Omacron/Otilde/Odieresis/x/Uogonek/Lslash/Sacute/Umacron/Udieresis/Zdotaccent/Zcaron/beta\n"
            "/aogonek/Iogonek/amacron/cacute/adieresis/aring/eogonek/emacron/ccaron/eacute/zacute/edotaccent/gcommaaccent/kcommaaccent/imacron/lcommaaccent\n"
            "/scaron/nacute/ncommaaccent/oacute/omacron/otilde/odieresis/divide\n"
            "/uogonek/lslash/sacute/umacron/udieresis/zdotaccent/zcaron/dotaccent]\n"
            "";
    // The 64 names from 128 end at 191, so the number 192 only confirms where the count already is
    // and guards the letters against a slip above it. Capitals run from 192 and small letters from
    // 224. The sequence skips afii10023 and afii10071, because this character set keeps those two
    // letters outside the alphabet, at 168 and 184.
    case 204:
        return
            "/Type/Encoding/Differences\n"
            "[128 /afii10051/afii10052/quotesinglbase/afii10100/quotedblbase/ellipsis/dagger/daggerdbl\n"
            "/euro/perthousand/afii10058/guilsinglleft/afii10059\n"
            "/afii10061/afii10060/afii10145/afii10099/quoteleft/quoteright/quotedblleft/quotedblright/bullet/endash\n"
            "/emdash/space/trademark/afii10106/guilsinglright/afii10107/afii10109/afii10108/afii10193/space\n"
            "/afii10062/afii10110/afii10057/currency/afii10050/brokenbar/section/afii10023/copyright/afii10053\n"
            "/guillemotleft/logicalnot/sfthyphen/registered/afii10056/degree/plusminus/afii10055/afii10103/afii10098\n"
            "/mu1/paragraph/middot/afii10071/afii61352/afii10101/guillemotright/afii10105/afii10054/afii10102/afii10104\n"
            "192 /afii10017/afii10018/afii10019/afii10020/afii10021/afii10022/afii10024/afii10025\n"
            "/afii10026/afii10027/afii10028/afii10029/afii10030/afii10031/afii10032/afii10033\n"
            "/afii10034/afii10035/afii10036/afii10037/afii10038/afii10039/afii10040/afii10041\n"
            "/afii10042/afii10043/afii10044/afii10045/afii10046/afii10047/afii10048/afii10049\n"
            "/afii10065/afii10066/afii10067/afii10068/afii10069/afii10070/afii10072/afii10073\n"
            "/afii10074/afii10075/afii10076/afii10077/afii10078/afii10079/afii10080/afii10081\n"
            "/afii10082/afii10083/afii10084/afii10085/afii10086/afii10087/afii10088/afii10089\n"
            "/afii10090/afii10091/afii10092/afii10093/afii10094/afii10095/afii10096/afii10097]\n"
            "/BaseEncoding/WinAnsiEncoding";
    // A single run from 128 to 255. The /space names at 129, 131, 136, 144 and 152 fill codes
    // without a character and keep later names in place: /Scaron must come out at 138 and /Racute
    // at 192.
    case 238:
        return
            "/Type/Encoding/Differences\n"
            "[128 /Euro/space/quotesinglbase/space/quotedblbase/ellipsis/dagger/daggerdbl\n"
            "/space/perthousand/Scaron/guilsinglleft/Sacute/Tcaron/Zcaron/Zacute\n"
            "/space/quoteleft/quoteright/quotedblleft/quotedblright/bullet/endash\n"
            "/emdash/space/trademark/scaron/guilsinglright/sacute/tcaron/zcaron/zacute\n"
            "/space/breve/breve/Lslash/currency/Aogonek/bar/section\n"
            "/dieresis/copyright/Scedilla/guillemotleft/logicalnot/hyphen/registered/Zdot\n"
            "/degree/plusminus/ogonek/lslash/acute/mu/paragraph/dotaccent\n"
            "/cedilla/aogonek/scedilla/guillemotright/Lcaron/hungarumlaut/lcaron/zdot\n"
            "/Racute/Aacute/Acircumflex/Abreve/Adieresis/Lacute/Cacute/Ccedilla/Ccaron\n"
            "/Eacute/Eogonek/Edieresis/Ecaron/Iacute/Icircumflex/Dcaron/Dcroat\n"
            "/Nacute/Ncaron/Oacute/Ocircumflex/Ohungarumlaut/Odieresis/multiply/Rcaron\n"
            "/Uring/Uacute/Uhungarumlaut/Udieresis/Yacute/Tcommaaccent/germandbls/racute\n"
            "/aacute/acircumflex/abreve/adieresis/lacute/cacute/ccedilla/ccaron\n"
            "/eacute/eogonek/edieresis/ecaron/iacute/icircumflex/dcaron/dcroat\n"
            "/nacute/ncaron/oacute/ocircumflex/ohungarumlaut/odieresis/divide/rcaron\n"
            "/uring/uacute/uhungarumlaut/udieresis/yacute/tcommaaccent/dotaccent]\n"
            "/BaseEncoding/WinAnsiEncoding";
    // A charset without a case of its own ends up here rather than failing, so text in it is read
    // as Western codes with the euro sign at 128.
    default:
        return "/Type/Encoding/Differences\n[128 /Euro]/BaseEncoding/WinAnsiEncoding";
    }
}

namespace
{
// One pair of a sparse table: the byte used in the text and the UTF-16 unit it stands for. Since
// Code is a byte, it cannot index past a 256-entry array, and since Character is a single unit,
// the tables can only hold characters up to 0xFFFF.
struct TOruCodeCharacter
{
    uint8_t Code;
    char16_t Character;
};

// The Symbol face's codes: ASCII punctuation and digits, Greek letters, mathematical signs.
const TOruCodeCharacter kSymbol[] = {
    {0x20, 0x0020}, {0x21, 0x0021}, {0x22, 0x2200}, {0x23, 0x0023}, {0x24, 0x2203}, {0x25, 0x0025}, {0x26, 0x0026},
    {0x27, 0x220B}, {0x28, 0x0028}, {0x29, 0x0029}, {0x2A, 0x2217}, {0x2B, 0x002B}, {0x2C, 0x002C}, {0x2D, 0x2212},
    {0x2E, 0x002E}, {0x2F, 0x002F}, {0x30, 0x0030}, {0x31, 0x0031}, {0x32, 0x0032}, {0x33, 0x0033}, {0x34, 0x0034},
    {0x35, 0x0035}, {0x36, 0x0036}, {0x37, 0x0037}, {0x38, 0x0038}, {0x39, 0x0039}, {0x3A, 0x003A}, {0x3B, 0x003B},
    {0x3C, 0x003C}, {0x3D, 0x003D}, {0x3E, 0x003E}, {0x3F, 0x003F}, {0x40, 0x2245}, {0x41, 0x0391}, {0x42, 0x0392},
    {0x43, 0x03A7}, {0x44, 0x0394}, {0x45, 0x0395}, {0x46, 0x03A6}, {0x47, 0x0393}, {0x48, 0x0397}, {0x49, 0x0399},
    {0x4A, 0x03D1}, {0x4B, 0x039A}, {0x4C, 0x039B}, {0x4D, 0x039C}, {0x4E, 0x039D}, {0x4F, 0x039F}, {0x50, 0x03A0},
    {0x51, 0x0398}, {0x52, 0x03A1}, {0x53, 0x03A3}, {0x54, 0x03A4}, {0x55, 0x03A5}, {0x56, 0x03C2}, {0x57, 0x03A9},
    {0x58, 0x039E}, {0x59, 0x03A8}, {0x5A, 0x0396}, {0x5B, 0x005B}, {0x5C, 0x2234}, {0x5D, 0x005D}, {0x5E, 0x22A5},
    {0x5F, 0x005F}, {0x60, 0x203E}, {0x61, 0x03B1}, {0x62, 0x03B2}, {0x63, 0x03C7}, {0x64, 0x03B4}, {0x65, 0x03B5},
    {0x66, 0x03C6}, {0x67, 0x03B3}, {0x68, 0x03B7}, {0x69, 0x03B9}, {0x6A, 0x03D5}, {0x6B, 0x03BA}, {0x6C, 0x03BB},
    {0x6D, 0x03BC}, {0x6E, 0x03BD}, {0x6F, 0x03BF}, {0x70, 0x03C0}, {0x71, 0x03B8}, {0x72, 0x03C1}, {0x73, 0x03C3},
    {0x74, 0x03C4}, {0x75, 0x03C5}, {0x76, 0x03D6}, {0x77, 0x03C9}, {0x78, 0x03BE}, {0x79, 0x03C8}, {0x7A, 0x03B6},
    {0x7B, 0x007B}, {0x7C, 0x007C}, {0x7D, 0x007D}, {0x7E, 0x223C}, {0xA0, 0x20AC}, {0xA1, 0x03D2}, {0xA2, 0x2032},
    {0xA3, 0x2264}, {0xA4, 0x2044}, {0xA5, 0x221E}, {0xA6, 0x0192}, {0xA7, 0x2663}, {0xA8, 0x2666}, {0xA9, 0x2665},
    {0xAA, 0x2660}, {0xAB, 0x2194}, {0xAC, 0x2190}, {0xAD, 0x2191}, {0xAE, 0x2192}, {0xAF, 0x2193}, {0xB0, 0x00B0},
    {0xB1, 0x00B1}, {0xB2, 0x2033}, {0xB3, 0x2265}, {0xB4, 0x00D7}, {0xB5, 0x221D}, {0xB6, 0x2202}, {0xB7, 0x2022},
    {0xB8, 0x00F7}, {0xB9, 0x2260}, {0xBA, 0x2261}, {0xBB, 0x2248}, {0xBC, 0x2026}, {0xBD, 0x23D0}, {0xBE, 0x23AF},
    {0xBF, 0x21B5}, {0xC0, 0x2135}, {0xC1, 0x2111}, {0xC2, 0x211C}, {0xC3, 0x2118}, {0xC4, 0x2297}, {0xC5, 0x2295},
    {0xC6, 0x2205}, {0xC7, 0x2229}, {0xC8, 0x222A}, {0xC9, 0x2283}, {0xCA, 0x2287}, {0xCB, 0x2284}, {0xCC, 0x2282},
    {0xCD, 0x2286}, {0xCE, 0x2208}, {0xCF, 0x2209}, {0xD0, 0x2220}, {0xD1, 0x2207}, {0xD2, 0x00AE}, {0xD3, 0x00A9},
    {0xD4, 0x2122}, {0xD5, 0x220F}, {0xD6, 0x221A}, {0xD7, 0x22C5}, {0xD8, 0x00AC}, {0xD9, 0x2227}, {0xDA, 0x2228},
    {0xDB, 0x21D4}, {0xDC, 0x21D0}, {0xDD, 0x21D1}, {0xDE, 0x21D2}, {0xDF, 0x21D3}, {0xE0, 0x25CA}, {0xE1, 0x2329},
    {0xE2, 0x00AE}, {0xE3, 0x00A9}, {0xE4, 0x2122}, {0xE5, 0x2211}, {0xE6, 0x239B}, {0xE7, 0x239C}, {0xE8, 0x239D},
    {0xE9, 0x23A1}, {0xEA, 0x23A2}, {0xEB, 0x23A3}, {0xEC, 0x23A7}, {0xED, 0x23A8}, {0xEE, 0x23A9}, {0xEF, 0x23AA},
    {0xF1, 0x232A}, {0xF2, 0x222B}, {0xF3, 0x2320}, {0xF4, 0x23AE}, {0xF5, 0x2321}, {0xF6, 0x239E}, {0xF7, 0x239F},
    {0xF8, 0x23A0}, {0xF9, 0x23A4}, {0xFA, 0x23A5}, {0xFB, 0x23A6}, {0xFC, 0x23AB}, {0xFD, 0x23AC}, {0xFE, 0x23AD},
};

// The Wingdings codes documents use most: bullets, boxes, check marks, hands, arrows, digits.
const TOruCodeCharacter kWingdings[] = {
    {0x20, 0x0020}, {0x22, 0x2702}, {0x23, 0x2701}, {0x28, 0x260E}, {0x2A, 0x2709}, {0x36, 0x231B}, {0x37, 0x2328},
    {0x3F, 0x270D}, {0x41, 0x270C}, {0x45, 0x261C}, {0x46, 0x261E}, {0x47, 0x261D}, {0x48, 0x261F}, {0x4A, 0x263A},
    {0x4C, 0x2639}, {0x4E, 0x2620}, {0x51, 0x2708}, {0x52, 0x263C}, {0x54, 0x2744}, {0x56, 0x271E}, {0x58, 0x2720},
    {0x59, 0x2721}, {0x5A, 0x262A}, {0x5B, 0x262F}, {0x5D, 0x2638}, {0x5E, 0x2648}, {0x5F, 0x2649}, {0x60, 0x264A},
    {0x61, 0x264B}, {0x62, 0x264C}, {0x63, 0x264D}, {0x64, 0x264E}, {0x65, 0x264F}, {0x66, 0x2650}, {0x67, 0x2651},
    {0x68, 0x2652}, {0x69, 0x2653}, {0x6C, 0x25CF}, {0x6D, 0x274D}, {0x6E, 0x25A0}, {0x6F, 0x25A1}, {0x71, 0x2751},
    {0x72, 0x2752}, {0x74, 0x29EB}, {0x75, 0x25C6}, {0x76, 0x2756}, {0x78, 0x2327}, {0x7A, 0x2318}, {0x7B, 0x2740},
    {0x7C, 0x273F}, {0x7D, 0x275D}, {0x7E, 0x275E}, {0x80, 0x24EA}, {0x81, 0x2460}, {0x82, 0x2461}, {0x83, 0x2462},
    {0x84, 0x2463}, {0x85, 0x2464}, {0x86, 0x2465}, {0x87, 0x2466}, {0x88, 0x2467}, {0x89, 0x2468}, {0x8A, 0x2469},
    {0x8B, 0x24FF}, {0x8C, 0x2776}, {0x8D, 0x2777}, {0x8E, 0x2778}, {0x8F, 0x2779}, {0x90, 0x277A}, {0x91, 0x277B},
    {0x92, 0x277C}, {0x93, 0x277D}, {0x94, 0x277E}, {0x95, 0x277F}, {0x9E, 0x00B7}, {0x9F, 0x2022}, {0xA0, 0x25AA},
    {0xA1, 0x25CB}, {0xA4, 0x25C9}, {0xA5, 0x25CE}, {0xA7, 0x25AA}, {0xA8, 0x25FB}, {0xAA, 0x2726}, {0xAB, 0x2605},
    {0xAC, 0x2736}, {0xAD, 0x2734}, {0xAE, 0x2739}, {0xAF, 0x2735}, {0xB1, 0x2316}, {0xB5, 0x272A}, {0xB6, 0x2730},
    {0xD5, 0x232B}, {0xD6, 0x2326}, {0xD8, 0x27A2}, {0xE8, 0x2794}, {0xEF, 0x21E6}, {0xF0, 0x21E8}, {0xF1, 0x21E7},
    {0xF2, 0x21E9}, {0xFB, 0x2717}, {0xFC, 0x2713}, {0xFD, 0x2612}, {0xFE, 0x2611},
};

// Webdings: the digits of the media controls Wine's face carries.
const TOruCodeCharacter kWebdings[] = {
    {0x20, 0x0020}, {0x33, 0x25C0}, {0x34, 0x25B6}, {0x35, 0x25B2}, {0x36, 0x25BC},
};

// Turns a sparse table into one that is indexed directly by code, and returns the array it was
// given. The array must be zeroed beforehand, because codes absent from the table are not touched
// and 0 is what marks them as unknown. Should a code be listed twice, the later pair wins. N is
// deduced from the table, so a table can grow without a count to maintain.
template <size_t N>
const char16_t* Expanded(const TOruCodeCharacter (&table)[N], char16_t (&into)[256])
{
    for (const TOruCodeCharacter& entry : table)
        into[entry.Code] = entry.Character;
    return into;
}

// Compares names without regard to ASCII case by setting bit 0x20 on both sides: 'S' is 0x53 and
// becomes 0x73, the same as 's'. Both pointers are read at once, so neither may be null.
bool SameFace(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20))
            return false;
    // The loop stops when either name ends, so this is true only if both ended together.
    // "SymbolMT" against "Symbol" stops at 'M' and the terminator, and does not match.
    return *a == *b;
}
}

// Gives a 256-entry map from character code to UTF-16 unit for the three symbol faces, or null for
// any other face, which callers must test. The full name has to match, apart from case. An entry
// of 0 means that no character is known for the code. Code 0x61 gives 0x03B1 in the Symbol map,
// while 0xFC gives 0x2713 in the Wingdings one. The maps are static, so the pointer stays valid
// and is not the caller's to free.
const char16_t* OruSymbolFaceCharacters(const char* face)
{
    static char16_t symbol[256] = {}, wingdings[256] = {}, webdings[256] = {};
    // All three maps are filled on the first call, whichever face is asked for, and then only
    // read. The language runs these static initialisers once even when threads race, and the
    // arrays above are already zero by then.
    static const char16_t* const kSymbolMap = Expanded(kSymbol, symbol);
    static const char16_t* const kWingdingsMap = Expanded(kWingdings, wingdings);
    static const char16_t* const kWebdingsMap = Expanded(kWebdings, webdings);
    if (SameFace(face, "Symbol"))
        return kSymbolMap;
    if (SameFace(face, "Wingdings"))
        return kWingdingsMap;
    if (SameFace(face, "Webdings"))
        return kWebdingsMap;
    return nullptr;
}

// Builds the text of a /ToUnicode map, through which a reader turns the codes of shown text back
// into characters. codeBytes is the length of one code in that text, 1 for 8-bit fonts and 2 for
// composite ones, and has to agree with how the text is written. Entries are written in the order
// given, without sorting or removing duplicates. An empty list still yields a complete map, just
// without any section.
std::string OruToUnicodeCMap(const std::vector<std::pair<uint16_t, std::u16string>>& entries, int codeBytes)
{
    // Fills the digits from the right, four bits at a time, so the width is fixed and leading
    // zeros stay: 0x41 with four digits is "0041". Bits beyond the width are dropped, so codes for
    // a one-byte map must not exceed 0xFF.
    const auto hex = [](uint32_t value, int digits) {
        static const char kDigits[] = "0123456789ABCDEF";
        std::string text(static_cast<size_t>(digits), '0');
        for (int i = digits - 1; i >= 0; --i, value >>= 4)
            text[static_cast<size_t>(i)] = kDigits[value & 15];
        return text;
    };
    // The width of a written code tells the reader its byte length, so the range below and the
    // source codes further down must use the same number of digits: <41> is a one-byte code,
    // <0041> a two-byte one.
    const int digits = codeBytes == 1 ? 2 : 4;
    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<" +
        hex(0, digits) + "> <" + hex(codeBytes == 1 ? 0xFF : 0xFFFF, digits) + ">\nendcodespacerange\n";
    // A map section holds at most 100 entries.
    for (size_t at = 0; at < entries.size(); at += 100)
    {
        // The count must match the lines that follow. For 250 entries the sections hold 100, 100
        // and 50.
        const size_t n = std::min<size_t>(100, entries.size() - at);
        map += std::to_string(n) + " beginbfchar\n";
        for (size_t i = at; i < at + n; ++i)
        {
            map += "<" + hex(entries[i].first, digits) + "> <";
            // Each unit is written as four digits in sequence, so one code can stand for several
            // characters: "fi" becomes <00660069>. A surrogate pair works the same way, with
            // U+1D49C as <D835DC9C>.
            for (const char16_t unit : entries[i].second)
                map += hex(unit, 4);
            map += ">\n";
        }
        map += "endbfchar\n";
    }
    // The two closing "end" words match the "begin" of the resource and of the dictionary in the
    // header, so header and trailer have to change together.
    return map + "endcmap\nCMapName currentdict /CMapResource defineresource pop\nend\nend\n";
}
