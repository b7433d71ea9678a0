// Encoding dictionaries of the Windows character sets: the differences to WinAnsiEncoding.
#include "fonts/OruEncodings.h"

const char* OruEncodingText(int32_t charset)
{
    switch (charset)
    {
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
        return
            "/Type/Encoding/Differences\n"
            "[164 /uni20AA\n"
            "170 /uni00D7\n"
            "186 /uni00F7\n"
            "192 /uni05B0/uni05B1/uni05B2/uni05B3/uni05B4/uni05B5/uni05B6/uni05B7/uni05B8/uni05B9\n"
            "203 /uni05BB/uni05BC/uni05BD/uni05BE/uni05BF/uni05C0/uni05C1/uni05C2/uni05C3/uni05F0/uni05F1/uni05F2/uni05F3/uni05F4\n"
            "224 /uni05D0/uni05D1/uni05D2/uni05D3/uni05D4/uni05D5/uni05D6/uni05D7/uni05D8/uni05D9/uni05DA/uni05DB/uni05DC/uni05DD/uni05DE/uni05DF/uni05E0/uni05E1/uni05E2/uni05E3/uni05E4/uni05E5/uni05E6/uni05E7/uni05E8/uni05E9/uni05EA\n"
            "253 /uni200E/uni200F]/BaseEncoding/WinAnsiEncoding";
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
    default:
        return "/Type/Encoding/Differences\n[128 /Euro]/BaseEncoding/WinAnsiEncoding";
    }
}
