// The English names of the East Asian Windows faces that documents name in their own script.
#include "emf/OruFaceNames.h"

#include <string_view>

namespace
{
struct TNativeFace
{
    std::u16string_view Native;         // with full-width Latin letters as ASCII
    const char* English;
};

// Windows lets a face be named by any family name in its name table; Office and the spoolers of
// Japanese, Chinese and Korean systems write the native one.
constexpr TNativeFace kNativeFaces[] = {
    {u"MS \u30B4\u30B7\u30C3\u30AF", "MS Gothic"},
    {u"MS P\u30B4\u30B7\u30C3\u30AF", "MS PGothic"},
    {u"MS \u660E\u671D", "MS Mincho"},
    {u"MS P\u660E\u671D", "MS PMincho"},
    {u"\u30E1\u30A4\u30EA\u30AA", "Meiryo"},
    {u"\u6E38\u30B4\u30B7\u30C3\u30AF", "Yu Gothic"},
    {u"\u6E38\u660E\u671D", "Yu Mincho"},
    {u"\u5B8B\u4F53", "SimSun"},
    {u"\u65B0\u5B8B\u4F53", "NSimSun"},
    {u"\u9ED1\u4F53", "SimHei"},
    {u"\u6977\u4F53", "KaiTi"},
    {u"\u4EFF\u5B8B", "FangSong"},
    {u"\u5FAE\u8F6F\u96C5\u9ED1", "Microsoft YaHei"},
    {u"\u7D30\u660E\u9AD4", "MingLiU"},
    {u"\u65B0\u7D30\u660E\u9AD4", "PMingLiU"},
    {u"\u6A19\u6977\u9AD4", "DFKai-SB"},
    {u"\u5FAE\u8EDF\u6B63\u9ED1\u9AD4", "Microsoft JhengHei"},
    {u"\uAD74\uB9BC", "Gulim"},
    {u"\uAD74\uB9BC\uCCB4", "GulimChe"},
    {u"\uB3CB\uC6C0", "Dotum"},
    {u"\uB3CB\uC6C0\uCCB4", "DotumChe"},
    {u"\uBC14\uD0D5", "Batang"},
    {u"\uBC14\uD0D5\uCCB4", "BatangChe"},
    {u"\uAD81\uC11C", "Gungsuh"},
    {u"\uB9D1\uC740 \uACE0\uB515", "Malgun Gothic"},
};

char16_t NarrowForm(char16_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        return static_cast<char16_t>(c - 0xFF01 + 0x21);
    return c == 0x3000 ? u' ' : c;
}
}

std::string EnglishFaceName(const char16_t* face, size_t units)
{
    std::u16string name;
    for (size_t i = 0; i < units && face[i] != 0; ++i)
        name += NarrowForm(face[i]);
    for (const TNativeFace& known : kNativeFaces)
        if (name == known.Native)
            return known.English;
    return std::string();
}
