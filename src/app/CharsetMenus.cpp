/*
 * Builds the run-time parts of the menus and turns their command numbers back into choices. The
 * legacy code-page items come from a code-page table parsed once into legacyCodePageChoices, and
 * an item's number minus CodePageFirst indexes that same list. The other-charset pop-ups number
 * their guesses, script pop-ups and charsets by fixed offsets from the pop-up's number.
 * otherCharsetOfCommand undoes that numbering, so it needs the guesses the menu was built from and
 * the catalogue order that catalogueInOrder repeats. The status-bar tips use the same guess
 * caption as the menus.
 */
#include "app/CharsetMenus.h"

#include "app/CommandIds.h"
#include "textio/CharsetCatalogue.h"
#include "textio/EncodingNames.h"
#include "util/TextUtil.h"

#include <algorithm>
#include <string>

namespace yunjian {
namespace {

// Guess items take offsets 1 up to but not including 10, nine slots, so a tenth guess would share
// its number with the first script pop-up.
constexpr std::size_t kMaxGuessItems = cmd::kOtherGroupOffset - cmd::kOtherGuessOffset;

// Decimal digits of n, widened to UTF-16 for captions.
std::u16string number(std::uint64_t n) { return u16FromAscii(std::to_string(n)); }

// The pop-up an identifier of the charset pop-ups belongs to, or 0.
int otherMenuOf(int id) {
    // The ranges are open at the pop-up itself: RereadOtherMenu 21100 owns 21101 to 21399 and
    // SaveOtherMenu 21400 owns 21401 to 21699; the pop-up's own number gives 0.
    for (int popup : {cmd::RereadOtherMenu, cmd::SaveOtherMenu})
        if (id > popup && id < popup + cmd::kOtherMenuSpan) return popup;
    return 0;
}

// The catalogue's charsets in order, across the scripts.
std::vector<const CatalogueCharset*> catalogueInOrder() {
    // Same traversal as buildOtherCharsetMenu, so index i here is the item numbered pop-up +
    // kOtherCharsetOffset + i.
    std::vector<const CatalogueCharset*> all;
    for (const CharsetGroup& group : charsetGroups())
        for (const CatalogueCharset& charset : group.charsets) all.push_back(&charset);
    return all;
}

}  // namespace

int codePageFromStoredText(std::u16string_view text) {
    int value = 0;
    // At most six digits keeps value within int; any other character, including a sign or a space,
    // gives 0.
    if (text.empty() || text.size() > 6) return 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + (c - u'0');
    }
    // Only a code page the menu offers is taken, so a stored 65001 or 50932, which the choices
    // leave out, still reads as 0.
    for (const CodePageChoice& choice : legacyCodePageChoices())
        if (choice.codePage == value) return value;
    return 0;
}

const std::vector<CodePageChoice>& legacyCodePageChoices() {
    // Built on the first call only; every later call returns the same vector, and the menu's item
    // numbers depend on its order.
    static const std::vector<CodePageChoice> choices = [] {
        std::vector<CodePageChoice> rows;
        const std::u16string_view table = codePageCharsetTable();
        std::size_t at = 0;
        // Each row starts after a CRLF, so the text before the first CRLF is never read as a row;
        // the last row may end at the table's end without one.
        while ((at = table.find(u"\r\n", at)) != std::u16string_view::npos) {
            at += 2;
            std::size_t end = table.find(u"\r\n", at);
            if (end == std::u16string_view::npos) end = table.size();
            const std::u16string_view row = table.substr(at, end - at);
            const std::size_t comma1 = row.find(u',');
            const std::size_t comma2 = row.find(u',', comma1 + 1);
            // Rows without two commas are skipped. A row "936,gbk,简体中文 (GB2312)  " gives 936,
            // "gbk" and the description with its trailing spaces cut.
            if (comma1 == std::u16string_view::npos || comma2 == std::u16string_view::npos) continue;
            CodePageChoice choice;
            for (char16_t c : row.substr(0, comma1)) choice.codePage = choice.codePage * 10 + (c - u'0');
            choice.charset = std::u16string(row.substr(comma1 + 1, comma2 - comma1 - 1));
            std::u16string_view description = row.substr(comma2 + 1);
            while (!description.empty() && description.back() == u' ') description.remove_suffix(1);
            choice.description = std::u16string(description);
            if (choice.codePage != 50932 && choice.codePage != 65001) rows.push_back(std::move(choice));
        }
        return rows;
    }();
    return choices;
}

