/*
 * Holds the fixed table of translation-language names that locale_utils reads: get_lang_display
 * picks one column of a row by UI language, and LANG_DISPLAY_MAP maps every name back to its code.
 * Each name ends in its row's code in parentheses, so a name never belongs to two rows even when
 * two columns share it, as 英語 (en) does.
 */
#include "locale/lang_names.h"

namespace qvo {

// Display names of the translation languages, one column per UI language in the order of
// UI_LANGS (ko, en, ja, zh, zh-tw, th).
const std::array<LangNameRow, 25>& lang_name_rows() {
    // Built once on the first call; the names are string literals, so the string_views stay valid
    // for the whole run. The length 25 is also fixed in the header's declaration, so a new row
    // means changing both.
    static const std::array<LangNameRow, 25> rows{{
        {"en", {"영어 (en)", "English (en)", "英語 (en)", "英语 (en)", "英語 (en)", "ภาษาอังกฤษ (en)"}},
        {"ko", {"한국어 (ko)", "Korean (ko)", "韓国語 (ko)", "韩语 (ko)", "韓語 (ko)", "ภาษาเกาหลี (ko)"}},
        {"ja", {"일본어 (ja)", "Japanese (ja)", "日本語 (ja)", "日语 (ja)", "日語 (ja)", "ภาษาญี่ปุ่น (ja)"}},
        {"zh", {"중국어 간체 (zh)", "Simplified Chinese (zh)", "中国語 簡体字 (zh)", "简体中文 (zh)", "簡體中文 (zh)", "ภาษาจีนตัวย่อ (zh)"}},
        {"zh-tw", {"중국어 번체 (zh-tw)", "Traditional Chinese (zh-tw)", "中国語 繁体字 (zh-tw)", "繁体中文 (zh-tw)", "繁體中文 (zh-tw)", "ภาษาจีนตัวเต็ม (zh-tw)"}},
        {"ru", {"러시아어 (ru)", "Russian (ru)", "ロシア語 (ru)", "俄语 (ru)", "俄語 (ru)", "ภาษารัสเซีย (ru)"}},
        {"th", {"태국어 (th)", "Thai (th)", "タイ語 (th)", "泰语 (th)", "泰語 (th)", "ภาษาไทย (th)"}},
        {"fr", {"프랑스어 (fr)", "French (fr)", "フランス語 (fr)", "法语 (fr)", "法語 (fr)", "ภาษาฝรั่งเศส (fr)"}},
        {"de", {"독일어 (de)", "German (de)", "ドイツ語 (de)", "德语 (de)", "德語 (de)", "ภาษาเยอรมัน (de)"}},
        {"es", {"스페인어 (es)", "Spanish (es)", "スペイン語 (es)", "西班牙语 (es)", "西班牙語 (es)", "ภาษาสเปน (es)"}},
        {"pt", {"포르투갈어 (pt)", "Portuguese (pt)", "ポルトガル語 (pt)", "葡萄牙语 (pt)", "葡萄牙語 (pt)", "ภาษาโปรตุเกส (pt)"}},
        {"it", {"이탈리아어 (it)", "Italian (it)", "イタリア語 (it)", "意大利语 (it)", "義大利語 (it)", "ภาษาอิตาลี (it)"}},
        {"nl", {"네덜란드어 (nl)", "Dutch (nl)", "オランダ語 (nl)", "荷兰语 (nl)", "荷蘭語 (nl)", "ภาษาดัตช์ (nl)"}},
        {"pl", {"폴란드어 (pl)", "Polish (pl)", "ポーランド語 (pl)", "波兰语 (pl)", "波蘭語 (pl)", "ภาษาโปแลนด์ (pl)"}},
        {"cs", {"체코어 (cs)", "Czech (cs)", "チェコ語 (cs)", "捷克语 (cs)", "捷克語 (cs)", "ภาษาเช็ก (cs)"}},
        {"hu", {"헝가리어 (hu)", "Hungarian (hu)", "ハンガリー語 (hu)", "匈牙利语 (hu)", "匈牙利語 (hu)", "ภาษาฮังการี (hu)"}},
        {"ro", {"루마니아어 (ro)", "Romanian (ro)", "ルーマニア語 (ro)", "罗马尼亚语 (ro)", "羅馬尼亞語 (ro)", "ภาษาโรมาเนีย (ro)"}},
        {"tr", {"튀르키예어 (tr)", "Turkish (tr)", "トルコ語 (tr)", "土耳其语 (tr)", "土耳其語 (tr)", "ภาษาตุรกี (tr)"}},
        {"sv", {"스웨덴어 (sv)", "Swedish (sv)", "スウェーデン語 (sv)", "瑞典语 (sv)", "瑞典語 (sv)", "ภาษาสวีเดน (sv)"}},
        {"no", {"노르웨이어 (no)", "Norwegian (no)", "ノルウェー語 (no)", "挪威语 (no)", "挪威語 (no)", "ภาษานอร์เวย์ (no)"}},
        {"da", {"덴마크어 (da)", "Danish (da)", "デンマーク語 (da)", "丹麦语 (da)", "丹麥語 (da)", "ภาษาเดนมาร์ก (da)"}},
        {"fi", {"핀란드어 (fi)", "Finnish (fi)", "フィンランド語 (fi)", "芬兰语 (fi)", "芬蘭語 (fi)", "ภาษาฟินแลนด์ (fi)"}},
        {"vi", {"베트남어 (vi)", "Vietnamese (vi)", "ベトナム語 (vi)", "越南语 (vi)", "越南語 (vi)", "ภาษาเวียดนาม (vi)"}},
        {"id", {"인도네시아어 (id)", "Indonesian (id)", "インドネシア語 (id)", "印度尼西亚语 (id)", "印尼語 (id)", "ภาษาอินโดนีเซีย (id)"}},
        {"ms", {"말레이어 (ms)", "Malay (ms)", "マレー語 (ms)", "马来语 (ms)", "馬來語 (ms)", "ภาษามลายู (ms)"}},
    }};
    // Lookups scan all rows and codes are unique, so the row order changes no lookup result.
    return rows;
}

}  // namespace qvo
