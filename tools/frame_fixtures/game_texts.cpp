/*
 * Holds the fixed strings for each of the four scripts as ScriptTexts tables and returns the one
 * for a script. The four tables fill the same fields with matching lists, so a seed picks the same
 * kinds of text in every language. Strings are chosen through Picker by index and shuffle, so the
 * number and order of entries in a list decide which strings a seed yields.
 */
#include "game_texts.h"

namespace qvo::fixtures::detail {
namespace {

// Designated initializers name the fields in declaration order; each menu has four items, which
// the game menu indexes into, and each table has nine dialogue lines so three distinct ones can
// always be drawn.
const ScriptTexts kEnglish{
    .dialogue = {"The bridge to the north is still broken.",
                 "You should rest before the next battle.",
                 "I found this map in the old mine.",
                 "Take the key and wait at the gate.",
                 "The king wishes to see you at once.",
                 "Nobody has come back from that forest.",
                 "Thank you for saving our village.",
                 "We set sail for the harbor at dawn.",
                 "Careful, the guards are watching us."},
    .names = {"Lena", "Sir Gard", "Oswin the Merchant", "Captain Mira", "Kyle"},
    .menus = {{"Continue Journey", "Load Saved Game", "Change Settings", "Return to Title"},
              {"Use Item", "Change Equipment", "View Skills", "Party Status"}},
    .banners = {"New Quest: The Lost Heir", "Chapter 3: The Forgotten Kingdom",
                "Quest Started: Clear the Bandit Camp"},
    .hints = {"Press Enter to continue", "Press Esc to close the menu",
              "Press A to talk to people"},
    .places = {"Silverbrook Village", "Royal City of Arcelia", "Deep in the Misty Woods"},
    .counters = {{"Gold %1", 99999}, {"Day %1 Evening", 60}, {"Level %1", 99}},
    .titles = {"The Crystal Kingdom", "Ashes of the Empire", "Legend of the Seven Seas", "The Last Lighthouse"},
    .gauges = {"HP %1/%2", "MP %1/%2", "EXP %1/%2"},
};

// The counter patterns put %1 wherever the language places the number, even mid-string;
// QString::arg substitutes it in place, so "%1日目 夕方" with 12 becomes "12日目 夕方".
const ScriptTexts kJapanese{
    .dialogue = {"北の橋はまだ壊れたままだ。",
                 "次の戦いの前に少し休んだほうがいい。",
                 "この地図は古い鉱山で見つけたんだ。",
                 "鍵を持って、城門で待っていてくれ。",
                 "王様がすぐに会いたいとおっしゃっている。",
                 "あの森から戻ってきた者はいない。",
                 "村を救ってくれて、本当にありがとう。",
                 "夜明けとともに港へ出発しよう。",
                 "気をつけて、見張りがこちらを見ている。"},
    .names = {"リーナ", "老騎士ガルド", "商人オスヴィン", "ミラ隊長", "カイル"},
    .menus = {{"冒険を続ける", "セーブデータをロード", "設定を変更する", "タイトルに戻る"},
              {"アイテムを使う", "装備を変更する", "スキルを確認する", "パーティーの状態"}},
    .banners = {"新しいクエスト：失われた後継者", "第三章 忘れられた王国",
                "クエスト開始：山賊のアジトを制圧せよ"},
    .hints = {"Enterキーで次へ進む", "Escキーでメニューを閉じる", "Aボタンで話しかける"},
    .places = {"銀の川の村", "王都アルセリア", "霧の森の奥地"},
    .counters = {{"所持金 %1 G", 99999}, {"%1日目 夕方", 60}, {"レベル %1", 99}},
    .titles = {"水晶の王国", "帝国の灰", "七つの海の伝説", "最後の灯台"},
    .gauges = {"体力 %1/%2", "魔力 %1/%2", "経験値 %1/%2"},
};

// Korean lines keep spaces between words; character_error_rate drops all white space, so OCR
// spacing differences are not scored.
const ScriptTexts kKorean{
    .dialogue = {"북쪽 다리는 아직도 무너진 채로 있어.",
                 "다음 전투 전에 좀 쉬는 게 좋겠어.",
                 "이 지도는 오래된 광산에서 찾았어.",
                 "열쇠를 가지고 성문에서 기다려 줘.",
                 "국왕께서 지금 당장 뵙자고 하십니다.",
                 "그 숲에서 돌아온 사람은 아무도 없어.",
                 "마을을 구해 줘서 정말 고마워.",
                 "새벽이 되면 항구로 출발하자.",
                 "조심해, 경비병이 이쪽을 보고 있어."},
    .names = {"리나", "노기사 가르드", "상인 오스윈", "미라 대장", "카일"},
    .menus = {{"게임 계속하기", "저장된 게임 불러오기", "설정 변경하기", "타이틀로 돌아가기"},
              {"아이템 사용하기", "장비 변경하기", "스킬 확인하기", "파티 상태 보기"}},
    .banners = {"새로운 퀘스트: 잃어버린 후계자", "제3장 잊혀진 왕국",
                "퀘스트 시작: 산적 소굴을 소탕하라"},
    .hints = {"Enter 키를 눌러 계속하기", "Esc 키로 메뉴 닫기", "A 버튼으로 말을 걸 수 있습니다"},
    .places = {"은빛 개울 마을", "왕도 아르셀리아", "안개 숲 깊은 곳"},
    .counters = {{"소지금 %1 골드", 99999}, {"%1일째 저녁", 60}, {"레벨 %1", 99}},
    .titles = {"수정의 왕국", "제국의 잿더미", "일곱 바다의 전설", "마지막 등대"},
    .gauges = {"체력 %1/%2", "마력 %1/%2", "경험치 %1/%2"},
};

// Full-width punctuation such as the colon in the banners is folded by NFKC in
// character_error_rate, so OCR returning a half-width colon is not counted as an error.
const ScriptTexts kSimplifiedChinese{
    .dialogue = {"北边的桥还是断的。",
                 "下一场战斗之前最好先休息一下。",
                 "这张地图是我在旧矿井里找到的。",
                 "拿着钥匙，到城门口等我。",
                 "国王陛下要你立刻去见他。",
                 "从那片森林回来的人一个也没有。",
                 "谢谢你救了我们的村子。",
                 "天一亮我们就出发去港口。",
                 "小心，守卫正在看着这边。"},
    .names = {"莉娜", "老骑士加尔德", "商人奥斯温", "米拉队长", "凯尔"},
    .menus = {{"继续冒险", "读取存档", "更改设置", "返回标题画面"},
              {"使用道具", "更换装备", "查看技能", "队伍状态"}},
    .banners = {"新任务：失落的继承人", "第三章 被遗忘的王国", "任务开始：剿灭山贼据点"},
    .hints = {"按回车键继续", "按Esc键关闭菜单", "按A键与人交谈"},
    .places = {"银溪村", "王都阿尔塞利亚", "迷雾森林深处"},
    .counters = {{"金币 %1", 99999}, {"第%1天 傍晚", 60}, {"等级 %1", 99}},
    .titles = {"水晶王国", "帝国的余烬", "七海传说", "最后的灯塔"},
    .gauges = {"生命 %1/%2", "法力 %1/%2", "经验 %1/%2"},
};

}  // namespace

// Returns a reference to a namespace-scope constant, which lives for the whole program, so
// GameScreen can keep it as a member.
const ScriptTexts& texts_for(Script script) {
    switch (script) {
    case Script::Japanese: return kJapanese;
    case Script::Korean: return kKorean;
    case Script::SimplifiedChinese: return kSimplifiedChinese;
    case Script::English: break;
    }
    // English and any value outside the named cases fall through to the English table.
    return kEnglish;
}

}  // namespace qvo::fixtures::detail