void buildCodePageMenu(MenuTree& menu, int currentCodePage, bool fixed) {
    MenuItem* popup = menu.find(cmd::CodePageMenu);
    if (!popup) return;
    // Clears the pop-up first, so building again after a code-page change replaces the items
    // instead of adding to them.
    popup->children.clear();
    const std::vector<CodePageChoice>& choices = legacyCodePageChoices();
    // Stops at CodePageLast, so at most 99 items; table rows beyond that get no item.
    for (std::size_t i = 0; i < choices.size() && cmd::CodePageFirst + static_cast<int>(i) <= cmd::CodePageLast; ++i) {
        MenuItem item;
        item.id = cmd::CodePageFirst + static_cast<int>(i);
        // Caption example: "936  gbk  简体中文 (GB2312)", the fields two spaces apart.
        item.caption = number(static_cast<std::uint64_t>(choices[i].codePage)) + u"  " + choices[i].charset + u"  " +
                       choices[i].description;
        if (choices[i].codePage == currentCodePage) item.state |= kMenuTicked;
        if (fixed) item.state |= kMenuDisabled;
        menu.appendItem(cmd::CodePageMenu, std::move(item));
    }
}

int codePageOfCommand(int id) {
    const std::vector<CodePageChoice>& choices = legacyCodePageChoices();
    const int index = id - cmd::CodePageFirst;
    // Example: id 21003 gives index 2, the third choice; ids below CodePageFirst, above
    // CodePageLast or past the list give 0.
    if (id > cmd::CodePageLast || index < 0 || index >= static_cast<int>(choices.size())) return 0;
    return choices[static_cast<std::size_t>(index)].codePage;
}

std::u16string guessCaption(const CharsetGuess& guess) {
    std::u16string name = guess.charset;
    // A catalogue charset shows its label; a name the catalogue lacks is shown as the guess spells
    // it.
    if (const CatalogueCharset* charset = findCatalogueCharset(guess.charset)) name = std::u16string(charset->label);
    // Confidence is clamped, so 130 shows as 100% and -5 as 0%.
    return name + u"（把握 " + number(static_cast<std::uint64_t>(std::clamp(guess.confidence, 0, 100))) + u"%）";
}

void buildOtherCharsetMenu(MenuTree& menu, int popupId, const std::vector<CharsetGuess>& guesses,
                           std::u16string_view ticked) {
    MenuItem* popup = menu.find(popupId);
    if (!popup) return;
    popup->children.clear();
    // Guess i gets popupId + 1 + i, at most nine of them.
    for (std::size_t i = 0; i < guesses.size() && i < kMaxGuessItems; ++i) {
        MenuItem item;
        item.id = popupId + cmd::kOtherGuessOffset + static_cast<int>(i);
        item.caption = guessCaption(guesses[i]);
        menu.appendItem(popupId, std::move(item));
    }
    if (!guesses.empty()) {
        MenuItem separator;
        separator.state = kMenuSeparator;
        menu.appendItem(popupId, std::move(separator));
    }
    // An empty ticked name ticks nothing; otherwise the tick goes to the catalogue entry the name
    // resolves to, compared by address below.
    const CatalogueCharset* tickedCharset = ticked.empty() ? nullptr : findCatalogueCharset(ticked);
    int group = 0;
    int charsetIndex = 0;
    for (const CharsetGroup& script : charsetGroups()) {
        // Script pop-ups take popupId + 10, + 11, and so on; their charsets are appended under the
        // script pop-up, not under popupId.
        const int groupId = popupId + cmd::kOtherGroupOffset + group++;
        MenuItem groupItem;
        groupItem.id = groupId;
        groupItem.caption = std::u16string(script.title);
        groupItem.popup = true;
        menu.appendItem(popupId, std::move(groupItem));
        for (const CatalogueCharset& charset : script.charsets) {
            MenuItem item;
            // charsetIndex runs across all scripts: if the first script has 3 charsets, the second
            // script's first charset is popupId + 53.
            item.id = popupId + cmd::kOtherCharsetOffset + charsetIndex++;
            item.caption = std::u16string(charset.label);
            if (&charset == tickedCharset) item.state |= kMenuTicked;
            menu.appendItem(groupId, std::move(item));
        }
    }
}

