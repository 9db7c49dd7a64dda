// Qt 文本转换 (Qt text conversion): the program's UTF-16 texts and Qt's
// QString hold the same code units, so these copies convert nothing. Paths
// shown to the user go through qStringForDisplay.
#pragma once

#include "util/Utf.h"

#include <QString>

#include <string>
#include <string_view>

namespace yunjian {

inline QString qStringFromU16(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string u16FromQString(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// A path (or another text that may carry raw-byte units) as the user sees
// it in a tab caption, the status bar or a message: each unit that stands
// for a byte of a name that is not UTF-8, and any other unpaired surrogate,
// shows as U+FFFD, so "caf\xE9.txt" reads "caf\uFFFD.txt". Only for showing:
// the path itself keeps its units, and with them the name's bytes.
inline QString qStringForDisplay(std::u16string_view text) {
    QString shown = qStringFromU16(text);
    const qsizetype n = shown.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = shown.at(i).unicode();
        if (!isSurrogate(unit)) continue;
        if (isHighSurrogate(unit) && i + 1 < n && isLowSurrogate(shown.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        shown[i] = QChar(0xFFFD);
    }
    return shown;
}

}  // namespace yunjian