std::optional<OtherCharsetCommand> otherCharsetOfCommand(int id, const std::vector<CharsetGuess>& guesses) {
    const int popup = otherMenuOf(id);
    if (popup == 0) return std::nullopt;
    OtherCharsetCommand command;
    command.reread = popup == cmd::RereadOtherMenu;
    const int offset = id - popup;
    // Charset offsets (50 and up) are tested first; offsets 10 to 49 are the script pop-ups
    // themselves and give nullopt. Example: 21453 lies in SaveOtherMenu at offset 53, so it is the
    // fourth catalogue charset, chosen for saving.
    if (offset >= cmd::kOtherCharsetOffset) {
        const std::vector<const CatalogueCharset*> all = catalogueInOrder();
        const std::size_t index = static_cast<std::size_t>(offset - cmd::kOtherCharsetOffset);
        if (index >= all.size()) return std::nullopt;
        command.charset = std::u16string(all[index]->name);
        return command;
    }
    if (offset >= cmd::kOtherGuessOffset && offset < cmd::kOtherGroupOffset) {
        const std::size_t index = static_cast<std::size_t>(offset - cmd::kOtherGuessOffset);
        // An index past the guesses passed here has no command; the guesses must be the ones the
        // menu was built with.
        if (index >= guesses.size()) return std::nullopt;
        command.charset = guesses[index].charset;
        return command;
    }
    return std::nullopt;
}

bool isOtherCharset(std::u16string_view encodingName) {
    // A name outside the catalogue gives false, and so do the entry the system charset resolves to
    // and any name the same encoding as "ANSI".
    const CatalogueCharset* charset = findCatalogueCharset(encodingName);
    if (!charset) return false;
    const CatalogueCharset* ansi = findCatalogueCharset(systemCharset());
    return charset != ansi && !isSameEncoding(encodingName, u"ANSI");
}

std::u16string undecodableBytesTip(std::uint64_t bytes, std::uint64_t firstLine, std::u16string_view readIn,
                                   const std::vector<CharsetGuess>& guesses) {
    // No undecodable bytes, no tip at all.
    if (bytes == 0) return {};
    std::u16string tip = u"有 " + number(bytes) + u" 个字节无法按 " + std::u16string(readIn) + u" 识别";
    // firstLine 0 leaves out where the first byte was.
    if (firstLine > 0) tip += u"，第一个在第 " + number(firstLine) + u" 行";
    // The best guess, when it is another charset than the one read in and
    // the guess has any confidence at all.
    if (!guesses.empty() && guesses.front().confidence > 0) {
        const CharsetGuess& best = guesses.front();
        const CatalogueCharset* current = findCatalogueCharset(readIn);
        const CatalogueCharset* guessed = findCatalogueCharset(best.charset);
        // Compared both by encoding name and by catalogue entry, so another spelling of the
        // charset read in is not suggested again.
        if (!isSameEncoding(best.charset, readIn) && !(guessed && guessed == current))
            tip += u"；可能是 " + guessCaption(best);
    }
    return tip;
}

std::u16string lineBreakCountsTip(const LineBreakCounts& counts) {
    return u"Win " + number(counts.win) + u" · Unix " + number(counts.unix) + u" · Mac " + number(counts.mac);
}

}  // namespace yunjian
